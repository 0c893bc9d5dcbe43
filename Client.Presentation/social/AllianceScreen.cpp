#include "social/AllianceScreen.h"

#include "village/IScreenHost.h"
#include "village/VillageTables.h"

AllianceScreen::AllianceScreen(IScreenHost *host)
    : _host(host)
{
}

void AllianceScreen::Open(std::optional<qint64> allianceId)
{
    _alliance = allianceId;
    _host->OpenWork(QStringLiteral("alliance"), 0, QStringLiteral("التحالف"));
}

bool AllianceScreen::Back()
{
    const QString panel = _host->WorkPanel();
    if (!VillageTables::IsAllianceView(panel))
        return false;
    if (panel == QLatin1String("alliance"))
        _host->CloseWork();
    else
        _host->OpenWork(QStringLiteral("alliance"), 0, QStringLiteral("التحالف"));
    return true;
}

QCoro::Task<void> AllianceScreen::LoadAsync(QString, qint64)
{
    co_return;
}
