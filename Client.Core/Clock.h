#pragma once

#include "Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

class Clock;

// A scheduled callback; stopping it (or losing its context object) means it never runs again.
class TimerHandle {
public:
    TimerHandle() = default;
    void Stop();
    bool Active() const;

private:
    friend class Clock;
    struct State {
        bool stopped = false;
        bool repeat = false;
        bool backendRepeats = false; // the backend fires it again itself (one timer for its life)
        int intervalMs = 0;
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> fn;
        std::function<void()> release; // undoes the backend's bookkeeping
        QMetaObject::Connection contextGone;
    };
    // Ends the timer for good and lets go of its callback and everything it holds.
    static void Drop(State &state);
    explicit TimerHandle(std::shared_ptr<State> s)
        : _state(std::move(s))
    {
    }
    std::shared_ptr<State> _state;
};

// The one clock and timer service: monotonic now, device realtime, run after N ms.
// Tests install a virtual clock and move time forward instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds from a monotonic source (the application's start for the real clock).
    virtual double MonotonicSeconds() const = 0;
    // The device's realtime clock in Unix milliseconds.
    virtual qint64 RealtimeMs() const = 0;

    // Runs fn on the main thread after ms (repeatedly when repeat is set), as long as
    // the handle is not stopped and the context object (when given) still lives.
    TimerHandle RunAfter(int ms, QObject *context, std::function<void()> fn);
    TimerHandle Every(int ms, QObject *context, std::function<void()> fn);

    // Waits ms; ends with OperationCancelled when ct is cancelled first.
    QCoro::Task<void> DelayAsync(int ms, std::stop_token ct);

    // The process-wide clock (a real one unless a test installed another).
    static Clock &Current();
    static void Install(Clock *clock); // nullptr restores the real clock

protected:
    using StatePtr = std::shared_ptr<TimerHandle::State>;
    // Backend: arrange for Fire(state) after ms; return a function that cancels it. A backend
    // that fires a repeating state every ms by itself sets state->backendRepeats.
    virtual std::function<void()> Schedule(int ms, const StatePtr &state) = 0;
    // Runs the callback of a due timer and reschedules a repeating one.
    void Fire(const StatePtr &state);

private:
    TimerHandle Start(int ms, bool repeat, QObject *context, std::function<void()> fn);
};

// Real time from Qt's timers and a steady clock.
class RealClock final : public Clock {
public:
    RealClock();
    double MonotonicSeconds() const override;
    qint64 RealtimeMs() const override;

protected:
    std::function<void()> Schedule(int ms, const StatePtr &state) override;

private:
    qint64 _startNs;
};

inline Clock &Time()
{
    return Clock::Current();
}
