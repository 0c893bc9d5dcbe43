#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

class IScreenHost;

// The market panels ("market", "market-offers", "market-own", "market-npc", "market-routes")
// and the treasury ("treasury", "treasury-artefact").
class MarketScreen {
public:
    explicit MarketScreen(IScreenHost *host);

    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);
    // One-shot: the next send form is prefilled with these coordinates.
    void SendTo(qint64 x, qint64 y);
    // One-shot: the next NPC exchange panel is prefilled with these amounts.
    void Want(QList<qint64> amounts);

private:
    IScreenHost *_host;
    std::optional<std::pair<qint64, qint64>> _sendTo;
    std::optional<QList<qint64>> _want;
};
