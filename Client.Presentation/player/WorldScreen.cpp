#include "player/WorldScreen.h"

#include "village/IScreenHost.h"

WorldScreen::WorldScreen(IScreenHost *host)
    : _host(host)
{
}

void WorldScreen::OpenOverview(qint32 tab)
{
    _tab = tab;
    _host->OpenWork(QStringLiteral("overview"), 0, QStringLiteral("نظرة على القرى"));
}

QCoro::Task<void> WorldScreen::LoadAsync(QString, qint64)
{
    co_return;
}
