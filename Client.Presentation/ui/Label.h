#pragma once

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPair>

#include <memory>

class QTextLayout;

// A label that always shows plain text: markup in server or player text stays text.
//
// Outside text never sizes the window: a one-line label elides what does not fit its box
// ("…" at the end), a wrapping label wraps inside its box (at word boundaries, or anywhere in a
// word longer than the box), and a text longer than DisplayLimit is cut before it is laid out,
// whichever setter was used. The text aligns by the layout direction (digits and Latin names sit
// at the right of a right-to-left row); an isolated label shows its text in its own order
// inside the row (a Latin name with brackets or digits keeps its order under Arabic).
class Label : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool isolated READ Isolated WRITE SetIsolated)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    // The most characters a label shows; the rest is cut and "…" shown in its place.
    static constexpr qsizetype DisplayLimit = 4000;
    // The text as a label shows it: cut at DisplayLimit without splitting a character.
    static QString Cut(const QString &text);
    // First-strong isolate around the text (U+2068 … U+2069).
    static QString Isolate(const QString &text);

    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);
    // Sets the text, cut at the display limit.
    void setText(const QString &text);
    // Breaks the text onto further lines.
    Label *Wrap(bool on = true)
    {
        setWordWrap(on);
        return this;
    }
    bool Isolated() const { return _isolated; }
    // Server and player text that may mix directions.
    Label *SetIsolated(bool on = true);
    // The text as drawn on one line at the label's width (elided), for tests and tooltips.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A label that paints again as it painted before (the stage moving under it) copies the
    // picture it kept of its background and text; only small labels keep one, while shown.
    static constexpr qint64 StillPixels = 96 * 1024;
    size_t StillKey(bool background, qreal ratio) const;
    void Draw(QPainter &p, bool background);
    bool Ours() const;
    void Enforce() const;
    QString Drawn() const;
    QRect TextRect(QRect contents) const;
    QMargins Room() const;
    int TextHeight(int textWidth) const;
    // The widest line as laid out for drawing, rounded up; kept for the last text and font.
    int NaturalWidth(const QString &shown) const;
    // The shaped heights of the drawn text at the last few widths a layout asked for: shaping
    // is the dearest step of a layout pass, and layouts ask the same widths again and again.
    struct Heights {
        QString text;
        QFont font;
        int direction = 0;
        QList<QPair<int, int>> byWidth;
    };
    mutable Heights _heights;
    // A text laid out as drawn: on lines of their own (width -1) or wrapped at a width. A
    // one-line label is drawn by the layout that measured it, shaped once.
    struct Laid {
        QString text;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int width = -1;
        std::shared_ptr<QTextLayout> layout;
        int natural = -1; // the widest line, rounded up
    };
    const QTextLayout &Layout(Laid &slot, const QString &shown, int width) const;
    mutable Laid _oneLine;
    mutable Laid _elided;
    bool _isolated = false;
    QString _classes;
    // Whether the style paints a background under the label (the label paints it itself).
    bool _styled = false;
    size_t _stillKey = 0;
    QImage _still;
};
