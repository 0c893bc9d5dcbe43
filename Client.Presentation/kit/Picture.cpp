#include "kit/Picture.h"

#include "ui/Assets.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

std::shared_ptr<Picture> Picture::Load(const QString &path)
{
    const QString file = Assets::File(path);
    if (file.isEmpty())
        return nullptr;
    std::shared_ptr<Picture> p(new Picture());
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        p->_file = file;
        p->_svg = std::make_unique<QSvgRenderer>(file);
        if (!p->_svg->isValid())
            return nullptr;
        p->_size = p->_svg->viewBoxF().size();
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

Picture::~Picture() = default;

QImage Picture::Render(QSvgRenderer &svg, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void Picture::Prepare(QSize size)
{
    if (!_svg || size.isEmpty() || _cached.size() == size || (_prepared.valid() && _preparedSize == size))
        return;
    if (_prepared.valid())
        _prepared.wait();
    // The worker reads the file with a renderer of its own: one renderer is not shared
    // between threads.
    _preparedSize = size;
    _prepared = std::async(std::launch::async, [file = _file, size] {
        QSvgRenderer svg(file);
        return svg.isValid() ? Render(svg, size) : QImage();
    });
}

QPixmap Picture::At(QSize size)
{
    if (size.isEmpty())
        return {};
    if (_cached.size() == size)
        return _cached;
    if (_prepared.valid() && _preparedSize == size) {
        QImage image = _prepared.get();
        if (!image.isNull()) {
            _cached = QPixmap::fromImage(std::move(image));
            return _cached;
        }
    }
    if (_svg) {
        _cached = QPixmap::fromImage(Render(*_svg, size));
    } else {
        _cached = _bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return _cached;
}
