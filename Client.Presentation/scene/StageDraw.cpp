#include "scene/StageDraw.h"

#include "scene/Texture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <climits>
#include <cmath>

namespace stagedraw {

namespace {

// An upright plain picture drawn well beyond the canvas: only a window around what is seen of it
// is rasterised, an eighth of the canvas past it on each side, so a pan reuses it until what is
// seen leaves the window. While the size keeps changing (a zoom) it is rasterised at the
// picture's steps, scaled.
bool DrawSeenPart(QPainter &p, const View &view, Texture &texture, QSize size, QPointF topLeft, double alpha)
{
    const QSize canvas = view.size.toSize();
    if (canvas.isEmpty()
        || (size.width() <= canvas.width() * 5 / 4 && size.height() <= canvas.height() * 5 / 4))
        return false;
    const QSize raster = texture.Raster(size);
    const double kx = double(raster.width()) / size.width(), ky = double(raster.height()) / size.height();
    const QPointF at(std::round(topLeft.x()), std::round(topLeft.y()));
    const QRect seen = QRectF(-at.x() * kx, -at.y() * ky, canvas.width() * kx, canvas.height() * ky)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), raster));
    if (seen.isEmpty())
        return true;
    const int margin = std::max(2, int(std::min(canvas.width() * kx, canvas.height() * ky)) / 8);
    QRect kept;
    // A pixel more on each side: a scaled picture is sampled past the edge of what is seen.
    const QImage image = texture.Seen(raster, seen.adjusted(-1, -1, 1, 1), margin, &kept);
    if (image.isNull())
        return true;
    p.save();
    p.setOpacity(std::min(alpha, 1.0));
    if (raster == size) {
        p.drawImage(at.toPoint() + kept.topLeft(), image);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(
            QRectF(at.x() + kept.x() / kx, at.y() + kept.y() / ky, kept.width() / kx, kept.height() / ky),
            image);
    }
    p.restore();
    return true;
}

// Qt's raster engine hands a blend of 96 lines or more to its thread pool and waits for it: the
// hand-over costs more than blending a picture the size of a march's head. A picture drawn at a
// whole-pixel place is drawn in bands short enough to stay on this thread, and a band outside
// what is painted is left out.
constexpr int BandLines = 16;

void DrawAt(QPainter &p, const View &view, QPoint at, const QImage &image)
{
    if (image.height() < 2 * BandLines || p.deviceTransform().type() > QTransform::TxTranslate) {
        p.drawImage(at, image);
        return;
    }
    for (int y = 0; y < image.height(); y += BandLines) {
        const int lines = std::min(BandLines, image.height() - y);
        if (view.Meets(QRectF(at.x(), at.y() + y, image.width(), lines)))
            p.drawImage(QPoint(at.x(), at.y() + y), image, QRect(0, y, image.width(), lines));
    }
}

} // namespace

bool Finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double Distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

void DrawQuad(QPainter &p, const View &view, const Renderer &r, const Affine &world)
{
    const auto texture = r.EffectiveTexture();
    if (!texture)
        return;
    const Colour c = r.EffectiveColour();
    if (c.a <= 0)
        return;
    const QPointF tl = view.Pixel(world.Apply({ -0.5, 0.5, 0 }));
    const QPointF tr = view.Pixel(world.Apply({ 0.5, 0.5, 0 }));
    const QPointF br = view.Pixel(world.Apply({ 0.5, -0.5, 0 }));
    const QPointF bl = view.Pixel(world.Apply({ -0.5, -0.5, 0 }));
    if (!Finite(tl) || !Finite(tr) || !Finite(br) || !Finite(bl))
        return;
    const QPolygonF dest({ tl, tr, br, bl });
    const QRectF bounds = dest.boundingRect();
    if (!view.Meets(bounds))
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
    const QSize exact(std::clamp(int(std::lround(Distance(tl, tr))), 1, 4096),
        std::clamp(int(std::lround(Distance(tl, bl))), 1, 4096));
    if (plain && !tiled && square && c.r == 1 && c.g == 1 && c.b == 1
        && DrawSeenPart(p, view, *texture, exact, tl, c.a))
        return;
    const QSize pixels = texture->Raster(exact);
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
            DrawAt(p, view, at, img);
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

void DrawLine(QPainter &p, const View &view, const LineRenderer &line, const Affine &world)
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
        const Vec3 w = world.Apply(points[i]);
        along.push_back(i == 0 ? 0 : along.back() + (w - last).Length());
        screen.push_back(view.Pixel(w));
        last = w;
        if (!Finite(screen.back()))
            return;
    }
    const double total = along.back();
    if (!(total > 0))
        return;
    const double ppu = view.PixelsPerUnit();
    double widest = 0;
    for (const CurveKey &k : line.widthCurve)
        widest = std::max(widest, std::abs(k.value));
    const double half = std::max(0.5, widest * std::abs(line.widthMultiplier) * ppu) / 2 + 1;
    if (!view.Meets(QPolygonF(QList<QPointF>(screen.begin(), screen.end()))
                        .boundingRect()
                        .adjusted(-half, -half, half, half)))
        return;
    const Colour tint = line.EffectiveColour();
    const Vec4 st = line.EffectiveST();
    const bool dashed = line.tiled && line.EffectiveTexture() && st.x > 0;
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
        const double reach = std::max(0.5, line.WidthAt(mid) * ppu) / 2 + 1;
        // A dash outside what is painted is not stroked at all.
        if (!view.Meets(piece.boundingRect().adjusted(-reach, -reach, reach, reach)))
            return;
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

Glow GlowOf(const View &view, const ParticleEffect &e, const Affine &world)
{
    const QPointF centre = view.Pixel(world.t);
    if (!Finite(centre))
        return {};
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
    if (!(radius > 0.5) || fade <= 0)
        return {};
    return { centre, radius, fade };
}

void DrawEffect(QPainter &p, const View &view, const ParticleEffect &e, const Affine &world)
{
    const Glow g = GlowOf(view, e, world);
    if (g.radius <= 0
        || !view.Meets(QRectF(g.centre - QPointF(g.radius, g.radius), QSizeF(2 * g.radius, 2 * g.radius))))
        return;
    QRadialGradient glow(g.centre, g.radius);
    const QColor c = QColor::fromRgbF(
        std::clamp(e.colour.r, 0.0, 1.0), std::clamp(e.colour.g, 0.0, 1.0), std::clamp(e.colour.b, 0.0, 1.0));
    QColor inner = c, outer = c;
    inner.setAlphaF(std::clamp(g.fade * e.colour.a, 0.0, 1.0));
    outer.setAlphaF(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(g.centre, g.radius, g.radius);
}

} // namespace stagedraw
