#include "market/MarketScreen.h"

#include "village/IScreenHost.h"

MarketScreen::MarketScreen(IScreenHost *host)
    : _host(host)
{
}

QCoro::Task<void> MarketScreen::LoadAsync(QString, qint64)
{
    co_return;
}

void MarketScreen::SendTo(qint64 x, qint64 y)
{
    _sendTo = std::make_pair(x, y);
}

void MarketScreen::Want(QList<qint64> amounts)
{
    _want = std::move(amounts);
}
