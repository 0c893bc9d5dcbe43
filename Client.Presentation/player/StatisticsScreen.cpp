#include "player/StatisticsScreen.h"

#include "village/IScreenHost.h"

StatisticsScreen::StatisticsScreen(IScreenHost *host)
    : _host(host)
{
}

void StatisticsScreen::Open(qint32 tab, qint64 page)
{
    _tab = tab;
    _page = page;
    _host->OpenWork(QStringLiteral("statistics"), 0, QStringLiteral("الإحصائيات"));
}

void StatisticsScreen::ResetTribe()
{
    _tribe = 0;
}

QCoro::Task<void> StatisticsScreen::LoadAsync(QString, qint64)
{
    co_return;
}
