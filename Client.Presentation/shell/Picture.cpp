/*
 * Loads a picture as either a vector renderer or a bitmap and hands out pixmaps at the requested
 * size. Loading fails with null unless the file opens and has a non-empty size, so a loaded
 * picture can always be drawn.
 */
#include "shell/Picture.h"

#include "ui/Assets.h"

#include <QPainter>
#include <QSvgRenderer>

std::shared_ptr<Picture> Picture::Load(const QString &path)
{
    const QString file = Assets::File(path);
    if (file.isEmpty())
        return nullptr;
    std::shared_ptr<Picture> p(new Picture());
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        p->_svg = std::make_unique<QSvgRenderer>(file);
        if (!p->_svg->isValid())
            return nullptr;
        p->_size = p->_svg->viewBoxF().size();
        // A file without a usable view box falls back to the renderer's default size.
        if (p->_size.isEmpty())
            p->_size = p->_svg->defaultSize();
    } else {
        p->_bitmap = QPixmap(file);
        if (p->_bitmap.isNull())
            return nullptr;
        p->_size = p->_bitmap.size();
    }
    if (p->_size.isEmpty())
        return nullptr;
    return p;
}

// Defined here because the header only forward-declares QSvgRenderer, which must be complete to be
// deleted.
Picture::~Picture() = default;

QPixmap Picture::At(QSize size)
{
    if (size.isEmpty())
        return {};
    if (_cached.size() == size)
        return _cached;
    if (_svg) {
        QPixmap pix(size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        _svg->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        _cached = pix;
    } else {
        _cached = _bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return _cached;
}
