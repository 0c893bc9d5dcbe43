#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <time.h>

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

// CPU time the calling thread has used, in microseconds.
inline qint64 ThreadCpuMicros()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Microseconds the calling thread has spent ready to run but waiting for a CPU (the time
// the machine gave to others), or -1 where the system does not tell.
inline qint64 ThreadQueuedMicros()
{
    FILE *f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f)
        return -1;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(f, "%llu %llu", &running, &waiting);
    std::fclose(f);
    return read == 2 ? qint64(waiting / 1000) : -1;
}

// Watches the event loop while it runs, through a 10 ms timer on the thread that made it.
// A stall is the longest wait between two ticks, beyond the tick itself, less the time the
// thread stood ready while the machine ran others: what the loop's own work and its own
// blocking waits cost, whatever else the machine runs. Where the system does not tell the
// queued time, the thread's CPU time stands for it. It also keeps the most heap in use
// above the start.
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
        _lastCpu = ThreadCpuMicros();
        _lastQueued = ThreadQueuedMicros();
        _timer.start();
    }
    // The longest the loop may stall: the UI answers within it. The sanitizers make every
    // step several times slower, so their builds get three times it.
#ifdef KV_TEST_ASAN
    static constexpr qint64 StallBudgetMs = 300;
#else
    static constexpr qint64 StallBudgetMs = 100;
#endif
    // Milliseconds of the longest stall.
    qint64 WorstStallMs() const
    {
        return _worst.StallUs / 1000;
    }
    // The most heap in use above the start, in bytes.
    qint64 PeakGrowth() const
    {
        return _peakHeap - _startHeap;
    }
    // Whether the loop stayed within the budget.
    bool Answered() const
    {
        return WorstStallMs() < StallBudgetMs;
    }
    // What it saw, for a failure message.
    QString Report() const
    {
        return QStringLiteral("worst stall %1 ms (budget %2 ms: %3 ms busy, %4 ms wall gap, %5 ms queued "
                              "behind others), longest wall gap %6 ms, heap +%7 KB")
            .arg(WorstStallMs())
            .arg(StallBudgetMs)
            .arg(_worst.BusyUs / 1000)
            .arg(_worst.GapUs / 1000)
            .arg(_worst.QueuedUs < 0 ? QStringLiteral("?") : QString::number(_worst.QueuedUs / 1000))
            .arg(_worstGapUs / 1000)
            .arg(PeakGrowth() / 1024);
    }
    void Tick()
    {
        const qint64 cpu = ThreadCpuMicros();
        const qint64 queued = ThreadQueuedMicros();
        Gap gap;
        gap.GapUs = qMax<qint64>(0, _sinceTick.nsecsElapsed() / 1000 - _timer.interval() * 1000);
        gap.BusyUs = cpu - _lastCpu;
        gap.QueuedUs = queued < 0 || _lastQueued < 0 ? -1 : queued - _lastQueued;
        gap.StallUs = gap.QueuedUs < 0 ? gap.BusyUs : qMax<qint64>(0, gap.GapUs - gap.QueuedUs);
        if (gap.StallUs > _worst.StallUs)
            _worst = gap;
        _worstGapUs = qMax(_worstGapUs, gap.GapUs);
        _peakHeap = qMax(_peakHeap, HeapInUse());
        // The watch's own work is not the loop's.
        _sinceTick.restart();
        _lastCpu = ThreadCpuMicros();
        _lastQueued = ThreadQueuedMicros();
    }

private:
    struct Gap {
        qint64 StallUs = 0;
        qint64 BusyUs = 0;
        qint64 GapUs = 0;
        qint64 QueuedUs = 0;
    };
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _startHeap;
    qint64 _peakHeap;
    qint64 _lastCpu = 0;
    qint64 _lastQueued = 0;
    Gap _worst;
    qint64 _worstGapUs = 0;
};
