/*
 * Measures, wraps and paints a row of chips. SetChips stores the list and Remeasure caches the
 * text widths, from which ChipWidth, LineWidth and the size hints follow. Arrange turns those
 * widths into boxes for a given width, and both heightForWidth and paintEvent go through it, so
 * the height asked for matches what is drawn. _textWidths runs parallel to _chips, so a change of
 * chips or font has to end in Remeasure.
 */
#include "ChipRow.h"

#include "Image.h"
#include "Scale.h"

#include <QFontMetrics>
#include <QPainter>

ChipRow::ChipRow(QWidget *parent)
    : DrawnRow(8, parent)
{
}

void ChipRow::SetChips(QList<Chip> chips)
{
    _chips = std::move(chips);
    Remeasure();
}

void ChipRow::SetShortColour(const QColor &colour)
{
    _short = colour;
    update();
}

void ChipRow::SetSpread(bool on)
{
    _spread = on;
    update();
}

void ChipRow::Remeasure()
{
    const QFontMetrics fm(font());
    _textWidths.clear();
    for (const Chip &chip : _chips)
        _textWidths.append(fm.horizontalAdvance(chip.text));
    updateGeometry();
    update();
}

int ChipRow::ChipWidth(int chip) const
{
    // An index without a measured width counts as text of width 0. Were Scale::Px to return its
    // argument unchanged, a text 20 wide would make a chip of 26 + 4 + 8 + 20 = 58.
    return Scale::Px(Side) + Scale::Px(Gap) + 2 * Scale::Px(Pad) + _textWidths.value(chip);
}

int ChipRow::LineWidth() const
{
    int width = 0;
    for (int i = 0; i < _chips.size(); ++i)
        width += ChipWidth(i) + (i ? ItemGap() : 0);
    return width;
}

int ChipRow::ChipHeight() const
{
    return qMax(Scale::Px(Side), QFontMetrics(font()).height());
}

QList<ChipRow::Placed> ChipRow::Arrange(int width, int *height) const
{
    QList<Placed> out;
    const int gap = ItemGap();
    const int h = ChipHeight();
    const bool rtl = RightToLeft();
    const int used = LineWidth();
    // Spread on one line: each chip takes an even share of the room left, first ones the rest.
    const int room = _spread && !_chips.isEmpty() && used <= width ? width - used : 0;
    const int count = int(_chips.size());
    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        // With room 10 and three chips the shares are 4, 3 and 3, so the line fills the width
        // exactly and does not wrap.
        const int w = ChipWidth(i) + (room ? room / count + (i < room % count ? 1 : 0) : 0);
        // The test x > 0 lets a chip wider than the row stand alone on its line instead of leaving
        // an empty line before it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h + gap;
        }
        out.append({ QRect(rtl ? width - x - w : x, y, w, h), i });
        x += w + gap;
    }
    if (height)
        *height = _chips.isEmpty() ? 0 : y + h;
    return out;
}

QSize ChipRow::sizeHint() const
{
    // One line as wide as every chip, as a flow hints.
    return QSize(LineWidth(), _chips.isEmpty() ? 0 : ChipHeight());
}

QSize ChipRow::minimumSizeHint() const
{
    // Wrapping cannot split a chip, so the widest one sets the minimum width.
    int width = 0;
    for (int i = 0; i < _chips.size(); ++i)
        width = qMax(width, ChipWidth(i));
    return QSize(width, _chips.isEmpty() ? 0 : ChipHeight());
}

int ChipRow::heightForWidth(int width) const
{
    int height = 0;
    Arrange(width, &height);
    return height;
}

void ChipRow::paintEvent(QPaintEvent *)
{
    if (_chips.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    const bool rtl = RightToLeft();
    const int side = Scale::Px(Side);
    const int lead = side + Scale::Px(Gap);
    const int pad = Scale::Px(Pad);
    const QColor ink = palette().color(QPalette::WindowText);
    for (const Placed &at : Arrange(width(), nullptr)) {
        const Chip &chip = _chips[at.chip];
        const QRect box = at.box;
        if (!chip.picture.isNull()) {
            // QRect::right() is left + width - 1, hence the + 1 to get the true edge.
            const int x = rtl ? box.right() + 1 - side : box.left();
            Image::Paint(p, QRectF(x, box.top() + (box.height() - side) / 2.0, side, side), chip.picture);
        }
        // The amount follows its picture, however wide the chip's share.
        const int textWidth = _textWidths.value(at.chip);
        const int x = rtl ? box.right() + 1 - lead - pad - textWidth : box.left() + lead + pad;
        p.setPen(chip.shortOf && _short.isValid() ? _short : ink);
        DrawItemText(p, QRect(x, box.top(), textWidth, box.height()),
            Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, chip.text);
    }
}
