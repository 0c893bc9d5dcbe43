#include "village/ExpansionScreen.h"

#include "village/IScreenHost.h"

ExpansionScreen::ExpansionScreen(IScreenHost *host)
    : _host(host)
{
}

QCoro::Task<void> ExpansionScreen::LoadAsync(QString, qint64)
{
    co_return;
}
