#pragma once

#include <QStringList>
#include <QWidget>

// Short facts side by side in even columns, drawn by one element where a row of labels would be
// a box and a label each. The first column is at the reading start; a fact wraps within its
// column (only then is it laid out at the column's width) and the row is as high as its tallest
// fact, each fact centred in that height. The
// theme sets the font, the text colour and the gap between columns (qproperty-spacing,
// reference pixels).
class FactRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int spacing READ Spacing WRITE SetSpacing)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    explicit FactRow(const QStringList &facts = {}, QWidget *parent = nullptr);

    void SetFacts(const QStringList &facts);
    const QStringList &Facts() const { return _facts; }
    int Spacing() const { return _spacing; }
    void SetSpacing(int reference);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The facts' columns at this width, from the reading start.
    QList<QRect> Columns(int width, int height) const;
    int ColumnWidth(int width) const;
    int FactHeight(int fact, int columnWidth) const;
    int Flags() const;
    void Remeasure();

    QStringList _facts;
    // Each fact's width on one line, for the current font.
    QList<int> _natural;
    int _spacing = 18;
    QString _classes;
};
