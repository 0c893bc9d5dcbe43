/*
 * Computes the map's zoom limits, the cell under a view ray, and the placing of trails, heads and
 * pulses. Picking runs in two steps: Ground gives a point relative to the stage, which CellAt
 * turns into cell offsets. Head moves along the same arc that Along gives for a trail. Nothing is
 * stored between calls; motion follows from the time passed in.
 */
#include "scene/math/MapMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace MapMath {

int SizeRadius(int radius)
{
    return std::max(std::min(radius, MaxRadius), 1);
}

double SizeZoom(double zoom, int radius)
{
    return zoom < MinZoom ? MinZoom : std::min(zoom, double(radius));
}

double ClampZoom(double level, int radius, double old)
{
    if (std::isnan(level))
        return old;
    // The upper bound is raised to MinZoom because std::clamp needs ordered bounds; radius 1
    // therefore gives 2. NaN is caught above, as a clamp would let it through.
    return std::clamp(level, MinZoom, std::max(MinZoom, double(radius)));
}

bool Ground(const Ray &ray, const Vec3 &stage, Vec3 &point)
{
    point = {};
    const Vec3 up { 0, 1, 0 };
    const double d = up.Dot(ray.direction);
    if (NearlyZero(d))
        return false;
    // Counted in lengths of the direction, which need not be 1: from height 10 with a direction y
    // of -0.5, it is 20. The test below turns away planes behind the origin, and NaN as well.
    const double distance = (stage - ray.origin).Dot(up) / d;
    if (!(distance > 0))
        return false;
    point = ray.origin + ray.direction * distance - stage;
    return true;
}

namespace {

// A plain cast would wrap 2^32 + 3 to 3, a cell near the centre; clamping gives INT_MAX.
int ToInt(long long v)
{
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

bool CellAt(const Vec3 &point, const Vec3 &slide, int radius, int &dx, int &dy)
{
    dx = ToInt(RoundHalfEven((point.x - slide.x) / Step));
    dy = ToInt(RoundHalfEven((point.z - slide.z) / Step));
    return std::abs(dx) <= radius && std::abs(dy) <= radius;
}

bool Clip(const Vec3 &a, const Vec3 &b, double edge, double &t0, double &t1)
{
    t0 = 0;
    t1 = 1;
    const double pairs[4][2] = { { -(b.x - a.x), a.x + edge }, { b.x - a.x, edge - a.x },
        { -(b.z - a.z), a.z + edge }, { b.z - a.z, edge - a.z } };
    for (const auto &[p, q] : pairs) {
        // The segment runs along this edge, so it has no crossing: it is either wholly outside or
        // not limited by it.
        if (NearlyZero(p)) {
            if (q < 0)
                return false;
            continue;
        }
        const double r = q / p;
        // Negative p means entering, positive leaving. From x = -10 to 10 with edge 5, t0 becomes
        // 0.25 and t1 0.75.
        if (p < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    // Touching at a single point counts as outside. On false, t0 and t1 may be partly updated and
    // must not be used.
    return t0 < t1;
}

Vec3 Along(const Vec3 &from, const Vec3 &to, double t, double length)
{
    const Vec3 flat = from + (to - from) * Clamp01(t);
    return flat
        + Vec3 { 0, TrailHeight + std::sin(std::numbers::pi * t) * std::min(TrailArc * length, 5.5), 0 };
}

double TrailWidth(double zoom)
{
    return std::max(1.0, zoom / 3);
}

HeadState Head(const HeadTimes &march, double now, double zoom)
{
    const double k = TrailWidth(zoom);
    const double bob = 0.06 * std::sin(2.5 * now);
    const double beat = 1 + 0.05 * std::sin(3 * now);
    const double left = march.remaining - (now - march.started);
    // Stays -1 when the drawn span is empty, which makes the head inactive.
    double h = -1;
    if (march.t1 > march.t0) {
        const double progress = Clamp01(1 - left / march.total);
        // Rescales progress to the drawn span: progress 0.6 within 0.2 to 0.7 gives 0.8. Values
        // outside 0 to 1 hide the head, while its position stays at the nearer end.
        h = (progress - march.t0) / (march.t1 - march.t0);
    }
    HeadState s;
    s.position = Along(march.from, march.to, Clamp01(h), march.length) + Vec3 { 0, bob, 0 };
    s.scale = k * beat;
    s.active = h >= 0 && h <= 1 && left > 0;
    return s;
}

PulseState Pulse(double phase, double now, double zoom)
{
    const double k = TrailWidth(zoom);
    const double x = now / RippleSeconds + phase;
    // The fraction of the current ripple, from 0 up to 1; phase shifts it by a share of the
    // period. Over it the scale factor grows from 0.6 to 2.1 as alpha falls from 1 to 0.
    const double r = x - std::floor(x);
    return { std::sqrt(k) * (0.6 + 1.5 * r), std::pow(1 - r, 1.6) };
}

} // namespace MapMath
