/*
 * Sets the stage for market tests: a fixture owns the screen, registers it with the test host
 * under its panel keys, and opens a panel by asking the host and then pumping. The JSON helpers
 * build a complete market reply that a test changes key by key. A reply has to be scripted before
 * Open, because opening a panel is what makes the screen read.
 */
#pragma once

#include "RunRecorder.h"
#include "ScreenRig.h"
#include "TestAsync.h"
#include "market/MarketScreen.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"
#include "village/VillageScreen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QtTest>

// The market screen on the test host, over the real client and a scripted transport that
// answers by method and path ("GET villages/1001/buildings/23/market").
struct MarketFix : ScreenRig {
    static constexpr qint64 Village = 1001;
    static constexpr qint64 Slot = 23;
    static inline const QString Base = QStringLiteral("villages/1001/buildings/23/");

    // Owned, so a test can delete the screen while its work runs.
    std::unique_ptr<MarketScreen> owned = std::make_unique<MarketScreen>(&host);
    // Bound once, when the fixture is built, so it dangles after a test resets owned.
    MarketScreen &market = *owned;

    MarketFix()
    {
        host.Serve(owned,
            { "market", "market-offers", "market-own", "market-npc", "market-routes", "treasury",
                "treasury-artefact" });
    }

    void Open(const QString &panel, qint64 slot = Slot)
    {
        host.OpenMarket(panel, slot);
        Pump();
    }
    QStringList Maps() const { return host.Calls.filter(QRegularExpression(QStringLiteral("^OpenMap "))); }
};

inline QJsonArray Four(qint64 a, qint64 b, qint64 c, qint64 d)
{
    return QJsonArray { a, b, c, d };
}

inline QJsonObject MarketJson(const QJsonObject &over = {})
{
    QJsonArray resources;
    // Amounts run 1000, 2000, 3000, 4000, which makes the total 10,000.
    for (int i = 0; i < 4; ++i)
        resources.append(QJsonObject { { "id", i + 1 }, { "amount", 1000 * (i + 1) }, { "max", 8000 } });
    QJsonObject o { { "slot", 23 }, { "level", 3 }, { "merchants", 10 }, { "free", 7 }, { "capacity", 1250 },
        { "goldClub", false }, { "plusActive", false }, { "gold", 12345 }, { "npcCost", 3 },
        { "resources", resources }, { "coming", QJsonArray {} }, { "going", QJsonArray {} },
        { "offers", QJsonArray {} } };
    // insert replaces a key already present, so passing free = 0 turns the 7 into 0 and leaves the
    // rest; arrays are swapped whole, not merged.
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
