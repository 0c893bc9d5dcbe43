#pragma once

// The stages' camera rules, free of Qt: pan limit, zoom limit, floor hit, anchors, draw
// order and the framing of the painted and map cameras.

#include "scene/math/SceneMath.h"

namespace StageMath {

// The look point kept within reach * (1 - 1 / zoom) of the rest position.
Vec3 Hold(const Vec3 &look, double reach, double zoom);
// The zoom that Nearer(near) gives under the limit.
double Nearer(double near, double limit);
// Where the ray meets the horizontal plane at height floorY; false (point zero) when it is
// parallel or points away.
bool Floor(const Ray &ray, double floorY, Vec3 &point);
// The anchor above a slot: its world position plus (0, lift, -front).
Vec3 SlotTop(const Vec3 &slot, double lift, double front);
// The draw order of models on a slot at local depth z: 1000 + z * -20, halves to even.
int Order(double localZ);

struct PaintedFrame {
    double pitch = 90;
    Vec2 view { 30, 20 };
    Vec3 stage;
    Vec3 middle;
    Vec3 look;
    double zoom = 1;
};
// Fits the painted area into the free rectangle; the camera stands 120 units back.
void FramePainted(OrthoCamera &camera, double aspect, const ViewRect &free, const PaintedFrame &frame);

struct MapFrame {
    double pitch = 90;
    double yaw = 0;
    Vec3 stage;
    Vec3 look;
    double zoom = 3;
};
// Fits 2 * zoom + 1 cells across the free rectangle's width; the camera stands 150 units back.
// An aspect that is not a positive finite number leaves the camera as it was.
void FrameMap(OrthoCamera &camera, double aspect, const ViewRect &free, const MapFrame &frame);

} // namespace StageMath
