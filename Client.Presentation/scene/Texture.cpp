/*
 * Loads pictures and hands out rasterised, cropped and coloured images of them, kept for reuse. A
 * request first looks for a kept image and marks it as drawn; a miss drops stale entries, makes
 * the image, records its bytes through Keep and then trims all pictures to the shared budget.
 * Coloured variants are built from the plain image that At returns. Staleness is judged by the
 * shared frame number, so NextFrame has to be called between frames for old sizes to go.
 */
#include "scene/Texture.h"

#include "ui/Assets.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <vector>

namespace {

// Exact sizes before a picture counts as drawn at ever new sizes; what is kept at most.
constexpr int ExactSizes = 4;
constexpr size_t KeptSizes = 32;
constexpr size_t KeptVariants = 96;
// What a picture drawn at ever new sizes keeps of the steps the last frame did not draw.
constexpr size_t StaleBytes = size_t(2) << 20;

// State common to all pictures. The live pointers do not own anything: the constructor adds each
// one and the destructor removes it. Frames count from 1 while a new Kept starts at 0, so an entry
// not yet touched never passes for one drawn in this frame.
struct Store {
    std::vector<Texture *> live;
    size_t bytes = 0;
    size_t budget = Texture::DefaultBudget;
    unsigned long long uses = 0;
    unsigned long long frame = 1;
};

Store &Shared()
{
    static Store store;
    return store;
}

// Tints that round to the same 255th share one variant: 0.5 and 0.501 both become 128.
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
        // One 32-bit format for bitmaps lets the pixel loop in Excess read scan lines as QRgb.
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

Texture::Texture()
{
    Shared().live.push_back(this);
}

Texture::~Texture()
{
    // Release comes first to take this picture's bytes off the shared total; leaving the live list
    // then keeps Trim from walking a destroyed picture.
    Release();
    auto &live = Shared().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

size_t Texture::CachedBytes()
{
    return Shared().bytes;
}

size_t Texture::Budget()
{
    return Shared().budget;
}

void Texture::SetBudget(size_t bytes)
{
    Shared().budget = bytes;
    Trim();
}

void Texture::NextFrame()
{
    ++Shared().frame;
}

size_t Texture::KeptBytes() const
{
    return _bytes;
}

void Texture::Release()
{
    // The per-entry bytes need no walk, since _bytes is their sum. _newSizes is left alone, so a
    // picture already drawn at many sizes goes on getting stepped sizes from Raster.
    Forget(_bytes);
    _sizes.clear();
    _variants.clear();
}

void Texture::Forget(size_t bytes)
{
    // Both counts are unsigned, so each subtraction is capped to stop it wrapping round to a huge
    // total, which would make Trim empty the whole cache.
    bytes = std::min(bytes, _bytes);
    _bytes -= bytes;
    Shared().bytes -= std::min(bytes, Shared().bytes);
}

void Texture::Touch(Kept &kept)
{
    kept.used = ++Shared().uses;
    kept.frame = Shared().frame;
}

// Expects a fresh entry: the new image's bytes are added, and nothing is taken off for an image it
// replaces. The reference points into the entry, so callers copy it before Trim can erase that
// entry.
const QImage &Texture::Keep(Kept &kept, QImage image)
{
    kept.image = std::move(image);
    Touch(kept);
    const size_t bytes = size_t(std::max<qsizetype>(0, kept.image.sizeInBytes()));
    _bytes += bytes;
    Shared().bytes += bytes;
    return kept.image;
}

void Texture::DropStale()
{
    const unsigned long long now = Shared().frame;
    // A picture drawn at ever new sizes (a pulsing ring) comes back to its few steps: the
    // latest small ones stay, up to StaleBytes.
    std::vector<std::pair<unsigned long long, SizeKey>> steps;
    // Just the images of at most 512 KiB, a quarter of StaleBytes, can stay, so one large step
    // cannot use up the allowance. Before ExactSizes new sizes have been seen, the list is empty
    // and every size from an earlier frame goes.
    if (_newSizes >= ExactSizes)
        for (const auto &[key, kept] : _sizes)
            if (kept.frame != now && size_t(kept.image.sizeInBytes()) <= StaleBytes / 4)
                steps.push_back({ kept.used, key });
    std::sort(steps.begin(), steps.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<SizeKey> stay;
    size_t stayBytes = 0;
    for (const auto &[used, key] : steps) {
        const size_t bytes = size_t(_sizes[key].image.sizeInBytes());
        // Steps run from the latest to the oldest, so the first that does not fit ends the search,
        // even if an older, smaller one would fit.
        if (stayBytes + bytes > StaleBytes)
            break;
        stayBytes += bytes;
        stay.push_back(key);
    }
    for (auto it = _sizes.begin(); it != _sizes.end();) {
        if (it->second.frame == now || std::find(stay.begin(), stay.end(), it->first) != stay.end()) {
            ++it;
            continue;
        }
        // The key's values are copied, because the erase below destroys the key while the variant
        // loop still needs the width and height.
        const auto [goneWidth, goneHeight, x, y, w, h] = it->first;
        Forget(size_t(it->second.image.sizeInBytes()));
        it = _sizes.erase(it);
        for (auto v = _variants.begin(); v != _variants.end();)
            if (std::get<0>(v->first) == goneWidth && std::get<1>(v->first) == goneHeight) {
                Forget(size_t(v->second.image.sizeInBytes()));
                v = _variants.erase(v);
            } else {
                ++v;
            }
    }
}

// Each round scans every live picture for the lowest use number and erases that one image, so the
// cost grows with the number of images kept. The image just made can go too if it alone exceeds
// the budget.
void Texture::Trim()
{
    Store &store = Shared();
    while (store.bytes > store.budget) {
        // The least recently drawn image of any picture, sizes and variants alike.
        Texture *owner = nullptr;
        bool variant = false;
        unsigned long long oldest = ~0ull;
        SizeKey size;
        VariantKey key;
        for (Texture *t : store.live) {
            for (const auto &[k, kept] : t->_sizes)
                if (kept.used < oldest) {
                    oldest = kept.used;
                    owner = t;
                    variant = false;
                    size = k;
                }
            for (const auto &[k, kept] : t->_variants)
                if (kept.used < oldest) {
                    oldest = kept.used;
                    owner = t;
                    variant = true;
                    key = k;
                }
        }
        // Nothing is left to drop, so stop here rather than loop for ever.
        if (!owner)
            return;
        if (variant) {
            auto it = owner->_variants.find(key);
            owner->Forget(size_t(it->second.image.sizeInBytes()));
            owner->_variants.erase(it);
        } else {
            auto it = owner->_sizes.find(size);
            owner->Forget(size_t(it->second.image.sizeInBytes()));
            owner->_sizes.erase(it);
        }
    }
}

QImage Texture::At(QSize size)
{
    if (size.isEmpty())
        size = _size;
    size = size.boundedTo(QSize(8192, 8192)).expandedTo(QSize(1, 1));
    return Part(size, QRect(QPoint(0, 0), size));
}

QImage Texture::Part(QSize size, const QRect &wanted)
{
    size = size.boundedTo(QSize(8192, 8192)).expandedTo(QSize(1, 1));
    const QRect window = wanted.intersected(QRect(QPoint(0, 0), size));
    if (window.isEmpty())
        return {};
    // The window is part of the key, so two crops of one size are separate entries, and the whole
    // picture is the crop at 0, 0.
    const SizeKey key { size.width(), size.height(), window.x(), window.y(), window.width(),
        window.height() };
    if (auto it = _sizes.find(key); it != _sizes.end()) {
        Touch(it->second);
        return it->second.image;
    }
    // A new size: the sizes not drawn in this frame are no longer drawn.
    DropStale();
    // DropStale spares what this frame has drawn, so one frame can still reach the cap; then
    // everything goes, variants included.
    if (_sizes.size() >= KeptSizes)
        Release();
    const bool whole = window.size() == size;
    QImage image;
    if (_svg) {
        image = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The picture is laid out at its full size but shifted, so that the window's corner falls
        // on pixel 0, 0 and no image of the full size is needed.
        _svg->render(&p, QRectF(QPointF(-window.topLeft()), QSizeF(size)));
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
        // The whole bitmap at its own size shares its pixels with _bitmap, yet counts in full
        // towards the budget.
        image = whole ? _bitmap : _bitmap.copy(window);
    } else {
        image = _bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!whole)
            image = image.copy(window);
    }
    // Held by value because Trim may erase the entry at once; QImage shares its pixels, so this
    // copy is cheap and stays valid.
    const QImage kept = Keep(_sizes[key], std::move(image));
    Trim();
    return kept;
}

QImage Texture::Seen(QSize size, const QRect &seen, int margin, QRect *at)
{
    size = size.boundedTo(QSize(8192, 8192)).expandedTo(QSize(1, 1));
    const QRect all(QPoint(0, 0), size);
    const QRect need = seen.intersected(all);
    if (need.isEmpty()) {
        if (at)
            *at = QRect();
        return {};
    }
    for (auto &[key, kept] : _sizes) {
        const auto [width, height, x, y, w, h] = key;
        const QRect window(x, y, w, h);
        if (width == size.width() && height == size.height() && window.contains(need)) {
            Touch(kept);
            if (at)
                *at = window;
            return kept.image;
        }
    }
    // For a seen part 200 px wide at x 300 and a margin of 50, the window starts at 250 and is 300
    // wide, so a pan of up to 50 px either way finds it again above.
    const QRect window = need.adjusted(-margin, -margin, margin, margin).intersected(all);
    if (at)
        *at = window;
    return Part(size, window);
}

QSize Texture::Raster(QSize want)
{
    want = want.boundedTo(QSize(4096, 4096)).expandedTo(QSize(1, 1));
    // A whole size already kept is returned as it is and does not count as new.
    if (_sizes.count({ want.width(), want.height(), 0, 0, want.width(), want.height() }))
        return want;
    if (_newSizes < ExactSizes) {
        ++_newSizes;
        return want;
    }
    // Steps of an eighth, from 8 px.
    const auto step = [](int v) {
        // Steps run 8, 9, 10.125 and so on, rounded up: a wanted 10 gives 11. Width and height
        // step separately, so the proportions can shift a little and the caller scales the result.
        double s = 8;
        while (s < v)
            s *= 1.125;
        return int(std::ceil(s));
    };
    return { step(want.width()), step(want.height()) };
}

QImage Texture::Tinted(QSize size, const Colour &tint)
{
    // The key uses the base's real size, as At replaces an empty size and limits large ones.
    // Holding the base by value also keeps it usable if Trim drops its entry.
    const QImage base = At(size);
    const auto key = std::make_tuple(
        base.width(), base.height(), Quantise(tint.r), Quantise(tint.g), Quantise(tint.b), false);
    if (auto it = _variants.find(key); it != _variants.end()) {
        Touch(it->second);
        return it->second.image;
    }
    DropVariants();
    QImage out = base.copy();
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(out.rect(),
        QColor::fromRgbF(
            std::clamp(tint.r, 0.0, 1.0), std::clamp(tint.g, 0.0, 1.0), std::clamp(tint.b, 0.0, 1.0)));
    // Multiplying by an opaque fill also covers the see-through pixels; this puts the base's alpha
    // back.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, base);
    p.end();
    const QImage kept = Keep(_variants[key], std::move(out));
    Trim();
    return kept;
}

QImage Texture::Excess(QSize size, const Colour &scale)
{
    const QImage base = At(size);
    // Steps of 1/64, so 1.5 becomes 96. The true at the end of the key keeps these apart from
    // Tinted's entries in the same map.
    const auto q = [](double v) { return int(std::lround(std::clamp(v, 0.0, 16.0) * 64)); };
    const auto key = std::make_tuple(base.width(), base.height(), q(scale.r), q(scale.g), q(scale.b), true);
    if (auto it = _variants.find(key); it != _variants.end()) {
        Touch(it->second);
        return it->second.image;
    }
    DropVariants();
    QImage out(base.size(), QImage::Format_ARGB32_Premultiplied);
    // With a scale of 1.5, 100 becomes 150 and 200 stops at 255 instead of overflowing into the
    // next channel. Alpha is passed on unscaled.
    const auto channel = [](int v, double k) { return std::min(255, int(std::lround(v * k))); };
    for (int y = 0; y < base.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(base.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < base.width(); ++x)
            line[x] = qRgba(channel(qRed(in[x]), scale.r), channel(qGreen(in[x]), scale.g),
                channel(qBlue(in[x]), scale.b), qAlpha(in[x]));
    }
    const QImage kept = Keep(_variants[key], std::move(out));
    Trim();
    return kept;
}

void Texture::DropVariants()
{
    // Clears the lot rather than picking the oldest, and runs before a variant is added, so a
    // picture holds at most KeptVariants.
    if (_variants.size() < KeptVariants)
        return;
    for (const auto &[key, kept] : _variants)
        Forget(size_t(kept.image.sizeInBytes()));
    _variants.clear();
}
