#pragma once
// How the stage canvas draws its items: world transforms, the painted view, and one drawer per
// kind of item.

#include "scene/SceneNode.h"
#include "scene/math/SceneMath.h"

#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

class QPainter;

namespace stagedraw {

// A node's world transform, worked out once per pass from its parent's: x' = m x + t.
struct Affine {
    Vec3 x { 1, 0, 0 }, y { 0, 1, 0 }, z { 0, 0, 1 }; // the columns of m
    Vec3 t;
    Vec3 Apply(const Vec3 &v) const { return x * v.x + y * v.y + z * v.z + t; }
    // This transform after a node's local one (position, rotation, scale).
    Affine Then(const SceneNode &node) const
    {
        const Quat r = node.LocalRotation();
        const Vec3 s = node.LocalScale();
        Affine out;
        // Most nodes only move their children: no rotation, no scale.
        if (r.w == 1 && r.x == 0 && r.y == 0 && r.z == 0 && s.x == 1 && s.y == 1 && s.z == 1) {
            out = *this;
            out.t = Apply(node.LocalPosition());
            return out;
        }
        const auto column = [this](const Vec3 &c) { return x * c.x + y * c.y + z * c.z; };
        out.x = column(r.Rotate({ s.x, 0, 0 }));
        out.y = column(r.Rotate({ 0, s.y, 0 }));
        out.z = column(r.Rotate({ 0, 0, s.z }));
        out.t = Apply(node.LocalPosition());
        return out;
    }
};

struct View {
    const OrthoCamera &camera;
    QSizeF size;
    QRectF area; // what is painted of it (the whole of it when empty)
    const QRegion *region = nullptr; // and of that, only this when given
    QRectF Painted() const { return area.isEmpty() ? QRectF(QPointF(0, 0), size) : area; }
    // Whether what lies within bounds is painted.
    bool Meets(const QRectF &bounds) const
    {
        return bounds.intersects(Painted())
            && (!region || region->intersects(bounds.toAlignedRect().adjusted(-1, -1, 1, 1)));
    }
    QPointF Pixel(const Vec3 &world) const
    {
        const Vec3 v = camera.Project(world);
        return { size.width() * v.x, size.height() * (1 - v.y) };
    }
    double PixelsPerUnit() const { return camera.size > 0 ? size.height() / (2 * camera.size) : 0; }
};

// An effect's glow now: its centre, radius in pixels and strength; radius 0 when nothing shows.
struct Glow {
    QPointF centre;
    double radius = 0;
    double fade = 0;
};

bool Finite(const QPointF &p);
double Distance(const QPointF &a, const QPointF &b);
Glow GlowOf(const View &view, const ParticleEffect &e, const Affine &world);
void DrawQuad(QPainter &p, const View &view, const Renderer &r, const Affine &world);
void DrawLine(QPainter &p, const View &view, const LineRenderer &line, const Affine &world);
void DrawEffect(QPainter &p, const View &view, const ParticleEffect &e, const Affine &world);

} // namespace stagedraw
