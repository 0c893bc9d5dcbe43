/*
 * Paints a square picture at the label's reading start, after the label has painted itself.
 */
#include "IconLabel.h"

#include "Image.h"
#include "Scale.h"

#include <QPainter>

IconLabel::IconLabel(const QString &text, QWidget *parent)
    : Label(text, parent)
{
}

void IconLabel::SetPicture(const std::optional<QPixmap> &picture)
{
    // No picture becomes a null pixmap, which paintEvent() skips.
    _picture = picture.value_or(QPixmap());
    update();
}

int IconLabel::Leading() const
{
    return Scale::Px(Side) + Scale::Px(Gap);
}

QSize IconLabel::sizeHint() const
{
    // Only the height grows to fit the picture; the width stays the label's own.
    return Label::sizeHint().expandedTo(QSize(0, Scale::Px(Side)));
}

QSize IconLabel::minimumSizeHint() const
{
    return Label::minimumSizeHint().expandedTo(QSize(0, Scale::Px(Side)));
}

void IconLabel::paintEvent(QPaintEvent *event)
{
    Label::paintEvent(event);
    if (_picture.isNull())
        return;
    const int side = Scale::Px(Side);
    const int x = layoutDirection() == Qt::RightToLeft ? width() - side : 0;
    QPainter p(this);
    // A side of 16 in a height of 21 starts at 2.5.
    Image::Paint(p, QRectF(x, (height() - side) / 2.0, side, side), _picture);
}
