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
// they are drawn at. Each picture keeps the sizes drawn in the latest frame (a new size lets go
// of the ones no longer drawn) and their tinted variants; all pictures together keep at most
// the budget, the least recently drawn going first.
class Texture {
public:
    static constexpr size_t DefaultBudget = size_t(48) << 20;
    // Null when the asset is missing or unreadable.
    static std::shared_ptr<Texture> Load(const QString &path);
    // A texture of a plain image (tests, generated patterns).
    static std::shared_ptr<Texture> FromImage(const QImage &image, const QString &name = {});
    ~Texture();

    QString Path() const { return _path; }
    QSize Size() const { return _size; }
    // The picture at a pixel size (its own size when empty).
    QImage At(QSize size);
    // The part of the picture at that size that lies in the window (in its pixels): a picture
    // drawn far larger than the screen is kept only around what is seen of it.
    QImage Part(QSize size, const QRect &window);
    // A part of the picture at that size that holds `seen` (in its pixels): the part kept for the
    // size while it still holds it, else `seen` and `margin` pixels about it. `at` gets where
    // the part lies; a pan then draws the same part until what is seen leaves it.
    QImage Seen(QSize size, const QRect &seen, int margin, QRect *at);
    // The size to rasterise at for a wanted size: the size itself, or, for a picture that is
    // drawn at ever new sizes (a pulsing ring), the next of a few steps, to be drawn scaled.
    QSize Raster(QSize want);
    // The picture multiplied by a colour at or below 1 (alpha ignored).
    QImage Tinted(QSize size, const Colour &tint);
    // The picture times scale (clamped to 255), the part of a tint above 1, to be added with
    // CompositionMode_Plus at a weight.
    QImage Excess(QSize size, const Colour &scale);
    QPixmap Pixmap(QSize size) { return QPixmap::fromImage(At(size)); }
    // Lets go of every size and variant kept (its stage is hidden).
    void Release();
    size_t KeptBytes() const;

    // Every picture's kept bytes, and the most they may keep.
    static size_t CachedBytes();
    static size_t Budget();
    static void SetBudget(size_t bytes);
    // A new frame begins: sizes drawn before it may go when a picture is drawn at a new size.
    static void NextFrame();

private:
    // The whole size, then the window of it (the whole picture: 0, 0 and the size).
    using SizeKey = std::tuple<int, int, int, int, int, int>;
    using VariantKey = std::tuple<int, int, int, int, int, bool>;
    struct Kept {
        QImage image;
        unsigned long long used = 0; // when it was last drawn, on one count for all pictures
        unsigned long long frame = 0;
    };
    Texture();
    const QImage &Keep(Kept &kept, QImage image);
    void Touch(Kept &kept);
    void Forget(size_t bytes);
    // Drops the sizes (and their variants) not drawn in this frame, but for a few recent steps
    // of a picture drawn at ever new sizes.
    void DropStale();
    // Drops every variant once they reach their cap.
    void DropVariants();
    // Drops the least recently drawn of all pictures' kept images until under the budget.
    static void Trim();
    QString _path;
    QSize _size;
    std::unique_ptr<QSvgRenderer> _svg;
    QImage _bitmap;
    std::map<SizeKey, Kept> _sizes;
    std::map<VariantKey, Kept> _variants;
    size_t _bytes = 0;
    int _newSizes = 0;
};
