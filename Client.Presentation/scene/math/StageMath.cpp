/*
 * Computes where a stage camera may look and where it stands. Hold and Nearer limit pan and zoom,
 * while FramePainted and FrameMap each work out a view size and hand it to Place, which writes the
 * camera. Nothing is kept between calls.
 */
#include "scene/math/StageMath.h"

#include <algorithm>
#include <limits>

namespace StageMath {

Vec3 Hold(const Vec3 &look, double reach, double zoom)
{
    // Zoom 1 allows no pan; reach 10 at zoom 2 allows 5, so a look of length 8 is shortened to 5.
    // A zoom between 0 and 1 makes the limit negative, hence the max below.
    const double limit = reach * (1 - 1 / zoom);
    const double length = look.Length();
    if (length <= limit)
        return look;
    if (length <= 0.00001)
        return {};
    return look / length * std::max(limit, 0.0);
}

double Nearer(double near, double limit)
{
    if (!(near >= 1)) // below 1, and NaN
        return 1;
    return std::min(near, limit);
}

bool Floor(const Ray &ray, double floorY, Vec3 &point)
{
    point = {};
    const double dy = ray.direction.y;
    if (std::abs(dy) < 8 * double(std::numeric_limits<float>::denorm_min()))
        return false;
    const double t = (floorY - ray.origin.y) / dy;
    // A plane through the ray's origin also counts as a miss, and so does a NaN distance.
    if (!(t > 0))
        return false;
    point = ray.origin + ray.direction * t;
    return true;
}

Vec3 SlotTop(const Vec3 &slot, double lift, double front)
{
    return slot + Vec3 { 0, lift, -front };
}

int Order(double localZ)
{
    // Greater depth gives a lower order: z 0.5 gives 990, and z 0.125 gives 998 because -2.5
    // rounds to -2.
    return int(1000 + RoundHalfEven(localZ * -20));
}

namespace {

void Place(OrthoCamera &camera, double aspect, const ViewRect &free, double size, const Quat &rotation,
    const Vec3 &aim, double back)
{
    camera.aspect = aspect;
    camera.size = size;
    const double cx = free.x + free.width / 2;
    const double cy = free.y + free.height / 2;
    // The camera moves opposite to the free area's offset. With cx 0.25, size 5 and aspect 2 it
    // shifts 5 right, which puts the aim at 0.5 - 5 / 20 = 0.25.
    const double shiftRight = (0.5 - cx) * 2 * size * aspect;
    const double shiftUp = (0.5 - cy) * 2 * size;
    camera.rotation = rotation;
    camera.position
        = aim + rotation.Right() * shiftRight + rotation.Up() * shiftUp - rotation.Forward() * back;
}

} // namespace

void FramePainted(OrthoCamera &camera, double aspect, const ViewRect &free, const PaintedFrame &frame)
{
    // The larger half-height wins so both dimensions fit: a 30 by 20 view at aspect 2 in a full
    // rectangle needs max(10, 7.5) = 10. The 0.2 floor keeps a thin free area from blowing the
    // size up.
    const double size = std::max(frame.view.y / (2 * std::max(free.height, 0.2)),
                            frame.view.x / (2 * aspect * std::max(free.width, 0.2)))
        / frame.zoom;
    Place(camera, aspect, free, size, Quat::Euler(frame.pitch, 0, 0), frame.stage + frame.middle + frame.look,
        120);
}

void FrameMap(OrthoCamera &camera, double aspect, const ViewRect &free, const MapFrame &frame)
{
    if (!(aspect > 0) || !std::isfinite(aspect))
        return;
    // Here a higher zoom widens the view, whereas FramePainted divides by it.
    const double size = (2 * frame.zoom + 1) * 2.2 / (2 * aspect * std::max(free.width, 0.2));
    Place(camera, aspect, free, size, Quat::Euler(frame.pitch, frame.yaw, 0), frame.stage + frame.look, 150);
}

} // namespace StageMath
