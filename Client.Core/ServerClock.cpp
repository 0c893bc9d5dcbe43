/*
 * Carries the last synced server time forward by the seconds the supplied counter has advanced
 * since.
 */
#include "ServerClock.h"

#include <cmath>
#include <stdexcept>

ServerClock::ServerClock(std::function<double()> monotonicSeconds)
    : _monotonicSeconds(std::move(monotonicSeconds))
{
    if (!_monotonicSeconds)
        throw std::invalid_argument("monotonicSeconds");
}

void ServerClock::Sync(qint64 serverTime)
{
    _serverTimeAtSync = serverTime;
    _monotonicAtSync = _monotonicSeconds();
    _synced = true;
}

qint64 ServerClock::Now() const
{
    // Only whole seconds count: 2.9 seconds after a sync at 100 this gives 102.
    return _serverTimeAtSync + qint64(std::floor(_monotonicSeconds() - _monotonicAtSync));
}

qint64 ServerClock::SecondsUntil(qint64 serverTime) const
{
    return qMax<qint64>(0, serverTime - Now());
}
