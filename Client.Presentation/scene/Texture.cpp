#include "scene/Texture.h"

#include "ui/Assets.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace {

// Exact sizes before a picture counts as drawn at ever new sizes; what is kept at most.
constexpr int ExactSizes = 4;
constexpr size_t KeptSizes = 32;
constexpr size_t KeptVariants = 96;

int Quantise(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

} // namespace

std::shared_ptr<Texture> Texture::Load(const QString &path)
{
    const QString file = Assets::File(path);
    if (file.isEmpty())
        return nullptr;
    std::shared_ptr<Texture> t(new Texture);
    t->_path = path;
    if (QFileInfo(file).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        auto svg = std::make_unique<QSvgRenderer>(file);
        if (!svg->isValid())
            return nullptr;
        t->_size = svg->defaultSize();
        t->_svg = std::move(svg);
    } else {
        QImage image(file);
        if (image.isNull())
            return nullptr;
        t->_bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        t->_size = image.size();
    }
    return t;
}

std::shared_ptr<Texture> Texture::FromImage(const QImage &image, const QString &name)
{
    if (image.isNull())
        return nullptr;
    std::shared_ptr<Texture> t(new Texture);
    t->_path = name;
    t->_bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    t->_size = image.size();
    return t;
}

Texture::~Texture() = default;

QImage Texture::At(QSize size)
{
    if (size.isEmpty())
        size = _size;
    size = size.boundedTo(QSize(8192, 8192)).expandedTo(QSize(1, 1));
    const auto key = std::make_pair(size.width(), size.height());
    if (auto it = _sizes.find(key); it != _sizes.end())
        return it->second;
    if (_sizes.size() >= KeptSizes) {
        _sizes.clear();
        _variants.clear();
    }
    QImage image;
    if (_svg) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        _svg->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        p.end();
        // A picture without a see-through pixel is kept without alpha: drawing it is a copy.
        bool opaque = true;
        for (int y = 0; opaque && y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
        }
        if (opaque)
            image = std::move(image).convertToFormat(QImage::Format_RGB32);
    } else if (size == _bitmap.size()) {
        image = _bitmap;
    } else {
        image = _bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return _sizes.emplace(key, std::move(image)).first->second;
}

QSize Texture::Raster(QSize want)
{
    want = want.boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1));
    if (_sizes.count({ want.width(), want.height() }))
        return want;
    if (_newSizes < ExactSizes) {
        ++_newSizes;
        return want;
    }
    // Steps of an eighth, from 8 px.
    const auto step = [](int v) {
        double s = 8;
        while (s < v)
            s *= 1.125;
        return int(std::ceil(s));
    };
    return { step(want.width()), step(want.height()) };
}

QImage Texture::Tinted(QSize size, const Colour &tint)
{
    const QImage base = At(size);
    const auto key = std::make_tuple(
        base.width(), base.height(), Quantise(tint.r), Quantise(tint.g), Quantise(tint.b), false);
    if (auto it = _variants.find(key); it != _variants.end())
        return it->second;
    if (_variants.size() >= KeptVariants)
        _variants.clear();
    QImage out = base.copy();
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(out.rect(),
        QColor::fromRgbF(
            std::clamp(tint.r, 0.0, 1.0), std::clamp(tint.g, 0.0, 1.0), std::clamp(tint.b, 0.0, 1.0)));
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, base);
    p.end();
    return _variants.emplace(key, std::move(out)).first->second;
}

QImage Texture::Excess(QSize size, const Colour &scale)
{
    const QImage base = At(size);
    const auto q = [](double v) { return int(std::lround(std::clamp(v, 0.0, 16.0) * 64)); };
    const auto key = std::make_tuple(base.width(), base.height(), q(scale.r), q(scale.g), q(scale.b), true);
    if (auto it = _variants.find(key); it != _variants.end())
        return it->second;
    if (_variants.size() >= KeptVariants)
        _variants.clear();
    QImage out(base.size(), QImage::Format_ARGB32_Premultiplied);
    const auto channel = [](int v, double k) { return std::min(255, int(std::lround(v * k))); };
    for (int y = 0; y < base.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(base.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < base.width(); ++x)
            line[x] = qRgba(channel(qRed(in[x]), scale.r), channel(qGreen(in[x]), scale.g),
                channel(qBlue(in[x]), scale.b), qAlpha(in[x]));
    }
    return _variants.emplace(key, std::move(out)).first->second;
}
