#pragma once

// The map stage's maths, free of Qt: the board's tiles, window size and zoom, picking, the
// clipping and arc of march trails, and the motion of heads and target pulses.

#include "scene/math/SceneMath.h"

namespace MapMath {

constexpr int Side = 21;
constexpr int MaxRadius = 10;
constexpr double Step = 2.2;
constexpr double MinZoom = 2;
constexpr double TrailHeight = 0.35;
constexpr double TrailArc = 0.22;
constexpr int TrailPoints = 24;
constexpr double RippleSeconds = 2.2;

// Tile index of a cell offset from the window centre (each -10 to 10).
constexpr int IndexOf(int dx, int dy)
{
    return dy + Side * dx + 220;
}
// The offsets of a tile index.
constexpr int DxOf(int index)
{
    return index / Side - MaxRadius;
}
constexpr int DyOf(int index)
{
    return index % Side - MaxRadius;
}

// The window radius that Size(radius) keeps, and the zoom it leaves.
int SizeRadius(int radius);
double SizeZoom(double zoom, int radius);
// The zoom that Zoom(level) keeps: clamped into [2, max(2, radius)]; NaN keeps the old one.
double ClampZoom(double level, int radius, double old);

// Where a view ray meets the horizontal plane through the stage, relative to the stage.
bool Ground(const Ray &ray, const Vec3 &stage, Vec3 &point);
// The cell under a ground point (relative to the stage) with the board slid by slide; the
// offsets are given out in any case, the result says whether they lie within the radius.
bool CellAt(const Vec3 &point, const Vec3 &slide, int radius, int &dx, int &dy);

// Keeps the part of the segment a-b inside the square |x|, |z| <= edge (Liang-Barsky).
bool Clip(const Vec3 &a, const Vec3 &b, double edge, double &t0, double &t1);
// A point of the trail's arc.
Vec3 Along(const Vec3 &from, const Vec3 &to, double t, double length);

// What a drawn march's head does at a moment.
struct HeadTimes {
    Vec3 from, to;
    double length = 0;
    double remaining = 0;
    double total = 1;
    double started = 0;
    double t0 = 0, t1 = 1;
};
struct HeadState {
    Vec3 position;
    double scale = 1;
    bool active = false;
};
HeadState Head(const HeadTimes &march, double now, double zoom);
// The trails' width multiplier at a zoom.
double TrailWidth(double zoom);

struct PulseState {
    double scale = 1;
    double alpha = 1;
};
PulseState Pulse(double phase, double now, double zoom);

} // namespace MapMath
