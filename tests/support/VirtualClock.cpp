/*
 * Keeps pending timers in a map sorted by due time and then by order of scheduling, so timers due
 * together fire in the order they were set.
 */
#include "VirtualClock.h"

#include <QCoreApplication>

std::function<void()> VirtualClock::Schedule(int ms, const StatePtr &state)
{
    const auto key = std::make_pair(_nowMs + ms, _seq++);
    _queue.emplace(key, state);
    return [this, key] { _queue.erase(key); };
}

void VirtualClock::Advance(qint64 ms)
{
    const qint64 target = _nowMs + qMax<qint64>(0, ms);
    for (;;) {
        // Let posted work (resumed coroutines, queued calls) run at the present time first.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        auto it = _queue.begin();
        if (it == _queue.end() || it->first.first > target)
            break;
        // The clock stands at the timer's due time while it fires, so a follow-up timer counts
        // from there and still runs in this call if due by target.
        _nowMs = qMax(_nowMs, it->first.first);
        StatePtr state = it->second;
        _queue.erase(it);
        // The entry is already erased, so its cancel callback is dropped before firing.
        state->release = nullptr;
        Fire(state);
    }
    _nowMs = target;
    QCoreApplication::processEvents();
}

qint64 VirtualClock::NextDueInMs() const
{
    if (_queue.empty())
        return -1;
    return qMax<qint64>(0, _queue.begin()->first.first - _nowMs);
}
