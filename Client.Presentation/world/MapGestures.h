#pragma once

#include "scene/math/SceneMath.h"

#include <utility>
#include <vector>

// What the map gestures act on: the drawn window, the board under a screen point, the zoom,
// the board slide, the fetch after a drag and the tap. The map layer is the one host.
class MapGestureHost {
public:
    virtual ~MapGestureHost() = default;
    // A window is drawn and the map camera exists.
    virtual bool HasWindow() const = 0;
    // The board point under a screen position; false when the ray misses the board's plane.
    virtual bool Ground(Vec2 position, Vec3 &point) = 0;
    virtual double Zoom() const = 0;
    virtual void SetZoom(double level) = 0;
    virtual void SetSlide(const Vec3 &slide) = 0;
    // Places the stage and its labels for the current layout.
    virtual void Place() = 0;
    // Fetches the window moved by whole cells: centre (X - dx, Y - dy).
    virtual void Fetch(long long dx, long long dy) = 0;
    // A tap without a drag at a screen position.
    virtual void Tap(Vec2 position) = 0;
    virtual void CloseMenu() = 0;
};

// The map's one-finger drag, two-finger pinch, wheel and tap, fed (pointer id, position) events
// in root pixels (y downward). No Qt: the map layer feeds it.
class MapGestures {
public:
    static constexpr double DragStart = 14;
    static constexpr double Step = 2.2;
    static constexpr double WheelIn = 0.8695652;
    static constexpr double WheelOut = 1.15;
    static constexpr double ButtonIn = 0.7407407;
    static constexpr double ButtonOut = 1.35;

    explicit MapGestures(MapGestureHost &host)
        : _host(host)
    {
    }

    void Down(int pointer, Vec2 position);
    void Move(int pointer, Vec2 position);
    void Up(int pointer, Vec2 position);
    void Cancel(int pointer);
    void EndDrag(bool released, Vec2 position);
    void ZoomBy(double factor);
    // Qt's vertical wheel delta: below 0 (towards the player) zooms out, anything else in.
    void Wheel(double deltaY);
    // Distance between the first two fingers, in the order they went down; 0 with fewer.
    double Spread() const;
    // A drawn window starts unslid.
    void ResetSlide();

    bool Pressed() const { return _pressed; }
    bool Dragging() const { return _dragging; }
    bool Pinching() const { return _pinching; }
    Vec3 SlideNow() const { return _slide; }
    int Fingers() const { return int(_fingers.size()); }

private:
    Vec2 *Finger(int pointer);

    MapGestureHost &_host;
    std::vector<std::pair<int, Vec2>> _fingers;
    bool _pressed = false;
    bool _dragging = false;
    Vec2 _pressAt;
    Vec3 _dragFrom;
    Vec3 _slide;
    bool _pinching = false;
    double _pinchFrom = 0;
    double _pinchZoom = 0;
};
