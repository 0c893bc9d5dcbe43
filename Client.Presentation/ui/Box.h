#pragma once

#include <QFrame>

class QLayout;

// A plain element whose children are laid out in a column, a row or a wrapping flow.
// Rows start at the reading start: under right-to-left the first child sits rightmost.
// The gap between children is a property, so the theme can set it (qproperty-spacing).
// The style's margin, border and padding keep the children clear of the edges, as in CSS.
class Box : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(QString flow READ FlowName WRITE SetFlow)
    Q_PROPERTY(QString inset READ Inset WRITE SetInset)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    enum class Kind { Column, Row, Flow };
    explicit Box(QWidget *parent = nullptr)
        : Box(Kind::Column, parent)
    {
    }
    explicit Box(Kind kind, QWidget *parent = nullptr);

    static Box *Column(QWidget *parent = nullptr) { return new Box(Kind::Column, parent); }
    static Box *Row(QWidget *parent = nullptr) { return new Box(Kind::Row, parent); }
    static Box *Flow(QWidget *parent = nullptr) { return new Box(Kind::Flow, parent); }

    Kind LayoutKind() const { return _kind; }
    // Relays the children in another direction; for layout trees ("column", "row", "flow").
    void SetKind(Kind kind);
    QString FlowName() const;
    void SetFlow(const QString &flow);
    // Room between the edges and the children, "top right bottom left" in reference pixels
    // (one to four values as in CSS); style sheets do not pad plain containers.
    QString Inset() const;
    void SetInset(const QString &inset);
    // The gap in window pixels; set in reference pixels.
    int Spacing() const;
    void SetSpacing(int px);
    // Vertical alignment of a row's children (centred by default) or horizontal of a column's.
    void SetCrossAlignment(Qt::Alignment a);
    Qt::Alignment CrossAlignment() const { return _cross; }

protected:
    bool event(QEvent *e) override;
    // The style sheet's background and border, through the backdrop cache; no frame on top.
    void paintEvent(QPaintEvent *) override;

private:
    Kind _kind;
    Qt::Alignment _cross;
    QString _classes;
};

// Grow and shrink of an element inside its parent's row or column.
class Grow {
public:
    static void Set(QWidget *w, int factor);
    static int Of(const QWidget *w);
    // A non-shrinking element keeps at least its size hint.
    static void NoShrink(QWidget *w);
};
