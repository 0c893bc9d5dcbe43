#include "player/ProfileScreen.h"

#include "village/IScreenHost.h"
#include "village/VillageTables.h"

ProfileScreen::ProfileScreen(IScreenHost *host)
    : _host(host)
{
}

void ProfileScreen::Open(qint64 uid)
{
    _uid = uid;
    _host->ShowDrawer(QString());
    _host->OpenWork(QStringLiteral("profile"), 0, QStringLiteral("بطاقة العضوية"));
}

bool ProfileScreen::Back()
{
    const QString panel = _host->WorkPanel();
    if (!VillageTables::IsProfileView(panel))
        return false;
    if (panel == QLatin1String("profile"))
        _host->CloseWork();
    else
        Open(0);
    return true;
}

QCoro::Task<void> ProfileScreen::LoadAsync(QString, qint64)
{
    co_return;
}
