// The gold store over HTTP against the sample world on loopback.
#include "ScreenRig.h"
#include "TestAsync.h"
#include "market/StoreScreen.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/TextField.h"

#include <QLabel>
#include <QtTest>

// Each test builds its own World on the stack, so the screen, its host and the recorded calls
// start fresh.
class StoreWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        // The screen keeps the address of the inherited host, which is complete before this member
        // is built and outlives it.
        StoreScreen store { &host };
        World() { SignInDemo(QStringLiteral("t-store")); }
        // The village overview's gold as the sample world answers it now.
        qint64 OverviewGold()
        {
            // A failed or empty reply becomes -1, so a comparison with a real balance fails
            // instead of a null value being read.
            const auto v = RunReal(api.VillageAsync(1001, {}));
            return v.Ok() && v.Value() ? v.Value()->Gold : -1;
        }
    };

private slots:
    void the_store_opens_with_the_accounts_balance()
    {
        World w;
        w.store.Open(QStringLiteral("balance"));
        // Nothing has waited for the server yet, so the label still holds its placeholder.
        QCOMPARE(w.Text(QStringLiteral("store-gold")), QStringLiteral("…"));
        QVERIFY(w.WaitFor(QStringLiteral("plus-club")));
        QCOMPARE(w.Text(QStringLiteral("store-gold")), QStringLiteral("75"));
        QCOMPARE(w.OverviewGold(), 75);
        // Every tab is filled from the one reply.
        for (const auto &tab : StoreScreen::StoreTabs) {
            w.Press(QStringLiteral("plus-tab-") + tab.Key);
            QVERIFY(w.W(QStringLiteral("store-list"))->findChildren<QLabel *>().size() > 1);
        }
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void a_coupon_then_the_gold_club_and_the_balance_follows()
    {
        World w;
        w.store.Open(QStringLiteral("coupon"));
        QVERIFY(w.WaitFor(QStringLiteral("coupon-form")));
        // Short of gold for the club: the store sends the player to the coupon tab.
        w.Press(QStringLiteral("plus-tab-balance"));
        // At 75 gold this purchase is refused. The coupon then adds 100 to make 175, and the same
        // button leaves 75, so the price is 100.
        w.Press(QStringLiteral("plus-buy-9"));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("الذهب لا يكفي — اشحن رصيدك أوّلًا."));
        QVERIFY(w.W(QStringLiteral("coupon-form")));

        qobject_cast<TextField *>(w.W(QStringLiteral("coupon-code")))->SetValue(QStringLiteral("DEMO100"));
        w.Press(QStringLiteral("coupon-send"));
        QVERIFY(w.Until([&] { return w.Text(QStringLiteral("store-gold")) == QLatin1String("175"); }));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("أُضيف 100 ذهب إلى حسابك."));
        // The count covers the whole test: opening the store and the refused purchase added no
        // village read, the coupon added one.
        QCOMPARE(w.host.Calls.count(QStringLiteral("ReadVillageAsync")), 1);
        QCOMPARE(w.OverviewGold(), 175);

        w.Press(QStringLiteral("plus-tab-balance"));
        w.Press(QStringLiteral("plus-buy-9"));
        QVERIFY(w.WaitFor(QStringLiteral("store-ask")));
        w.Press(QStringLiteral("store-ask-yes"));
        // The second village read marks the purchase as finished, so the checks below need no
        // waits of their own.
        QVERIFY(w.Until([&] { return w.host.Calls.count(QStringLiteral("ReadVillageAsync")) == 2; }));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("فُعِّل نادي الذهب."));
        QCOMPARE(w.Text(QStringLiteral("store-gold")), QStringLiteral("75"));
        QVERIFY(w.W(QStringLiteral("plus-club")));
        // Once the club is active its buy button is gone, although the club's own element stays.
        QCOMPARE(w.W(QStringLiteral("plus-buy-9")), nullptr);
        QCOMPARE(w.W(QStringLiteral("store-ask")), nullptr);
        QCOMPARE(w.OverviewGold(), 75);
        // The whole body is compared, so an extra or missing field fails too.
        QCOMPARE(w.LastBody(QStringLiteral("plus/buy")),
            QJsonObject({ { "villageId", 1001 }, { "action", 9 }, { "gold", 0 } }));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(StoreWorldTest)
#include "tst_store_world.moc"
