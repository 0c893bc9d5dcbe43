/*
 * Pairs a server time with the counter reading taken alongside it.
 */
#pragma once

#include <QtGlobal>

#include <functional>

// The server's time, synchronised from replies that carry it.
class ServerClock {
public:
    explicit ServerClock(std::function<double()> monotonicSeconds);

    void Sync(qint64 serverTime);
    qint64 Now() const;
    qint64 SecondsUntil(qint64 serverTime) const;
    bool Synced() const { return _synced; }

private:
    std::function<double()> _monotonicSeconds;
    qint64 _serverTimeAtSync = 0;
    double _monotonicAtSync = 0;
    // Until the first Sync, Now gives only the counter's own whole seconds.
    bool _synced = false;
};
