#pragma once

// The stages' maths, free of Qt: vectors, rotations, the orthographic camera, rays.
// World space: y up, x to the right, z away from the viewer. Viewport fractions run 0 to 1,
// x from the left edge and y from the bottom edge.

#include <cmath>

struct Vec2 {
    double x = 0, y = 0;
    friend bool operator==(const Vec2 &, const Vec2 &) = default;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;

    Vec3 operator+(const Vec3 &o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator-(const Vec3 &o) const { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator-() const { return { -x, -y, -z }; }
    Vec3 operator*(double k) const { return { x * k, y * k, z * k }; }
    Vec3 operator/(double k) const { return { x / k, y / k, z / k }; }
    Vec3 &operator+=(const Vec3 &o) { return *this = *this + o; }
    // Component by component.
    Vec3 Scaled(const Vec3 &o) const { return { x * o.x, y * o.y, z * o.z }; }
    double Dot(const Vec3 &o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
    friend bool operator==(const Vec3 &, const Vec3 &) = default;
};

// A colour; components may exceed 1 (a tint that brightens).
struct Colour {
    double r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Colour &, const Colour &) = default;
};

struct Vec4 {
    double x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vec4 &, const Vec4 &) = default;
};

// A rotation.
struct Quat {
    double w = 1, x = 0, y = 0, z = 0;

    static Quat Identity() { return {}; }
    static Quat AxisAngle(const Vec3 &axis, double degrees);
    // The scene's Euler convention: R = Ry(yaw) * Rx(pitch) * Rz(roll), in degrees. Pitch 90
    // looks straight down, with +z as the screen's up.
    static Quat Euler(double pitch, double yaw, double roll);

    Quat operator*(const Quat &o) const;
    Vec3 Rotate(const Vec3 &v) const;
    Vec3 Right() const { return Rotate({ 1, 0, 0 }); }
    Vec3 Up() const { return Rotate({ 0, 1, 0 }); }
    Vec3 Forward() const { return Rotate({ 0, 0, 1 }); }
};

struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// A rectangle in viewport fractions (y from the bottom).
struct ViewRect {
    double x = 0, y = 0, width = 1, height = 1;
    friend bool operator==(const ViewRect &, const ViewRect &) = default;
};

// An orthographic camera: size is half the view's height in world units, aspect its width
// over its height; it looks along its rotation's forward axis.
struct OrthoCamera {
    double size = 5;
    double aspect = 1;
    Vec3 position;
    Quat rotation;

    // World point to viewport fractions; z is the distance in front of the camera.
    Vec3 Project(const Vec3 &world) const;
    // The view ray through a viewport point.
    Ray ViewportRay(const Vec2 &viewport) const;
    friend bool operator==(const OrthoCamera &a, const OrthoCamera &b)
    {
        return a.size == b.size && a.aspect == b.aspect && a.position == b.position
            && a.rotation.w == b.rotation.w && a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y
            && a.rotation.z == b.rotation.z;
    }
};

// Rounds to the nearest integer, halves to even.
long long RoundHalfEven(double v);
double Clamp01(double v);
// A divisor or direction that counts as zero: below max(1e-6 * |v|, 8 * the smallest float).
bool NearlyZero(double v);
