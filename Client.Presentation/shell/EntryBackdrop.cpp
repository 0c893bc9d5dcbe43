/*
 * Draws one picture behind an entry screen's other content. Each paint asks Place for the
 * rectangle at the current size, so no layout is stored.
 */
#include "shell/EntryBackdrop.h"

#include "kit/Picture.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Placement.h"

#include <QPainter>

#include <algorithm>

EntryStill::EntryStill(QWidget *screen, std::shared_ptr<Picture> picture)
    : QWidget(screen)
    , _picture(std::move(picture))
{
    setObjectName(QStringLiteral("entry-still"));
    Element::IgnorePointer(this);
    setAttribute(Qt::WA_NoSystemBackground);
    Placement::Fill(this);
    lower();
    show();
}

EntryStill::~EntryStill() = default;

QRectF EntryStill::Place(QSizeF screen, QSizeF picture)
{
    if (screen.isEmpty() || picture.isEmpty())
        return {};
    // The larger ratio leaves no gap; the other dimension overflows.
    const double scale = std::max(screen.width() / picture.width(), screen.height() / picture.height());
    const QSizeF size = picture * scale;
    // The difference is zero or negative: a 2000 wide picture on a 1000 wide screen starts at
    // -620, so its point 1240 lands at 620.
    const double left = (screen.width() - size.width()) * AcrossAt;
    return QRectF(QPointF(left, screen.height() - size.height()), size);
}

void EntryStill::paintEvent(QPaintEvent *)
{
    const QRectF at = Place(QSizeF(size()), _picture->Size());
    if (at.isEmpty())
        return;
    QPainter p(this);
    const QPixmap pix = _picture->At(at.size().toSize());
    // The source is the pixmap's own size, since the target may be fractional.
    p.drawPixmap(at, pix, QRectF(QPointF(0, 0), QSizeF(pix.size())));
}
