/*
 * Builds rotations as quaternions from angles in degrees and lets the orthographic camera use
 * their rotated axes. Project turns a world point into viewport fractions and ViewportRay turns
 * fractions back into a ray, so both must derive width and height the same way. RoundHalfEven and
 * Clamp01 turn NaN into 0.
 */
#include "scene/math/SceneMath.h"

#include <algorithm>
#include <cfenv>
#include <limits>
#include <numbers>

Quat Quat::AxisAngle(const Vec3 &axis, double degrees)
{
    // A quaternion holds half the angle: 90 degrees gives pi / 4 here.
    const double half = degrees * std::numbers::pi / 360.0;
    const double s = std::sin(half);
    const double len = axis.Length();
    // A zero axis has no direction to normalise, so the result is the identity.
    if (len <= 0)
        return {};
    return { std::cos(half), axis.x / len * s, axis.y / len * s, axis.z / len * s };
}

Quat Quat::Euler(double pitch, double yaw, double roll)
{
    // The rightmost factor acts first: roll, then pitch, then yaw. Swapping factors changes the
    // rotation.
    return AxisAngle({ 0, 1, 0 }, yaw) * AxisAngle({ 1, 0, 0 }, pitch) * AxisAngle({ 0, 0, 1 }, roll);
}

Quat Quat::operator*(const Quat &o) const
{
    return { w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
        w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w };
}

Vec3 Quat::Rotate(const Vec3 &v) const
{
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const Vec3 u { x, y, z };
    const auto cross = [](const Vec3 &a, const Vec3 &b) {
        return Vec3 { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    };
    const Vec3 t = cross(u, v) * 2.0;
    return v + t * w + cross(u, t);
}

Vec3 OrthoCamera::Project(const Vec3 &world) const
{
    const Vec3 d = world - position;
    const double h = 2 * size;
    const double w = h * aspect;
    // With size 5 and aspect 2 the view is 20 wide, so a point 5 to the right lands at 0.75. A
    // zero extent yields the centre, 0.5.
    return { 0.5 + (w != 0 ? d.Dot(rotation.Right()) / w : 0), 0.5 + (h != 0 ? d.Dot(rotation.Up()) / h : 0),
        d.Dot(rotation.Forward()) };
}

Ray OrthoCamera::ViewportRay(const Vec2 &viewport) const
{
    const double h = 2 * size;
    const double w = h * aspect;
    const Vec3 origin
        = position + rotation.Right() * ((viewport.x - 0.5) * w) + rotation.Up() * ((viewport.y - 0.5) * h);
    return { origin, rotation.Forward() };
}

long long RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The bound lies below 2^63, so the final cast cannot overflow.
    const double clamped = std::clamp(v, -9.0e18, 9.0e18);
    const int mode = std::fegetround();
    // nearbyint follows the thread's rounding mode, so the mode is set for the call and then
    // restored.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(clamped);
    std::fesetround(mode);
    return static_cast<long long>(r);
}

double Clamp01(double v)
{
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

bool NearlyZero(double v)
{
    return std::abs(v)
        < std::max(0.000001 * std::abs(v), 8 * double(std::numeric_limits<float>::denorm_min()));
}
