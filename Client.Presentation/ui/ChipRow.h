#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

// Chips of a picture and an amount (a cost, a load of resources), drawn by one element where
// chips as elements would be a box and one element each. The chips start at the reading start
// and wrap onto further lines when the row is narrow. A chip is its picture, a square of Side
// reference pixels, Gap pixels, then its amount padded by Pad pixels on each side; a chip without
// a picture keeps the room, so amounts line up. The theme sets the font, the text colour, the
// gap between chips (qproperty-spacing, reference pixels) and the colour of a short amount
// (qproperty-shortColour). A spread row that fits on one line shares the room left over among
// its chips, as a row of elements does.
class ChipRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(QColor shortColour READ ShortColour WRITE SetShortColour)
    Q_PROPERTY(bool spread READ Spread WRITE SetSpread)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    static constexpr double Side = 26;
    static constexpr double Gap = 4;
    static constexpr double Pad = 4;

    struct Chip {
        QPixmap picture;
        QString text;
        // Drawn in the short colour: more than there is.
        bool shortOf = false;
    };

    explicit ChipRow(QWidget *parent = nullptr);

    void SetChips(QList<Chip> chips);
    const QList<Chip> &Chips() const { return _chips; }
    int Spacing() const { return _spacing; }
    void SetSpacing(int reference);
    QColor ShortColour() const { return _short; }
    void SetShortColour(const QColor &colour);
    bool Spread() const { return _spread; }
    void SetSpread(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Placed {
        QRect box;
        int chip;
    };
    // The chips' boxes at this width, from the reading start; the height they take.
    QList<Placed> Arrange(int width, int *height) const;
    int ChipWidth(int chip) const;
    int ChipHeight() const;
    void Remeasure();

    QList<Chip> _chips;
    QList<int> _textWidths;
    int _spacing = 8;
    QColor _short;
    bool _spread = false;
    QString _classes;
};
