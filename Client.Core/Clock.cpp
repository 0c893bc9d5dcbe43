/*
 * Runs callbacks after a delay and builds an awaitable delay on top of them. Start fills a shared
 * State and hands it to the backend's Schedule; when the time comes the backend calls Fire, which
 * checks that the timer still counts, settles its next state and then runs the callback. Stopping
 * a handle or losing the context ends in Drop. DelayAsync uses the same timers and lets a stop
 * token compete with them.
 */
#include "Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <optional>

void TimerHandle::Drop(State &state)
{
    // Set first: releasing the callback below may destroy objects that call Stop on this same
    // timer, and that nested call then returns at once.
    state.stopped = true;
    QObject::disconnect(state.contextGone);
    if (auto release = std::move(state.release))
        release();
    state.fn = nullptr;
}

void TimerHandle::Stop()
{
    if (!_state || _state->stopped)
        return;
    Drop(*_state);
}

bool TimerHandle::Active() const
{
    // A QPointer is null both for a context that died and for one never given; hadContext tells
    // them apart. A one-shot timer already reads as inactive inside its own callback.
    return _state && !_state->stopped && (!_state->hadContext || _state->context);
}

TimerHandle Clock::RunAfter(int ms, QObject *context, std::function<void()> fn)
{
    return Start(ms, false, context, std::move(fn));
}

TimerHandle Clock::Every(int ms, QObject *context, std::function<void()> fn)
{
    return Start(ms, true, context, std::move(fn));
}

TimerHandle Clock::Start(int ms, bool repeat, QObject *context, std::function<void()> fn)
{
    auto state = std::make_shared<TimerHandle::State>();
    state->repeat = repeat;
    // A negative delay counts as 0, so -5 is due at once.
    state->intervalMs = qMax(0, ms);
    state->context = context;
    state->hadContext = context != nullptr;
    state->fn = std::move(fn);
    // Schedule reads repeat and context from the state, so both must be set before this call.
    state->release = Schedule(state->intervalMs, state);
    if (context) {
        // The callback may hold what holds this timer: it goes with the context, not when
        // the timer would have been due.
        const std::weak_ptr<TimerHandle::State> weak = state;
        state->contextGone = QObject::connect(context, &QObject::destroyed, [weak] {
            if (const auto s = weak.lock())
                TimerHandle::Drop(*s);
        });
    }
    // Discarding the handle does not stop the timer, since TimerHandle has no destructor that does
    // so.
    return TimerHandle(state);
}

void Clock::Fire(const StatePtr &state)
{
    if (state->stopped)
        return;
    if (state->hadContext && !state->context) {
        state->release = nullptr;
        TimerHandle::Drop(*state);
        return;
    }
    if (state->repeat) {
        // Rescheduled before the callback runs, so that a Stop inside the callback finds the new
        // release and cancels the next round.
        if (!state->backendRepeats)
            state->release = Schedule(state->intervalMs, state);
    } else {
        state->stopped = true;
        // Dropped without being called: this firing has used up what it would cancel.
        state->release = nullptr;
        QObject::disconnect(state->contextGone);
    }
    // Copy: the callback may stop its own timer.
    auto fn = state->fn;
    // What the callback captured now lives just as long as the local copy.
    if (!state->repeat)
        state->fn = nullptr;
    if (fn)
        fn();
}

namespace {

struct DelayState {
    std::coroutine_handle<> h;
    TimerHandle timer;
    bool done = false;
    bool cancelled = false;
};

struct DelayAwaiter {
    Clock &clock;
    int ms;
    std::stop_token ct;
    std::shared_ptr<DelayState> st = std::make_shared<DelayState>();
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;

    bool await_ready() const { return ct.stop_requested(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        st->h = h;
        std::weak_ptr<DelayState> weak = st;
        // The callback holds the state weakly, because the state owns the timer and a strong
        // reference would close a cycle.
        st->timer = clock.RunAfter(ms, nullptr, [weak] {
            auto s = weak.lock();
            if (!s || s->done)
                return;
            s->done = true;
            s->h.resume();
        });
        if (ct.stop_possible()) {
            // A stop may be requested inside any call: resume from the event loop instead.
            onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
                ct, std::function<void()>([weak] {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [weak] {
                            auto s = weak.lock();
                            // Whichever comes first, timer or stop, sets done. If a stop is
                            // requested at 99 ms of a 100 ms delay but this queued call runs after
                            // the timer, the delay ends normally.
                            if (!s || s->done)
                                return;
                            s->done = true;
                            s->cancelled = true;
                            s->timer.Stop();
                            s->h.resume();
                        },
                        Qt::QueuedConnection);
                }));
        }
    }
    // True when cancelled. Never throws: g++ 12 destroys an awaiter twice when its
    // await_resume throws.
    bool await_resume() { return st->cancelled || (!st->done && ct.stop_requested()); }
};

// Not owned: whoever installs a clock keeps it alive while it is in use.
Clock *g_installed = nullptr;

} // namespace

QCoro::Task<void> Clock::DelayAsync(int ms, std::stop_token ct)
{
    ThrowIfCancelled(ct);
    const bool cancelled = co_await DelayAwaiter { *this, ms, ct, std::make_shared<DelayState>(), nullptr };
    if (cancelled)
        throw OperationCancelled();
}

Clock &Clock::Current()
{
    // Built on the first call, which is where its monotonic seconds start from.
    static RealClock real;
    return g_installed ? *g_installed : real;
}

void Clock::Install(Clock *clock)
{
    g_installed = clock;
}

RealClock::RealClock()
    : _startNs(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                   .count())
{
}

double RealClock::MonotonicSeconds() const
{
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // Subtracting as integers first keeps the nanoseconds exact; a difference of 1500000000 gives
    // 1.5.
    return double(now - _startNs) / 1e9;
}

qint64 RealClock::RealtimeMs() const
{
    // This can jump when the device's clock is set, so durations belong to MonotonicSeconds.
    return QDateTime::currentMSecsSinceEpoch();
}

std::function<void()> RealClock::Schedule(int ms, const StatePtr &state)
{
    // As a child of the context, the timer is deleted along with it.
    auto *timer = new QTimer(state->context ? state->context.data() : QCoreApplication::instance());
    // A repeating timer is one QTimer for its whole life.
    const bool repeat = state->repeat;
    // Tells Fire not to call Schedule again for this state.
    state->backendRepeats = repeat;
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guard(timer);
    // The timer keeps its state alive until it fires (once) or is stopped.
    QObject::connect(timer, &QTimer::timeout, timer, [this, state, guard, repeat] {
        if (guard && !repeat)
            guard->deleteLater();
        Fire(state);
    });
    timer->start(ms);
    return [guard] {
        if (guard) {
            // The deletion waits for the event loop, so the timer is stopped now to keep it from
            // firing before then.
            guard->stop();
            guard->deleteLater();
        }
    };
}
