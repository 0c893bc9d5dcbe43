#include "social/BroadcastLayer.h"

#include "village/IScreenHost.h"

BroadcastLayer::BroadcastLayer(IScreenHost *host)
    : _host(host)
{
}

void BroadcastLayer::Make() { }

QCoro::Task<void> BroadcastLayer::RefreshAsync()
{
    co_return;
}

QCoro::Task<void> BroadcastLayer::PollNoticesAsync()
{
    co_return;
}

QCoro::Task<void> BroadcastLayer::LoadAsync(QString, qint64)
{
    co_return;
}
