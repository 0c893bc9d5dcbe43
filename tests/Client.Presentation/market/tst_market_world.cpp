/*
 * Walks one trade through the market screen, from opening the building to the sent trip. World
 * signs in first and then registers the screen under its panel names, so that OpenMarket can route
 * to it. The test hands over a target, previews, confirms, and then checks the toast, the single
 * village read and the second market read.
 */
#include "ScreenRig.h"
#include "TestAsync.h"
#include "market/MarketScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/TextField.h"

#include <QLabel>
#include <QtTest>

// The market screen over HTTP against the sample world on loopback.
class MarketWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        // The rig base is constructed before this member and destroyed after it, so host outlives
        // the screen that points to it.
        MarketScreen market { &host };
        World()
        {
            SignInDemo(QStringLiteral("t-market"));
            host.Serve(market,
                { "market", "market-offers", "market-own", "market-npc", "market-routes", "treasury",
                    "treasury-artefact" });
        }
    };

private slots:
    void building_card_preview_send_and_village_read()
    {
        World w;
        const auto card = RunReal(w.api.FieldAsync(1001, 23, {}));
        QVERIFY(card.Ok());
        QCOMPARE(card.Value()->Panel, QStringLiteral("market"));
        const auto treasury = RunReal(w.api.FieldAsync(1001, 33, {}));
        QCOMPARE(treasury.Value()->Panel, QStringLiteral("treasury"));

        // The target is handed over before the panel opens; the preview body must carry its x of
        // 14 although nothing is typed into a coordinate field.
        w.host.Handed().SetMarketTo({ 14, -5 });
        w.host.OpenMarket(QStringLiteral("market"), 23);
        QVERIFY(w.WaitFor(QStringLiteral("market-send")));
        QVERIFY(w.W(QStringLiteral("trip-402")));
        qobject_cast<TextField *>(w.W(QStringLiteral("market-r1")))->SetValue(QStringLiteral("300"));
        qobject_cast<QAbstractButton *>(w.W(QStringLiteral("market-preview")))->click();
        QVERIFY(w.WaitFor(QStringLiteral("market-plan")));
        QCOMPARE(
            w.LastBody(QStringLiteral("villages/1001/buildings/23/market/send/preview"))["x"].toInt(), 14);
        qobject_cast<QAbstractButton *>(w.W(QStringLiteral("market-go")))->click();
        w.Until([&] { return w.host.Calls.contains(QStringLiteral("ReadVillageAsync")); });
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("انطلق التجار."));
        QCOMPARE(w.host.Calls.count(QStringLiteral("ReadVillageAsync")), 1);
        QCOMPARE(
            w.LastBody(QStringLiteral("villages/1001/buildings/23/market/send"))["targetId"].toInt(), 1002);
        // The next read shows the new trip.
        QVERIFY(w.WaitFor(QStringLiteral("market-send")));
        // Opening the panel made the first read, so a count of two proves that the send caused
        // another.
        QVERIFY(
            w.Until([&] { return w.Received(QStringLiteral("villages/1001/buildings/23/market")) >= 2; }));
        QVERIFY(w.WaitFor(QStringLiteral("trip-501")));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(MarketWorldTest)
#include "tst_market_world.moc"
