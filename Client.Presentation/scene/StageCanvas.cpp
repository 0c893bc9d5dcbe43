#include "scene/StageCanvas.h"

#include "scene/SceneStage.h"
#include "scene/Texture.h"
#include "ui/Element.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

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

struct Item {
    int order;
    unsigned long long serial;
    const Renderer *renderer;
    const ParticleEffect *effect;
    const SceneNode *node;
};

void Collect(const SceneNode &node, std::vector<Item> &items)
{
    if (!node.ActiveSelf())
        return;
    if (const Renderer *r = node.renderer(); r && r->enabled)
        items.push_back({ r->sortingOrder, r->Serial(), r, nullptr, &node });
    if (const ParticleEffect *e = node.effect(); e && e->Playing())
        items.push_back({ e->sortingOrder, ~0ull, nullptr, e, &node });
    for (const auto &c : node.Children())
        Collect(*c, items);
}

struct View {
    const OrthoCamera &camera;
    QSizeF size;
    QPointF Pixel(const Vec3 &world) const
    {
        const Vec3 v = camera.Project(world);
        return { size.width() * v.x, size.height() * (1 - v.y) };
    }
    double PixelsPerUnit() const { return camera.size > 0 ? size.height() / (2 * camera.size) : 0; }
};

bool Finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double Distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

void DrawQuad(QPainter &p, const View &view, const Renderer &r, const SceneNode &node)
{
    const auto texture = r.EffectiveTexture();
    if (!texture)
        return;
    const Colour c = r.EffectiveColour();
    if (c.a <= 0)
        return;
    const QPointF tl = view.Pixel(node.ToWorld({ -0.5, 0.5, 0 }));
    const QPointF tr = view.Pixel(node.ToWorld({ 0.5, 0.5, 0 }));
    const QPointF br = view.Pixel(node.ToWorld({ 0.5, -0.5, 0 }));
    const QPointF bl = view.Pixel(node.ToWorld({ -0.5, -0.5, 0 }));
    if (!Finite(tl) || !Finite(tr) || !Finite(br) || !Finite(bl))
        return;
    const QPolygonF dest({ tl, tr, br, bl });
    const QRectF bounds = dest.boundingRect();
    if (!bounds.intersects(QRectF(QPointF(0, 0), view.size)))
        return;
    const Vec4 st = r.EffectiveST();
    const bool tiled = !(st == Vec4 { 1, 1, 0, 0 }) && st.x > 0 && st.y > 0;
    const Colour under { std::min(c.r, 1.0), std::min(c.g, 1.0), std::min(c.b, 1.0), 1 };
    const bool plain = under.r >= 1 && under.g >= 1 && under.b >= 1;
    const bool square = std::abs(tl.y() - tr.y()) < 0.01 && std::abs(tl.x() - bl.x()) < 0.01
        && tr.x() > tl.x() && bl.y() > tl.y();
    if (tiled && square) {
        // An upright tiled quad: the picture at its tile's size, repeated from a whole-pixel
        // origin, so each pixel is one plain blend with no scaling on the way.
        const QSize tile(std::clamp(int(std::lround(Distance(tl, tr) / st.x)), 1, 4096),
            std::clamp(int(std::lround(Distance(tl, bl) / st.y)), 1, 4096));
        const QImage image = plain ? texture->At(tile) : texture->Tinted(tile, under);
        const QRect area(QPoint(int(std::lround(tl.x())), int(std::lround(tl.y()))),
            QPoint(int(std::lround(br.x())) - 1, int(std::lround(br.y())) - 1));
        QBrush brush(image);
        brush.setTransform(QTransform::fromTranslate(
            area.x() - std::lround(st.z * tile.width()), area.y() - std::lround(st.w * tile.height())));
        p.save();
        p.setOpacity(std::min(c.a, 1.0));
        p.fillRect(area, brush);
        p.restore();
        return;
    }
    const QSize pixels = texture->Raster(QSize(std::clamp(int(std::lround(Distance(tl, tr))), 1, 4096),
        std::clamp(int(std::lround(Distance(tl, bl))), 1, 4096)));
    const QImage image = plain ? texture->At(pixels) : texture->Tinted(pixels, under);

    p.save();
    p.setOpacity(std::min(c.a, 1.0));
    // An upright quad drawn at its own size is a plain blit.
    const bool upright = std::abs(tl.y() - tr.y()) < 0.01 && std::abs(tl.x() - bl.x()) < 0.01
        && tr.x() > tl.x() && bl.y() > tl.y() && image.size() == pixels;
    QTransform toDest;
    const QRectF source(QPointF(0, 0), QSizeF(image.size()));
    if (!upright && !QTransform::quadToQuad(QPolygonF(source).mid(0, 4), dest, toDest)) {
        p.restore();
        return;
    }
    const QPoint at(int(std::lround(tl.x())), int(std::lround(tl.y())));
    auto blit = [&](const QImage &img) {
        if (tiled) {
            QBrush brush(img);
            QTransform t;
            t.translate(-st.z * img.width() / st.x, -st.w * img.height() / st.y);
            t.scale(1 / st.x, 1 / st.y);
            brush.setTransform(t);
            if (upright)
                p.translate(at);
            else
                p.setTransform(toDest, true);
            p.fillRect(source, brush);
            p.resetTransform();
        } else if (upright) {
            p.drawImage(at, img);
        } else {
            p.setTransform(toDest, true);
            p.drawImage(QPointF(0, 0), img);
            p.resetTransform();
        }
    };
    if (!upright)
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    blit(image);
    // Above 1 the tint adds a cached excess picture at its weight. Plus saturates before it
    // weighs, so the picture is cached at a scale just above the weight (in quarter steps) and
    // drawn at an opacity near 1.
    const Colour excess { std::max(c.r - 1, 0.0), std::max(c.g - 1, 0.0), std::max(c.b - 1, 0.0), 1 };
    const double weight = std::max({ excess.r, excess.g, excess.b });
    if (weight > 0.001) {
        const double step = std::ceil(std::min(weight, 8.0) * 4) / 4;
        const double k = step / weight;
        const QImage extra = texture->Excess(pixels, { excess.r * k, excess.g * k, excess.b * k, 1 });
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.setOpacity(std::min(weight / step, 1.0) * std::min(c.a, 1.0));
        blit(extra);
    }
    p.restore();
}

void DrawLine(QPainter &p, const View &view, const LineRenderer &line, const SceneNode &node)
{
    const auto &points = line.Positions();
    if (points.size() < 2)
        return;
    std::vector<QPointF> screen;
    std::vector<double> along;
    screen.reserve(points.size());
    along.reserve(points.size());
    Vec3 last;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3 w = node.ToWorld(points[i]);
        along.push_back(i == 0 ? 0 : along.back() + (w - last).Length());
        screen.push_back(view.Pixel(w));
        last = w;
        if (!Finite(screen.back()))
            return;
    }
    const double total = along.back();
    if (!(total > 0))
        return;
    const Colour tint = line.EffectiveColour();
    const Vec4 st = line.EffectiveST();
    const bool dashed = line.tiled && line.EffectiveTexture() && st.x > 0;
    const double ppu = view.PixelsPerUnit();
    const Qt::PenCapStyle cap = line.endCapVertices > 0 ? Qt::RoundCap : Qt::FlatCap;
    // The point at a distance s along the line, and the index of the segment it lies on.
    size_t seg = 0;
    auto at = [&](double s) {
        while (seg + 2 < along.size() && along[seg + 1] < s)
            ++seg;
        const double len = along[seg + 1] - along[seg];
        const double f = len > 0 ? std::clamp((s - along[seg]) / len, 0.0, 1.0) : 0;
        return screen[seg] + (screen[seg + 1] - screen[seg]) * f;
    };
    // One stroke per piece, its colour and width taken at the piece's middle.
    QPolygonF piece;
    auto stroke = [&](double from, double to) {
        if (to <= from)
            return;
        piece.clear();
        piece << at(from);
        for (size_t i = seg + 1; i < along.size() && along[i] < to; ++i)
            piece << screen[i];
        piece << at(to);
        const double mid = (from + to) / 2 / total;
        const Colour c = line.ColourAt(mid);
        p.setPen(QPen(QColor::fromRgbF(std::clamp(c.r * tint.r, 0.0, 1.0), std::clamp(c.g * tint.g, 0.0, 1.0),
                          std::clamp(c.b * tint.b, 0.0, 1.0), std::clamp(c.a * tint.a, 0.0, 1.0)),
            std::max(0.5, line.WidthAt(mid) * ppu), Qt::SolidLine, cap, Qt::RoundJoin));
        p.drawPolyline(piece);
    };
    p.save();
    // Trails are stroked without antialiasing: antialiased wide strokes cost several times more
    // per dash, and a frame holds hundreds of dashes.
    if (dashed) {
        // The texture's stand-in: one dash per tile, 55 % of its period drawn, scrolled by the offset.
        const double period = total / st.x;
        for (double k = std::floor(-st.z);; k += 1) {
            const double on0 = (k + st.z) * period;
            if (on0 >= total)
                break;
            stroke(std::max(on0, 0.0), std::min(on0 + 0.55 * period, total));
        }
    } else {
        // Undashed: pieces of a few segments carry the gradients.
        const int pieces = std::max(1, int(along.size() - 1) / 4);
        for (int i = 0; i < pieces; ++i)
            stroke(total * i / pieces, total * (i + 1) / pieces);
    }
    p.restore();
}

void DrawEffect(QPainter &p, const View &view, const ParticleEffect &e, const SceneNode &node)
{
    const QPointF centre = view.Pixel(node.WorldPosition());
    if (!Finite(centre))
        return;
    const double age = e.Age();
    double grow, fade;
    if (e.loop) {
        const double beat = 0.5 + 0.5 * std::sin(age * 4);
        grow = 0.7 + 0.3 * beat;
        fade = 0.45 + 0.35 * beat;
    } else {
        const double f = std::clamp(age / std::max(e.duration, 0.01), 0.0, 1.0);
        grow = 0.4 + 0.9 * f;
        fade = 1 - f;
    }
    const double radius = e.radius * grow * view.PixelsPerUnit();
    if (radius <= 0.5 || fade <= 0)
        return;
    QRadialGradient glow(centre, radius);
    const QColor c = QColor::fromRgbF(
        std::clamp(e.colour.r, 0.0, 1.0), std::clamp(e.colour.g, 0.0, 1.0), std::clamp(e.colour.b, 0.0, 1.0));
    QColor inner = c, outer = c;
    inner.setAlphaF(std::clamp(fade * e.colour.a, 0.0, 1.0));
    outer.setAlphaF(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

StageCanvas::StageCanvas(QWidget *root)
    : QWidget(root)
    , _root(root)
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
    if (geometry() != _root->rect())
        setGeometry(_root->rect());
    lower();
}

bool StageCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _root && event->type() == QEvent::Resize)
        Cover();
    return false;
}

void StageCanvas::Wake()
{
    if (_painting)
        return;
    update();
    // Whether the stage now animates is asked once for a burst of changes.
    if (_checkPending)
        return;
    _checkPending = true;
    QMetaObject::invokeMethod(this, &StageCanvas::StartFrames, Qt::QueuedConnection);
}

void StageCanvas::StartFrames()
{
    _checkPending = false;
    SceneStage *stage = ActiveStage();
    if (stage && stage->Animating() && !_frames.Active()) {
        QPointer<StageCanvas> self(this);
        _frames = Clock::Current().Every(FrameMs, this, [self] {
            if (self)
                self->Step();
        });
    }
}

void StageCanvas::Step()
{
    SceneStage *stage = ActiveStage();
    if (!stage || !stage->Animating()) {
        _frames.Stop();
        update();
        return;
    }
    stage->FrameStep(Clock::Current().MonotonicSeconds());
    // What the step changed repaints through the change hook; a playing effect changes with
    // time alone.
    if (stage->SceneStage::Animating())
        update();
}

void StageCanvas::Paint(QPainter &painter, QSize size)
{
    SceneStage *stage = ActiveStage();
    if (!stage || size.isEmpty())
        return;
    _painting = true;
    std::vector<Item> items;
    items.reserve(256);
    Collect(stage->Object(), items);
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.order != b.order ? a.order < b.order : a.serial < b.serial;
    });
    const View view { stage->Camera(), QSizeF(size) };
    for (const Item &item : items) {
        if (item.effect)
            DrawEffect(painter, view, *item.effect, *item.node);
        else if (item.renderer->Type() == Renderer::Kind::Quad)
            DrawQuad(painter, view, *item.renderer, *item.node);
        else
            DrawLine(painter, view, static_cast<const LineRenderer &>(*item.renderer), *item.node);
    }
    _painting = false;
}

void StageCanvas::paintEvent(QPaintEvent *)
{
    ++_paints;
    QPainter p(this);
    Paint(p, size());
}
