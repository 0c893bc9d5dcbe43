#pragma once

#include "Clock.h"

#include <functional>
#include <memory>

class QWidget;

// A timer scheduled on an element, on the clock service (so a virtual clock drives it in
// tests). It stops for good when the element is gone or, when it falls due, no longer
// attached to a UI root.
class ElementTimer {
public:
    ElementTimer() = default;

    // Runs fn once, ms from now.
    static ElementTimer After(QWidget *element, int ms, std::function<void()> fn);
    // Runs fn first after firstMs (at once, from the event loop, by default), then every
    // periodMs for as long as fn returns true.
    static ElementTimer Every(QWidget *element, int periodMs, std::function<bool()> fn, int firstMs = 0);

    void Stop();
    bool Active() const;

private:
    struct State {
        TimerHandle timer;
        bool stopped = false;
        bool running = false; // inside its callback
    };
    std::shared_ptr<State> _state;
};
