#pragma once

#include "VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <stdexcept>

// Drives a task to its end: runs posted work, and moves virtual time to the next timer
// whenever nothing else is left to do. Fails after wallMs of real time (a hang).
template <class T>
T RunToEnd(VirtualClock &time, QCoro::Task<T> &&task, int wallMs = 10000)
{
    QElapsedTimer wall;
    wall.start();
    while (!task.isReady()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (task.isReady())
            break;
        if (wall.elapsed() > wallMs)
            throw std::runtime_error("the task did not finish");
        const qint64 next = time.NextDueInMs();
        if (next >= 0)
            time.Advance(next);
        else
            QTest::qWait(1); // waits on real I/O (loopback sockets)
    }
    return QCoro::waitFor(std::move(task));
}

// Lets posted work run without moving virtual time.
inline void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}
