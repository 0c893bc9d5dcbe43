#include "world/WarScreen.h"

#include "village/IScreenHost.h"

WarScreen::WarScreen(IScreenHost *host)
    : _host(host)
{
}

QCoro::Task<void> WarScreen::LoadAsync(QString, qint64)
{
    co_return;
}
