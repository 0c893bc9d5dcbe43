#include "scene/StageCanvas.h"

#include "scene/SceneStage.h"
#include "scene/StageDraw.h"
#include "scene/Texture.h"
#include "ui/Element.h"
#include "ui/HeapTrim.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <unordered_map>
#include <climits>
#include <cmath>
#include <cstring>

struct CanvasHook {
    static std::vector<StageCanvas *> &Live()
    {
        static std::vector<StageCanvas *> live;
        return live;
    }
    static void Install()
    {
        SceneNode::SetChangeHook([] {
            for (StageCanvas *c : Live())
                c->Wake();
        });
    }
};

namespace {

using namespace stagedraw;

struct Item {
    int order;
    unsigned long long serial;
    const Renderer *renderer;
    const ParticleEffect *effect;
    const SceneNode *node;
    Affine world;
};

void Collect(const SceneNode &node, const Affine &parent, std::vector<Item> &items)
{
    if (!node.ActiveSelf())
        return;
    const Affine world = parent.Then(node);
    if (const Renderer *r = node.renderer(); r && r->enabled)
        items.push_back({ r->sortingOrder, r->Serial(), r, nullptr, &node, world });
    if (const ParticleEffect *e = node.effect(); e && e->Playing())
        items.push_back({ e->sortingOrder, ~0ull, nullptr, e, &node, world });
    for (const auto &c : node.Children())
        Collect(*c, world, items);
}

void Collect(const SceneNode &root, std::vector<Item> &items)
{
    Collect(root, Affine {}, items);
}

// Where each node's items stand in a pass (-1 for none): its renderer's and its effect's.
using Places = std::unordered_map<const SceneNode *, std::pair<int, int>>;

// Moves the items of the nodes that changed after stamp (and of all below them) to their new
// world transforms, and lists them; goes down only where something changed.
void Follow(const SceneNode &node, const Affine &parent, bool moved, unsigned long long stamp,
    std::vector<Item> &items, const Places &places, std::vector<size_t> &touched)
{
    if (!node.ActiveSelf())
        return;
    moved = moved || node.Stamp() > stamp;
    if (!moved && node.StampBelow() <= stamp)
        return;
    const Affine world = parent.Then(node);
    if (moved)
        if (const auto at = places.find(&node); at != places.end())
            for (const int i : { at->second.first, at->second.second })
                if (i >= 0) {
                    items[size_t(i)].world = world;
                    touched.push_back(size_t(i));
                }
    for (const auto &c : node.Children())
        Follow(*c, world, moved, stamp, items, places, touched);
}

// ---- what changed ----

class Digest {
public:
    Digest &operator<<(double v)
    {
        // A 64th of a pixel (or of a colour step) is no change.
        return Mix(std::isfinite(v) ? size_t(std::llround(std::clamp(v, -1e12, 1e12) * 64)) : 1);
    }
    Digest &operator<<(const void *p) { return Mix(reinterpret_cast<size_t>(p)); }
    // A place on the canvas counts in whole pixels: pictures are drawn at whole pixels.
    Digest &operator<<(const QPointF &p) { return Whole(p.x()).Whole(p.y()); }
    Digest &operator<<(const Colour &c) { return *this << c.r << c.g << c.b << c.a; }
    Digest &operator<<(const Vec4 &v) { return *this << v.x << v.y << v.z << v.w; }
    size_t Value() const { return _h; }

private:
    Digest &Whole(double v)
    {
        return Mix(std::isfinite(v) ? size_t(std::llround(std::clamp(v, -1e12, 1e12))) : 1);
    }
    Digest &Mix(size_t v)
    {
        _h ^= v + 0x9e3779b97f4a7c15ull + (_h << 6) + (_h >> 2);
        return *this;
    }
    size_t _h = 0;
};

// The box an item paints into (a margin for smoothing and rounding), a line's boxes along its
// length, and a digest of how it paints.
struct Seen {
    QRect box;
    size_t digest = 0;
    std::vector<QRect> parts;
};

// Segments of a line boxed together: a long arc's damage follows the arc.
constexpr size_t SegmentsPerPart = 2;

Seen LookOf(const View &view, const Item &item)
{
    QRectF box;
    std::vector<QRect> parts;
    Digest d;
    d << double(item.order);
    // The bounds of the points seen (QRectF::united skips a rectangle without size).
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    const auto grow = [&](const QPointF &p) {
        left = std::min(left, p.x());
        top = std::min(top, p.y());
        right = std::max(right, p.x());
        bottom = std::max(bottom, p.y());
        box = QRectF(QPointF(left, top), QPointF(right, bottom));
    };
    if (item.effect) {
        const Glow g = GlowOf(view, *item.effect, item.world);
        if (g.radius <= 0)
            return {};
        box = QRectF(g.centre - QPointF(g.radius, g.radius), QSizeF(2 * g.radius, 2 * g.radius));
        d << g.centre << g.radius << g.fade;
    } else if (item.renderer->Type() == Renderer::Kind::Quad) {
        const Renderer &r = *item.renderer;
        const auto texture = r.EffectiveTexture();
        const Colour c = r.EffectiveColour();
        if (!texture || c.a <= 0)
            return {};
        for (const Vec3 &corner :
            { Vec3 { -0.5, 0.5, 0 }, Vec3 { 0.5, 0.5, 0 }, Vec3 { 0.5, -0.5, 0 }, Vec3 { -0.5, -0.5, 0 } }) {
            const QPointF p = view.Pixel(item.world.Apply(corner));
            if (!Finite(p))
                return {};
            grow(p);
            d << p;
        }
        d << texture.get() << c << r.EffectiveST();
    } else {
        const auto &line = static_cast<const LineRenderer &>(*item.renderer);
        double widest = 0;
        for (const CurveKey &k : line.widthCurve)
            widest = std::max(widest, std::abs(k.value));
        const double half = std::max(0.5, widest * std::abs(line.widthMultiplier) * view.PixelsPerUnit()) / 2;
        const auto &points = line.Positions();
        std::vector<QPointF> seen;
        seen.reserve(points.size());
        for (const Vec3 &point : points) {
            const QPointF p = view.Pixel(item.world.Apply(point));
            if (!Finite(p))
                return {};
            grow(p);
            d << p;
            seen.push_back(p);
        }
        box.adjust(-half, -half, half, half);
        for (size_t from = 0; from + 1 < seen.size(); from += SegmentsPerPart) {
            const size_t to = std::min(from + SegmentsPerPart, seen.size() - 1);
            double l = seen[from].x(), t = seen[from].y(), r = l, b = t;
            for (size_t i = from + 1; i <= to; ++i) {
                l = std::min(l, seen[i].x());
                t = std::min(t, seen[i].y());
                r = std::max(r, seen[i].x());
                b = std::max(b, seen[i].y());
            }
            const QRectF part = QRectF(QPointF(l, t), QPointF(r, b)).adjusted(-half, -half, half, half);
            if (part.intersects(QRectF(QPointF(0, 0), view.size)))
                parts.push_back(part.toAlignedRect().adjusted(-2, -2, 2, 2));
        }
        d << line.EffectiveTexture().get() << line.EffectiveColour() << line.EffectiveST()
          << line.widthMultiplier << double(line.endCapVertices) << double(line.tiled);
        for (const CurveKey &k : line.widthCurve)
            d << k.time << k.value;
        for (const ColourKey &k : line.colourKeys)
            d << k.time << k.colour;
        for (const AlphaKey &k : line.alphaKeys)
            d << k.time << k.alpha;
    }
    if (!box.intersects(QRectF(QPointF(0, 0), view.size)))
        return {};
    return { box.toAlignedRect().adjusted(-2, -2, 2, 2), d.Value(), std::move(parts) };
}

// The union of boxes[from, to), halves first: adding many boxes one by one to one region
// costs the square of their number.
QRegion Union(const std::vector<QRect> &boxes, size_t from, size_t to)
{
    if (to - from <= 4) {
        QRegion region;
        for (size_t i = from; i < to; ++i)
            region += boxes[i];
        return region;
    }
    const size_t middle = from + (to - from) / 2;
    return Union(boxes, from, middle).united(Union(boxes, middle, to));
}

// Whether no pixel of the picture lets through what lies beneath it.
bool Opaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

struct StageCanvas::Pass {
    const SceneStage *stage = nullptr;
    // The shape it was collected at and the stamp its transforms follow.
    unsigned long long shape = 0;
    unsigned long long stamp = 0;
    bool collected = false;
    std::vector<Item> items;
    Places places;
    // The items whose nodes changed since the last refresh, and the playing effects.
    std::vector<size_t> touched;
    std::vector<size_t> effects;
};

StageCanvas::StageCanvas(QWidget *root)
    : QWidget(root)
    , _root(root)
    , _pass(std::make_unique<Pass>())
{
    setObjectName(QStringLiteral("stage-canvas"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (root)
        root->installEventFilter(this);
    if (CanvasHook::Live().empty())
        CanvasHook::Install();
    CanvasHook::Live().push_back(this);
    Cover();
}

StageCanvas::~StageCanvas()
{
    auto &live = CanvasHook::Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (live.empty())
        SceneNode::SetChangeHook({});
    _frames.Stop();
}

void StageCanvas::AddStage(SceneStage *stage)
{
    if (stage && std::find(_stages.begin(), _stages.end(), stage) == _stages.end())
        _stages.push_back(stage);
    Wake();
}

void StageCanvas::DropStage(SceneStage *stage)
{
    _stages.erase(std::remove(_stages.begin(), _stages.end(), stage), _stages.end());
    if (stage == _lookedAt)
        _lookedAt = nullptr;
    if (stage == _released)
        _released = nullptr;
    Wake();
}

SceneStage *StageCanvas::ActiveStage() const
{
    for (SceneStage *s : _stages)
        if (s->Active())
            return s;
    return nullptr;
}

void StageCanvas::Cover()
{
    if (!_root || parentWidget() != _root)
        return;
    if (geometry() != _root->rect()) {
        CoverBeneath(false);
        setGeometry(_root->rect());
    }
    lower();
}

bool StageCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _root && event->type() == QEvent::Resize)
        Cover();
    return false;
}

StageCanvas::Pass &StageCanvas::Items(SceneStage *stage, bool orders)
{
    // Orders and switches are plain fields a change may set without a word: a paint reads them again.
    const auto same = [](const Item &i) {
        return i.effect ? i.effect->sortingOrder == i.order
                        : i.renderer->enabled && i.renderer->sortingOrder == i.order;
    };
    Pass &pass = *_pass;
    if (pass.stage == stage && pass.shape == SceneNode::ShapeStamp()
        && (!orders || std::all_of(pass.items.begin(), pass.items.end(), same))) {
        if (stage && pass.stamp != SceneNode::LastStamp())
            Follow(stage->Object(), Affine {}, false, pass.stamp, pass.items, pass.places, pass.touched);
        pass.stamp = SceneNode::LastStamp();
        return pass;
    }
    pass.items.clear();
    pass.places.clear();
    pass.touched.clear();
    pass.effects.clear();
    if (stage) {
        Collect(stage->Object(), pass.items);
        std::stable_sort(pass.items.begin(), pass.items.end(), [](const Item &a, const Item &b) {
            return a.order != b.order ? a.order < b.order : a.serial < b.serial;
        });
        for (size_t i = 0; i < pass.items.size(); ++i) {
            auto &at = pass.places.try_emplace(pass.items[i].node, -1, -1).first->second;
            (pass.items[i].effect ? at.second : at.first) = int(i);
            if (pass.items[i].effect)
                pass.effects.push_back(i);
        }
    }
    pass.stage = stage;
    pass.shape = SceneNode::ShapeStamp();
    pass.stamp = SceneNode::LastStamp();
    pass.collected = true;
    return pass;
}

void StageCanvas::Wake()
{
    if (_painting)
        return;
    // What changed is looked at once for a burst of changes.
    _dirty = true;
    if (_refreshQueued)
        return;
    _refreshQueued = true;
    QPointer<StageCanvas> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->_refreshQueued = false;
            if (self->_dirty)
                self->Refresh();
        },
        Qt::QueuedConnection);
}

void StageCanvas::ReleaseHidden(const SceneStage *shown)
{
    if (!_lookedAt || shown == _lookedAt || _lookedAt->Active() || _released == _lookedAt)
        return;
    _released = _lookedAt;
    for (const Renderer *r : _lookedAt->Object().Renderers())
        if (const auto texture = r->EffectiveTexture())
            texture->Release();
    // With the widgets that stood over it.
    HeapTrim::Soon();
}

void StageCanvas::Refresh()
{
    _dirty = false;
    _relooked = 0;
    SceneStage *stage = ActiveStage();
    const QSize now = size();
    const double time = Clock::Current().MonotonicSeconds();
    const bool whole
        = stage != _lookedAt || now != _lookedSize || (stage && !(stage->Camera() == _lookedThrough));
    ReleaseHidden(stage);
    // An item that looks different repaints its old and new box. A camera move changes every
    // look but counts as no change of an item's own.
    std::vector<QRect> boxes;
    bool effectsOnly = true;
    bool belowLive = false;
    const auto add = [&](const Look &look) {
        if (look.parts.empty())
            boxes.push_back(look.box);
        else
            boxes.insert(boxes.end(), look.parts.begin(), look.parts.end());
        effectsOnly = effectsOnly && look.effect;
        belowLive = belowLive || (_live && look.rank < *_live);
    };
    const auto compare = [&](const Look &before, Look &after) {
        after.changed = before.changed;
        if (before.digest != after.digest || before.box != after.box) {
            if (!whole)
                after.changed = time;
            // What drew differently in the same place (a trail's dashes) repaints that place once.
            if (before.box != after.box || before.parts != after.parts)
                add(before);
            add(after);
        }
    };
    const auto byItem = [](const Look &a, const Look &b) { return a.item < b.item; };
    const auto lookAt = [this](const View &view, const Item &item) {
        ++_relooked;
        Seen seen = LookOf(view, item);
        return Look { item.effect ? static_cast<const void *>(item.effect) : item.renderer, seen.box,
            seen.digest, item.effect != nullptr, { item.order, item.serial }, -1e300, std::move(seen.parts) };
    };
    Pass *pass = stage && !now.isEmpty() ? &Items(stage) : nullptr;
    const bool playing = pass && std::all_of(pass->effects.begin(), pass->effects.end(), [pass](size_t i) {
        return pass->items[i].effect->Playing();
    });
    // Only the items of the nodes that changed, and the playing effects, are looked at again
    // while the stage, its shape, the camera and the size hold.
    std::vector<std::pair<size_t, Look>> changes;
    std::vector<Look> looks;
    if (pass && !whole && !pass->collected && playing) {
        const View view { stage->Camera(), QSizeF(now), QRectF() };
        std::vector<size_t> &touched = pass->touched;
        touched.insert(touched.end(), pass->effects.begin(), pass->effects.end());
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (const size_t i : touched) {
            Look look = lookAt(view, pass->items[i]);
            const auto at = std::lower_bound(_looks.begin(), _looks.end(), look, byItem);
            if (at == _looks.end() || at->item != look.item) {
                // Not seen before: the whole pass is looked at again below.
                changes.clear();
                pass->collected = true;
                break;
            }
            compare(*at, look);
            changes.emplace_back(size_t(at - _looks.begin()), std::move(look));
        }
    }
    const bool full = pass && (whole || pass->collected || !playing);
    if (pass && full) {
        if (!playing) {
            // An effect that ended leaves the pass.
            _pass->shape = ~0ull;
            pass = &Items(stage);
        }
        const std::vector<Item> &items = pass->items;
        const View view { stage->Camera(), QSizeF(now), QRectF() };
        looks.reserve(items.size());
        for (const Item &item : items)
            looks.push_back(lookAt(view, item));
        std::sort(looks.begin(), looks.end(), byItem);
        // Both lists are in item order.
        size_t i = 0, j = 0;
        while (i < _looks.size() || j < looks.size()) {
            if (j == looks.size() || (i < _looks.size() && _looks[i].item < looks[j].item)) {
                add(_looks[i]);
                ++i;
            } else if (i == _looks.size() || looks[j].item < _looks[i].item) {
                if (!whole)
                    looks[j].changed = time;
                add(looks[j]);
                ++j;
            } else {
                compare(_looks[i], looks[j]);
                ++i;
                ++j;
            }
        }
    } else if (!pass) {
        for (const Look &look : _looks)
            add(look);
    }
    const QRegion damage = whole ? QRegion() : Union(boxes, 0, boxes.size());
    if (whole) {
        update();
    } else if (!damage.isEmpty()) {
        // A glow that only pulses is repainted at most every EffectFrameMs; what it changed
        // meanwhile waits for the next step (the looks seen last stay the ones to compare with).
        if (effectsOnly && _frames.Active() && time - _effectsPaintedAt < (EffectFrameMs - 4) / 1000.0)
            return;
        if (effectsOnly)
            _effectsPaintedAt = time;
        const QRect bounds = damage.boundingRect();
        if (_live && !belowLive) {
            // Over the picture of what lies below, each box costs a copy and what changes in it.
            update(damage.rectCount() > 400 ? QRegion(bounds) : damage);
        } else if (double(bounds.width()) * bounds.height() > 0.5 * double(now.width()) * now.height()) {
            // Without it, many small boxes (marches across the map) are one box: a clip of many
            // rectangles costs every drawing more than the pixels it saves; most of the canvas
            // is all of it.
            update();
        } else {
            update(damage.rectCount() > 8 ? QRegion(bounds) : damage);
        }
    }
    if (!pass || full)
        _looks = std::move(looks);
    else
        for (auto &[i, look] : changes)
            _looks[i] = std::move(look);
    if (pass) {
        pass->collected = false;
        pass->touched.clear();
    }
    // The lowest rank that changes now; what lies below it is drawn once into the picture.
    std::optional<Rank> live;
    for (const Look &look : _looks)
        if ((look.effect || time - look.changed < LiveSeconds) && (!live || look.rank < *live))
            live = look.rank;
    if (whole || belowLive || live != _live)
        _cacheValid = false;
    _cameraMoved = whole;
    _live = live;
    if (!_live)
        DropCache();
    _lookedAt = stage;
    _released = nullptr;
    _lookedSize = now;
    if (stage)
        _lookedThrough = stage->Camera();
    CoverBeneath(_cacheValid && _cache.format() == QImage::Format_RGB32 && CacheUsable(stage));
    if (stage && stage->Animating() && _frames.Active() && _framesMs != stage->StepMs())
        _frames.Stop();
    if (stage && stage->Animating() && !_frames.Active()) {
        QPointer<StageCanvas> self(this);
        _framesMs = stage->StepMs();
        _frames = Clock::Current().Every(_framesMs, this, [self] {
            if (self)
                self->Step();
        });
    }
}

void StageCanvas::DropCache()
{
    _cache = QImage();
    _cacheValid = false;
    CoverBeneath(false);
}

void StageCanvas::CoverBeneath(bool on)
{
    // An opaque widget is painted over without what lies beneath it being painted first.
    if (testAttribute(Qt::WA_OpaquePaintEvent) != on)
        setAttribute(Qt::WA_OpaquePaintEvent, on);
}

bool StageCanvas::CacheUsable(const SceneStage *stage) const
{
    // Worth it while something changes over a still camera and something lies below it.
    if (!stage || stage != _lookedAt || !_live || _cameraMoved || size() != _lookedSize)
        return false;
    return std::any_of(_looks.begin(), _looks.end(), [this](const Look &l) { return l.rank < *_live; });
}

void StageCanvas::Step()
{
    SceneStage *stage = ActiveStage();
    if (!stage || !stage->Animating()) {
        _frames.Stop();
        Refresh();
        return;
    }
    stage->FrameStep(Clock::Current().MonotonicSeconds());
    // What the step moved, and a playing effect (it changes with time alone), repaint their boxes.
    Refresh();
}

void StageCanvas::Paint(QPainter &painter, QSize size, const QRect &area)
{
    SceneStage *stage = ActiveStage();
    if (!stage || size.isEmpty())
        return;
    ReleaseHidden(stage);
    _painting = true;
    const QRegion whole;
    PaintItems(painter, Items(stage, true), size, area.isEmpty() ? whole : QRegion(area), { INT_MIN, 0 });
    _painting = false;
}

void StageCanvas::PaintItems(
    QPainter &painter, const Pass &pass, QSize size, const QRegion &area, Rank from, std::optional<Rank> to)
{
    Texture::NextFrame();
    const View view { pass.stage->Camera(), QSizeF(size), QRectF(area.boundingRect()),
        area.rectCount() > 1 ? &area : nullptr };
    for (const Item &item : pass.items) {
        if (const Rank rank { item.order, item.serial }; rank < from || (to && !(rank < *to)))
            continue;
        if (item.effect)
            DrawEffect(painter, view, *item.effect, item.world);
        else if (item.renderer->Type() == Renderer::Kind::Quad)
            DrawQuad(painter, view, *item.renderer, item.world);
        else
            DrawLine(painter, view, static_cast<const LineRenderer &>(*item.renderer), item.world);
    }
}

void StageCanvas::CopyCache(QPainter &p, const QRegion &region)
{
    const qreal ratio = _cache.devicePixelRatio();
    // Where the painter paints into a picture of the same pixels (a raster window's store), the
    // boxes are copied into it line by line: through the painter, each box needs a clip of its
    // own to be a plain copy, and setting it costs more than the copy.
    QPaintDevice *device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    QImage *store = device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    const QTransform t = p.deviceTransform();
    if (store && t.type() <= QTransform::TxScale && qFuzzyCompare(t.m11(), ratio)
        && qFuzzyCompare(t.m22(), ratio)
        && (store->format() == QImage::Format_ARGB32_Premultiplied || store->format() == QImage::Format_RGB32)
        && _cache.format() == QImage::Format_RGB32) {
        const QPoint offset(qRound(t.dx()), qRound(t.dy()));
        const QRect inStore = store->rect();
        for (const QRect &r : region) {
            const QRect from = QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio)
                                   .toAlignedRect()
                                   .intersected(_cache.rect());
            const QRect to = from.translated(offset).intersected(inStore);
            if (to.isEmpty())
                continue;
            const QPoint src = to.topLeft() - offset;
            // Into the lines the engine paints into: scanLine() would copy a shared picture first.
            for (int y = 0; y < to.height(); ++y)
                std::memcpy(reinterpret_cast<QRgb *>(const_cast<uchar *>(store->constScanLine(to.top() + y)))
                        + to.left(),
                    reinterpret_cast<const QRgb *>(_cache.constScanLine(src.y() + y)) + src.x(),
                    size_t(to.width()) * sizeof(QRgb));
        }
        return;
    }
    // Box by box, each its own clip: a copy within one box is a plain copy on this thread,
    // where a copy through a clip of many boxes is split line by line (and a tall one handed to
    // the engine's thread pool).
    for (const QRect &r : region) {
        p.setClipRect(r);
        p.drawImage(QRectF(r), _cache, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }
    p.setClipping(false);
}

void StageCanvas::paintEvent(QPaintEvent *event)
{
    ++_paints;
    QPainter p(this);
    SceneStage *stage = ActiveStage();
    if (!stage || size().isEmpty())
        return;
    ReleaseHidden(stage);
    _painting = true;
    const Pass &pass = Items(stage, true);
    const qreal ratio = devicePixelRatioF();
    if (testAttribute(Qt::WA_OpaquePaintEvent)
        && (!CacheUsable(stage) || !_cacheValid || _cache.size() != size() * ratio)) {
        // Promised to cover what lies beneath but cannot: that is painted again next.
        CoverBeneath(false);
        update();
    }
    if (!CacheUsable(stage)) {
        DropCache();
        PaintItems(p, pass, size(), event->region(), { INT_MIN, 0 });
        _painting = false;
        return;
    }
    if (!_cacheValid || _cache.size() != size() * ratio) {
        if (_cache.size() != size() * ratio)
            _cache = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        else
            _cache.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        _cache.setDevicePixelRatio(ratio);
        _cache.fill(Qt::transparent);
        {
            QPainter c(&_cache);
            // Everything below the lowest changing item, in the same order as a direct paint.
            PaintItems(c, pass, size(), QRegion(), { INT_MIN, 0 }, *_live);
        }
        // A picture with no see-through pixel is copied, not blended.
        if (Opaque(_cache))
            _cache.reinterpretAsFormat(QImage::Format_RGB32);
        _cacheValid = true;
    }
    CopyCache(p, event->region());
    PaintItems(p, pass, size(), event->region(), *_live);
    _painting = false;
}
