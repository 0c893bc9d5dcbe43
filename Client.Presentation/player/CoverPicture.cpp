/*
 * Paints one pixmap scaled to cover the whole widget, centred, and lets the widget's edges cut off
 * the excess.
 */
#include "player/CoverPicture.h"

#include <QPainter>

CoverPicture::CoverPicture(QPixmap pixmap, double opacity)
    : _pixmap(std::move(pixmap))
    , _opacity(opacity)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CoverPicture::paintEvent(QPaintEvent *)
{
    if (_pixmap.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_opacity);
    // A 100 x 50 picture in a 200 x 200 widget grows to 400 x 200 and starts at x = -100, losing
    // 100 on each side.
    const QSize size = _pixmap.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), _pixmap);
}
