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

QRect Picture::Clip(QSize size, QRect window)
{
    const QRect all(QPoint(0, 0), size);
    return window.isEmpty() ? all : window.intersected(all);
}

QImage Picture::Render(QSvgRenderer &svg, QSize size, QRect window)
{
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shifted by whole pixels: the window holds the very pixels of the whole picture.
    svg.render(&p, QRectF(QPointF(-window.topLeft()), QSizeF(size)));
    p.end();
    // A picture with no see-through pixel is marked opaque here, where it is rendered (often
    // off the UI thread): the pixmap made of it then takes it as it is, without looking again.
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QRgb all = ~QRgb(0); // the bits every pixel of the line has
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if (qAlpha(all) != 255)
            return image;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

void Picture::Prepare(QSize size, QRect window)
{
    if (!_svg || size.isEmpty())
        return;
    window = Clip(size, window);
    if (window.isEmpty() || (!_cached.isNull() && _cachedSize == size && _cachedWindow == window)
        || (_prepared.valid() && _preparedSize == size && _preparedWindow == window))
        return;
    if (_prepared.valid())
        _prepared.wait();
    // The worker reads the file with a renderer of its own: one renderer is not shared
    // between threads.
    _preparedSize = size;
    _preparedWindow = window;
    _prepared = std::async(std::launch::async, [file = _file, size, window] {
        QSvgRenderer svg(file);
        return svg.isValid() ? Render(svg, size, window) : QImage();
    });
}

QPixmap Picture::At(QSize size)
{
    return Part(size, QRect());
}

QPixmap Picture::Part(QSize size, QRect window)
{
    if (size.isEmpty())
        return {};
    window = Clip(size, window);
    if (window.isEmpty())
        return {};
    if (!_cached.isNull() && _cachedSize == size && _cachedWindow == window)
        return _cached;
    // The one kept goes before the next is made: two of a picture this large are never held.
    _cached = QPixmap();
    _cachedSize = size;
    _cachedWindow = window;
    if (_prepared.valid() && _preparedSize == size && _preparedWindow == window) {
        QImage image = _prepared.get();
        if (!image.isNull()) {
            _cached = QPixmap::fromImage(std::move(image));
            return _cached;
        }
    }
    if (_svg) {
        _cached = QPixmap::fromImage(Render(*_svg, size, window));
    } else {
        const QPixmap scaled = size == _bitmap.size()
            ? _bitmap
            : _bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        _cached = window.size() == size ? scaled : scaled.copy(window);
    }
    return _cached;
}
