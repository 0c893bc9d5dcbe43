#pragma once

#include "Clock.h"

#include <map>
#include <utility>

// A clock whose time moves only when the test says so. Installs itself while it lives.
class VirtualClock final : public Clock {
public:
    VirtualClock() { Clock::Install(this); }
    ~VirtualClock() override
    {
        // Timers stopped after the clock is gone must not reach back into it.
        for (auto &[key, state] : _queue)
            state->release = nullptr;
        Clock::Install(nullptr);
    }

    double MonotonicSeconds() const override { return double(_nowMs) / 1000.0; }
    qint64 RealtimeMs() const override { return _epochMs + _nowMs; }

    qint64 NowMs() const { return _nowMs; }
    // Moves time forward, running every timer that falls due, in order.
    void Advance(qint64 ms);
    // Milliseconds until the next pending timer, or -1.
    qint64 NextDueInMs() const;
    int Pending() const { return int(_queue.size()); }
    void SetRealtimeMs(qint64 epochMs) { _epochMs = epochMs - _nowMs; }

protected:
    std::function<void()> Schedule(int ms, const StatePtr &state) override;

private:
    qint64 _nowMs = 0;
    qint64 _epochMs = 1'767'225'600'000; // 2026-01-01
    quint64 _seq = 0;
    std::map<std::pair<qint64, quint64>, StatePtr> _queue;
};
