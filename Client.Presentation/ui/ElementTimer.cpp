#include "ElementTimer.h"

#include "Element.h"

#include <QPointer>
#include <QWidget>

namespace {
// One repeating chain; each pending run holds it, so it lives exactly as long as it runs.
struct Chain : std::enable_shared_from_this<Chain> {
    QPointer<QWidget> element;
    int periodMs = 0;
    std::function<bool()> fn;
    std::shared_ptr<void> state; // the handle's state, shared
    bool *stopped = nullptr;
    bool *running = nullptr;
    TimerHandle *timer = nullptr;

    // The first run after ms; from then on one repeating timer every period.
    void Schedule(int ms)
    {
        auto self = shared_from_this();
        *timer = Time().RunAfter(ms, element, [self] {
            if (!self->Run())
                return;
            // Held by the timer's callback until it stops (stopping lets go of the callback).
            *self->timer = Time().Every(self->periodMs, self->element, [self] {
                if (!self->Run())
                    self->timer->Stop();
            });
        });
    }
    // Whether it goes on.
    bool Run()
    {
        if (*stopped)
            return false;
        // Active while its callback runs, between one timer and the next.
        *running = true;
        const bool goOn = element && Element::Attached(element) && fn();
        *running = false;
        if (!goOn || *stopped) {
            *stopped = true;
            return false;
        }
        return true;
    }
};
} // namespace

ElementTimer ElementTimer::After(QWidget *element, int ms, std::function<void()> fn)
{
    ElementTimer t;
    t._state = std::make_shared<State>();
    if (!element) {
        t._state->stopped = true;
        return t;
    }
    QPointer<QWidget> guard(element);
    auto state = t._state;
    state->timer = Time().RunAfter(ms, element, [guard, state, fn = std::move(fn)] {
        if (state->stopped)
            return;
        state->stopped = true;
        if (guard && Element::Attached(guard))
            fn();
    });
    return t;
}

ElementTimer ElementTimer::Every(QWidget *element, int periodMs, std::function<bool()> fn, int firstMs)
{
    ElementTimer t;
    t._state = std::make_shared<State>();
    if (!element) {
        t._state->stopped = true;
        return t;
    }
    auto chain = std::make_shared<Chain>();
    chain->element = element;
    chain->periodMs = qMax(1, periodMs);
    chain->fn = std::move(fn);
    chain->state = t._state;
    chain->stopped = &t._state->stopped;
    chain->running = &t._state->running;
    chain->timer = &t._state->timer;
    chain->Schedule(firstMs);
    return t;
}

void ElementTimer::Stop()
{
    if (!_state)
        return;
    _state->stopped = true;
    _state->timer.Stop();
}

bool ElementTimer::Active() const
{
    return _state && !_state->stopped && (_state->running || _state->timer.Active());
}
