#pragma once

#include "DrawnRow.h"

#include <QColor>
#include <QList>
#include <QPixmap>

// Chips of a picture and an amount (a cost, a load of resources), drawn by one element where
// chips as elements would be a box and one element each. The chips start at the reading start
// and wrap onto further lines when the row is narrow. A chip is its picture, a square of Side
// reference pixels, Gap pixels, then its amount padded by Pad pixels on each side; a chip without
// a picture keeps the room, so amounts line up. The theme sets the colour of a short amount
// (qproperty-shortColour) beside what it sets for every drawn row. A spread row that fits on
// one line shares the room left over among its chips, as a row of elements does.
class ChipRow : public DrawnRow {
    Q_OBJECT
    Q_PROPERTY(QColor shortColour READ ShortColour WRITE SetShortColour)
    Q_PROPERTY(bool spread READ Spread WRITE SetSpread)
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
    QColor ShortColour() const { return _short; }
    void SetShortColour(const QColor &colour);
    bool Spread() const { return _spread; }
    void SetSpread(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void Remeasure() override;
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
    // Every chip on one line, with the gaps between them.
    int LineWidth() const;

    QList<Chip> _chips;
    QList<int> _textWidths;
    QColor _short;
    bool _spread = false;
};
