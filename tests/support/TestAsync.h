#pragma once

#include "VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testasync {

template <class T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
template <> struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template <class T> QCoro::Task<void> Capture(QCoro::Task<T> task, Outcome<T> *out)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

} // namespace testasync

// Drives a task to its end: runs posted work, and moves virtual time to the next timer
// whenever nothing else is left to do. Throws what the task threw; fails after wallMs of
// real time (a hang).
template <class T> T RunToEnd(VirtualClock *time, QCoro::Task<T> &&task, int wallMs)
{
    testasync::Outcome<T> out;
    auto capture = testasync::Capture<T>(std::move(task), &out);
    QElapsedTimer wall;
    wall.start();
    while (!out.done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (out.done)
            break;
        if (wall.elapsed() > wallMs)
            throw std::runtime_error("the task did not finish");
        const qint64 next = time ? time->NextDueInMs() : -1;
        if (next >= 0)
            time->Advance(next);
        else
            QTest::qWait(1); // waits on real I/O (loopback sockets)
    }
    if (out.error)
        std::rethrow_exception(out.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out.value);
}

template <class T> T RunToEnd(VirtualClock &time, QCoro::Task<T> &&task, int wallMs = 10000)
{
    return RunToEnd<T>(&time, std::move(task), wallMs);
}

// Drives a task that waits on real I/O, without moving virtual time.
template <class T> T RunReal(QCoro::Task<T> &&task, int wallMs = 10000)
{
    return RunToEnd<T>(static_cast<VirtualClock *>(nullptr), std::move(task), wallMs);
}

// Lets posted work run without moving virtual time.
inline void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// Lets posted work run, moves virtual time on by ms in steps of at most 50 ms (posted work
// running after each), then lets what fell due run.
inline void SettleOver(VirtualClock &time, qint64 ms)
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    for (qint64 done = 0; done < ms; done += 50) {
        time.Advance(std::min<qint64>(50, ms - done));
        QCoreApplication::processEvents();
    }
    time.Advance(0);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// Waits on real I/O, two seconds at the most, until done holds; with a clock, what falls due now
// on it runs in each round too.
template <class F> bool WaitReal(F done, VirtualClock *time = nullptr)
{
    return done()
        || QTest::qWaitFor(
            [&] {
                if (time)
                    time->Advance(0);
                return done();
            },
            2000);
}
