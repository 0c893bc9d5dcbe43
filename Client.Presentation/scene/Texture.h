#pragma once

#include "scene/math/SceneMath.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <map>
#include <memory>

class QSvgRenderer;

// A picture for the stages, loaded by asset path. Vector pictures are rasterised at the size
// they are drawn at; a few sizes and their tinted variants are kept.
class Texture {
public:
    // Null when the asset is missing or unreadable.
    static std::shared_ptr<Texture> Load(const QString &path);
    // A texture of a plain image (tests, generated patterns).
    static std::shared_ptr<Texture> FromImage(const QImage &image, const QString &name = {});
    ~Texture();

    QString Path() const { return _path; }
    QSize Size() const { return _size; }
    // The picture at a pixel size (its own size when empty).
    QImage At(QSize size);
    // The size to rasterise at for a wanted size: the size itself, or, for a picture that is
    // drawn at ever new sizes (a pulsing ring), the next of a few steps, to be drawn scaled.
    QSize Raster(QSize want);
    // The picture multiplied by a colour at or below 1 (alpha ignored).
    QImage Tinted(QSize size, const Colour &tint);
    // The picture times scale (clamped to 255), the part of a tint above 1, to be added with
    // CompositionMode_Plus at a weight.
    QImage Excess(QSize size, const Colour &scale);
    QPixmap Pixmap(QSize size) { return QPixmap::fromImage(At(size)); }

private:
    Texture() = default;
    QString _path;
    QSize _size;
    std::unique_ptr<QSvgRenderer> _svg;
    QImage _bitmap;
    std::map<std::pair<int, int>, QImage> _sizes;
    std::map<std::tuple<int, int, int, int, int, bool>, QImage> _variants;
    int _newSizes = 0;
};
