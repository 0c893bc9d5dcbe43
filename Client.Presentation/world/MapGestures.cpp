/*
 * Turns pointer events into a board slide, a zoom, a fetch or a tap on the host. One finger starts
 * a press, which becomes a drag once it has moved DragStart pixels; a second finger drops the
 * press and begins a pinch. _slide is the offset the drag builds up, and a finished drag settles
 * it on whole cells before the fetch. ResetSlide clears just the copy kept here, so its caller has
 * to slide the stage back as well.
 */
#include "world/MapGestures.h"

#include <algorithm>
#include <cmath>

Vec2 *MapGestures::Finger(int pointer)
{
    for (auto &[id, at] : _fingers)
        if (id == pointer)
            return &at;
    return nullptr;
}

double MapGestures::Spread() const
{
    if (_fingers.size() < 2)
        return 0;
    const Vec2 a = _fingers[0].second;
    const Vec2 b = _fingers[1].second;
    return std::hypot(a.x - b.x, a.y - b.y);
}

void MapGestures::ResetSlide()
{
    _slide = Vec3 {};
}

void MapGestures::Down(int pointer, Vec2 position)
{
    _host.CloseMenu();
    if (!_host.HasWindow())
        return;
    if (Vec2 *at = Finger(pointer))
        *at = position;
    else
        _fingers.emplace_back(pointer, position);
    if (_fingers.size() >= 2) {
        _pressed = false;
        _dragging = false;
        _pinching = true;
        _slide = Vec3 {};
        _host.SetSlide(_slide);
        _pinchFrom = Spread();
        _pinchZoom = _host.Zoom();
        return;
    }
    _pressed = true;
    _dragging = false;
    _pressAt = position;
    Vec3 ground;
    if (!_host.Ground(position, ground))
        ground = Vec3 {};
    // The anchor takes in the slide already there, so a drag begun before the last fetch has
    // answered carries on without a jump: ground 5 with slide 2.2 gives 2.8, and moving to ground
    // 6 gives slide 3.2.
    _dragFrom = ground - _slide;
}

void MapGestures::Move(int pointer, Vec2 position)
{
    if (Vec2 *at = Finger(pointer))
        *at = position;
    if (_pinching) {
        const double s = Spread();
        // Fingers almost on one spot would divide by next to nothing.
        if (s > 1 && _pinchFrom > 1) {
            // A larger level is farther out: fingers 100 apart at zoom 2 that open to 200 give 100
            // * 2 / 200 = 1.
            _host.SetZoom(_pinchFrom * _pinchZoom / s);
            _host.Place();
        }
        return;
    }
    if (!_pressed)
        return;
    if (!_dragging) {
        if (std::hypot(position.x - _pressAt.x, position.y - _pressAt.y) < DragStart)
            return;
        _dragging = true;
    }
    Vec3 ground;
    if (!_host.Ground(position, ground))
        return;
    _slide = ground - _dragFrom;
    _host.SetSlide(_slide);
    _host.Place();
}

void MapGestures::Up(int pointer, Vec2 position)
{
    _fingers.erase(std::remove_if(_fingers.begin(), _fingers.end(),
                       [pointer](const auto &f) { return f.first == pointer; }),
        _fingers.end());
    if (_pinching) {
        // The finger left after a pinch has no press, so it neither drags nor taps.
        _pinching = _fingers.size() >= 2;
        return;
    }
    EndDrag(true, position);
}

void MapGestures::Cancel(int pointer)
{
    _fingers.erase(std::remove_if(_fingers.begin(), _fingers.end(),
                       [pointer](const auto &f) { return f.first == pointer; }),
        _fingers.end());
    _pinching = false;
    EndDrag(false, Vec2 {});
}

void MapGestures::EndDrag(bool released, Vec2 position)
{
    if (!_pressed)
        return;
    _pressed = false;
    if (!_host.HasWindow())
        return;
    if (_dragging) {
        _dragging = false;
        const long long rx = RoundHalfEven(_slide.x / Step);
        const long long rz = RoundHalfEven(_slide.z / Step);
        if (rx != 0 || rz != 0) {
            // A slide of 5 is 2.27 steps, so it settles at 4.4 and fetches 2 cells away.
            _slide = Vec3 { double(rx) * Step, 0, double(rz) * Step };
            _host.SetSlide(_slide);
            _host.Fetch(rx, rz);
        } else {
            _slide = Vec3 {};
            _host.SetSlide(_slide);
            _host.Place();
        }
        return;
    }
    if (released)
        _host.Tap(position);
}

void MapGestures::ZoomBy(double factor)
{
    if (!_host.HasWindow())
        return;
    _host.SetZoom(_host.Zoom() * factor);
    _host.Place();
}

void MapGestures::Wheel(double deltaY)
{
    ZoomBy(deltaY < 0 ? WheelOut : WheelIn);
}
