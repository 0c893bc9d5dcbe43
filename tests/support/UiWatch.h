#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV_TEST_ASAN 1
#endif
#ifdef KV_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

// Bytes the process has allocated and not freed.
inline qint64 HeapInUse()
{
#ifdef KV_TEST_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

// Watches the event loop while it runs: the longest gap between the ticks of a 10 ms
// timer (how long the UI could not answer) and the most heap in use above the start.
class UiWatch {
public:
    UiWatch()
        : _startHeap(HeapInUse())
        , _peakHeap(_startHeap)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(10);
        QObject::connect(&_timer, &QTimer::timeout, [this] { Tick(); });
        _sinceTick.start();
        _timer.start();
    }
    // The longest a test lets the loop stall. The client's own steps stay well under 100 ms
    // (a slice of a flood per turn); the budget leaves room for a shared machine's scheduler,
    // and the sanitizers slow every step several times over. The faults it catches stall for
    // seconds.
#ifdef KV_TEST_ASAN
    static constexpr qint64 GapBudgetMs = 1000;
#else
    static constexpr qint64 GapBudgetMs = 250;
#endif
    // Milliseconds of the longest wait between two turns of the loop, beyond the tick itself.
    qint64 WorstGapMs() const
    {
        return _worstGapMs;
    }
    // The most heap in use above the start, in bytes.
    qint64 PeakGrowth() const
    {
        return _peakHeap - _startHeap;
    }
    void Tick()
    {
        _worstGapMs = qMax(_worstGapMs, _sinceTick.restart() - _timer.interval());
        _peakHeap = qMax(_peakHeap, HeapInUse());
    }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _startHeap;
    qint64 _peakHeap;
    qint64 _worstGapMs = 0;
};
