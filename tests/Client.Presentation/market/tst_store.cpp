// The gold store overlay: opening, loading, late replies, countdowns, prices and the order
// routines, on the test host over the real client.
#include "StoreFixture.h"

#include "Screenshot.h"
#include "VillageRecords.h"
#include "host/VillageTables.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Style.h"

#include <QGraphicsOpacityEffect>

namespace {
// The toast expected when a price is above the gold held; the price test pairs it with a jump to
// the coupon tab.
const QString Short = QStringLiteral("الذهب لا يكفي — اشحن رصيدك أوّلًا.");
}

// Each test builds its own StoreFix, so replies, toasts and request counts start afresh. Time
// moves only through time.Advance, Pump lets the pending work run, and HoldNext keeps the reply to
// a coming request back until Set gives it.
class StoreTest : public QObject {
    Q_OBJECT

private slots:
    // ---- opening ----

    void opens_on_a_tab_over_the_village()
    {
        StoreFix f;
        // A work panel is opened first so that WorkPanel() being empty below proves that the store
        // closed it.
        f.host.OpenWork(QStringLiteral("market"), 23, QStringLiteral("السوق"));
        f.Open(QStringLiteral("protection"));
        QVERIFY(f.store.IsShown());
        QWidget *screen = f.W(QStringLiteral("store-screen"));
        QVERIFY(screen);
        QCOMPARE(Element::ParentOf(screen), f.W(QStringLiteral("village")));
        QCOMPARE(f.host.WorkPanel(), QString());
        QCOMPARE(f.SelectedTab(), QStringLiteral("protection"));
        QVERIFY(f.W(QStringLiteral("protection-card")));
        QCOMPARE(f.Count(StoreFix::Read), 1);
        // The toast stays over the store.
        QWidget *village = f.W(QStringLiteral("village"));
        QWidget *toast = f.W(QStringLiteral("toast"));
        // Qt paints sibling widgets in child order, the later ones on top, so a higher index means
        // the toast is drawn above the store.
        const auto order = village->children();
        QVERIFY(order.indexOf(toast) > order.indexOf(screen));
        // The rail reads from the right in its order, the selected entry in gold.
        QStringList keys;
        for (const auto &tab : StoreScreen::StoreTabs)
            keys << tab.Key;
        // The list is written out in full: a tab added to StoreTabs, or moved in it, has to be
        // changed here too.
        QCOMPARE(keys,
            QStringList(
                { "balance", "production", "resources", "protection", "transfer", "coupon", "invite" }));
        QCOMPARE(
            f.Texts(f.W(QStringLiteral("plus-tab-transfer"))), QStringList { QStringLiteral("تحويل الذهب") });
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void the_panel_pops_in_and_keeps_its_insets()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        QWidget *panel = f.W(QStringLiteral("store-panel"));
        QVERIFY(panel);
        // The pop-in has run: full size and opacity.
        f.time.Advance(20);
        f.Pump();
        QCOMPARE(panel->property("scale").toDouble(), 1.0);
        // The fade must be taken off and not merely end at full opacity, so the test wants no
        // effect at all on the panel.
        QCOMPARE(panel->graphicsEffect(), nullptr);
        const QSize sizes[] = { QSize(1080, 1920), QSize(700, 1000) };
        for (const QSize size : sizes) {
            // The panel is already open when the root is resized, so its insets have to be worked
            // out again for each size and not just once at opening.
            f.host.RootBox()->resize(size);
            f.Pump();
            QWidget *screen = f.W(QStringLiteral("store-screen"));
            // The insets are 3% of the width and 4% of the height. On a screen of 1080 by 1920
            // that is 32.4 and 76.8, rounded to 32 and 77; on 700 by 1000 it is 21 and 40.
            QCOMPARE(panel->x(), qRound(screen->width() * 0.03));
            QCOMPARE(panel->y(), qRound(screen->height() * 0.04));
            // QRect::right() is x + width - 1, so the extra 1 gives the true gap on the far side.
            // One pixel of difference is allowed for rounding.
            QVERIFY(qAbs(screen->width() - panel->geometry().right() - 1 - panel->x()) <= 1);
            QVERIFY(qAbs(screen->height() - panel->geometry().bottom() - 1 - panel->y()) <= 1);
        }
    }

    void plus_reopens_on_the_tab_shown_last()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-tab-transfer"));
        QCOMPARE(f.SelectedTab(), QStringLiteral("transfer"));
        QVERIFY(f.W(QStringLiteral("transfer-form")));
        f.Press(QStringLiteral("store-close"));
        QVERIFY(!f.store.IsShown());
        QCOMPARE(f.W(QStringLiteral("store-screen")), nullptr);
        // The work panel named plus is routed to the store: the tab comes from the last opening,
        // and the work sheet itself stays hidden.
        f.host.OpenWork(QStringLiteral("plus"), 0, QString());
        f.Pump();
        QCOMPARE(f.SelectedTab(), QStringLiteral("transfer"));
        QVERIFY(f.W(QStringLiteral("transfer-form")));
        QCOMPARE(f.W<QWidget>(QStringLiteral("work-sheet"))->isVisible(), false);
        // One read for each of the two openings; changing the tab reads nothing.
        QCOMPARE(f.Count(StoreFix::Read), 2);
    }

    void an_unknown_tab_draws_the_offers()
    {
        StoreFix f;
        f.Open(QStringLiteral("nowhere"));
        // A key that matches no tab falls back to the offers, while no rail entry is marked as
        // selected.
        QVERIFY(f.W(QStringLiteral("plus-club")));
        QCOMPARE(f.SelectedTab(), QString());
    }

    void the_shade_and_a_sheet_screen_close_the_store()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        QWidget *shade = f.W(QStringLiteral("store-shade"));
        // A press inside the panel is not a press on the shade.
        StoreFix::TapAt(f.W(QStringLiteral("store-panel")), QPoint(300, 300));
        QVERIFY(f.store.IsShown());
        // The point lies in the margin that the insets leave around the panel, so the press
        // reaches the shade itself.
        StoreFix::TapAt(shade, QPoint(5, 5));
        f.Pump();
        QVERIFY(!f.store.IsShown());
        QCOMPARE(f.W(QStringLiteral("store-screen")), nullptr);

        f.Open(QStringLiteral("balance"));
        QVERIFY(f.store.IsShown());
        // A sheet screen takes the place of the store, so opening one must remove the overlay
        // without any press on the shade.
        f.host.OpenSheetScreen(QStringLiteral("hero"), QStringLiteral("البطل"), QString());
        f.Pump();
        QVERIFY(!f.store.IsShown());
        QCOMPARE(f.W(QStringLiteral("store-screen")), nullptr);
    }

    void forget_then_show_leaves_the_old_tree_alone()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        // A QPointer turns null when its widget is deleted, so the checks on old below fail if
        // Forget or the later Close destroys the first tree.
        QPointer<QWidget> old = f.W(QStringLiteral("store-screen"));
        f.store.Forget();
        QVERIFY(!f.store.IsShown());
        // The gold changes from 250 to 999 so that the two trees can be told apart: the forgotten
        // one must not be drawn again from the new reply.
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "gold", 999 } }));
        f.store.Show();
        f.Pump();
        QVERIFY(old);
        QVERIFY(Element::Attached(old));
        QCOMPARE(Element::Q<QLabel>(old, QStringLiteral("store-gold"))->text(), QStringLiteral("250"));
        // Both overlays carry the same object name, so a lookup by name could return either one.
        // The test takes all of them and picks the one that is not old.
        const auto screens
            = f.W(QStringLiteral("village"))->findChildren<QWidget *>(QStringLiteral("store-screen"));
        QCOMPARE(screens.size(), 2);
        QWidget *fresh = screens[0] == old ? screens[1] : screens[0];
        QCOMPARE(Element::Q<QLabel>(fresh, QStringLiteral("store-gold"))->text(), QStringLiteral("999"));
        // Closing removes the new overlay only.
        f.store.Close();
        f.Pump();
        QVERIFY(old && Element::Attached(old));
    }

    // ---- loading ----

    void loading_line_until_this_openings_reply()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("250"));
        f.store.Close();
        // The hold has to be placed before Open, since opening is what sends the request.
        auto held = f.http.HoldNext();
        f.Open(QStringLiteral("balance"));
        // The earlier reply is kept but not drawn at opening.
        QVERIFY(f.store.Store());
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("…"));
        QCOMPARE(f.Text(QStringLiteral("store-loading")), QStringLiteral("لحظة…"));
        QCOMPARE(f.W(QStringLiteral("plus-club")), nullptr);
        // The reply of this opening replaces the placeholder and the loading line in one draw, and
        // the offers appear only then.
        held.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 300 } })));
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("300"));
        QCOMPARE(f.W(QStringLiteral("store-loading")), nullptr);
        QVERIFY(f.W(QStringLiteral("plus-club")));
    }

    void a_rail_tap_while_loading_draws_the_kept_reply()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        f.store.Close();
        auto held = f.http.HoldNext();
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-tab-coupon"));
        QVERIFY(f.W(QStringLiteral("coupon-form")));
        // A tap on the rail draws at once from the kept reply, so 250 is shown while the new read
        // is still out.
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("250"));
        held.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 1250 } })));
        f.Pump();
        // The arriving reply redraws the tab chosen in the meantime, not the one the store was
        // opened on. Gold is grouped by thousands, so 1250 reads 1,250.
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("1,250"));
        QVERIFY(f.W(QStringLiteral("coupon-form")));
    }

    void the_first_opening_has_nothing_to_draw_from()
    {
        StoreFix f;
        auto held = f.http.HoldNext();
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-tab-resources"));
        // With no earlier reply there is nothing to draw, so the tap moves only the selection. The
        // tab's content waits for the reply, which then draws the chosen tab and not the one
        // opened.
        QCOMPARE(f.Text(QStringLiteral("store-loading")), QStringLiteral("لحظة…"));
        QCOMPARE(f.SelectedTab(), QStringLiteral("resources"));
        held.Set(StoreFix::Json(StoreFix::StoreJson()));
        f.Pump();
        QVERIFY(f.W(QStringLiteral("plus-resources")));
    }

    // ---- late replies ----

    void closed_while_reading_draws_and_toasts_nothing()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        f.store.Close();
        auto held = f.http.HoldNext();
        f.Open(QStringLiteral("balance"));
        f.store.Close();
        held.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 7 } })));
        f.Pump();
        // The reply with 7 belongs to an opening that has ended, so it is neither drawn nor
        // stored, and the kept reply still says 250.
        QCOMPARE(f.store.Store()->Gold, 250);
        QCOMPARE(f.W(QStringLiteral("store-screen")), nullptr);
        // A failure after the close is not told either.
        auto failing = f.http.HoldNext();
        f.Open(QStringLiteral("balance"));
        f.store.Close();
        failing.Set(HttpReply { 500, {} });
        f.Pump();
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void of_two_overlapping_reads_the_later_started_is_drawn()
    {
        QFETCH(bool, laterFirst);
        StoreFix f;
        // Holds are used up in the order of the requests: first answers the read of the first
        // Show, second that of the second.
        auto first = f.http.HoldNext();
        auto second = f.http.HoldNext();
        f.store.Show();
        f.store.Show();
        f.Pump();
        QCOMPARE(f.Count(StoreFix::Read), 2);
        // If the later read answers first, the earlier one arrives afterwards with 1 and must not
        // overwrite the 2. The order of starting decides, not the order of arrival.
        if (laterFirst) {
            second.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 2 } })));
            f.Pump();
            first.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 1 } })));
        } else {
            first.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 1 } })));
            f.Pump();
            // The first reply is already outdated when it arrives, because a newer read is
            // running, so the placeholder stays until the second one comes.
            QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("…"));
            second.Set(StoreFix::Json(StoreFix::StoreJson({ { "gold", 2 } })));
        }
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("2"));
        QCOMPARE(f.store.Store()->Gold, 2);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
    void of_two_overlapping_reads_the_later_started_is_drawn_data()
    {
        // Qt Test finds this function by its _data suffix and runs the test once for each row.
        QTest::addColumn<bool>("laterFirst");
        QTest::newRow("later arrives first") << true;
        QTest::newRow("later arrives last") << false;
    }

    void a_village_switch_never_shows_the_former_villages_store()
    {
        StoreFix f;
        // This read starts under the first village and is still out when the store closes and the
        // village changes.
        auto first = f.http.HoldNext();
        f.Open(QStringLiteral("balance"));
        f.store.Close();
        f.host.SetVillageId(1002);
        // The answer is registered under the new village id, so the second opening gets the cost
        // of 9 only if it asks for 1002.
        f.Answer(
            QStringLiteral("GET plus?villageId=1002"), StoreFix::StoreJson({ { "finishBuildsCost", 9 } }));
        f.Open(QStringLiteral("balance"));
        QCOMPARE(f.Text(QStringLiteral("price-amount")), QStringLiteral("100"));
        // The former village's reply lands last, with a cost of 4. If it were stored, an offer
        // could show the price of another village, so the 9 must stay.
        first.Set(StoreFix::Json(StoreFix::StoreJson({ { "finishBuildsCost", 4 } })));
        f.Pump();
        QCOMPARE(f.store.Store()->FinishBuildsCost, 9);
    }

    void a_failed_read_toasts_and_keeps_the_content()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        // Checking that this very widget survives shows that a failed read does not rebuild the
        // tab.
        QPointer<QWidget> club = f.W(QStringLiteral("plus-club"));
        f.replies[StoreFix::Read] = HttpReply { 503, {} };
        // The load is started directly while the store is open and drawn, so this is the failure
        // of a reload and not of an opening.
        f.host.Run([&f] { return f.store.LoadStoreAsync(); });
        f.Pump();
        QCOMPARE(f.host.Toasts.size(), 1);
        QVERIFY(!f.host.Toasts[0].isEmpty());
        QVERIFY(club && Element::Attached(club));
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("250"));
        // Reads are retried by the client's pipeline only: the store asks once.
        const int reads = f.Count(StoreFix::Read);
        f.time.Advance(10000);
        f.Pump();
        QCOMPARE(f.Count(StoreFix::Read), reads);
        // The first reading of an opening keeps its loading line.
        f.store.Close();
        f.host.Toasts.clear();
        // The read still answers 503 here. Although an earlier reply is kept, a failed opening
        // does not fall back to it, and it toasts once like the reload did.
        f.Open(QStringLiteral("balance"));
        f.time.Advance(5000);
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("store-loading")), QStringLiteral("لحظة…"));
        QCOMPARE(f.host.Toasts.size(), 1);
    }

    void the_ban_banner_needs_an_overview()
    {
        StoreFix f;
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "banned", true } }));
        f.Open(QStringLiteral("balance"));
        // The reply alone says that the account is banned, but without a village overview no
        // banner is drawn and the offers appear as usual.
        QCOMPARE(f.W(QStringLiteral("store-banner")), nullptr);
        QVERIFY(f.W(QStringLiteral("plus-club")));
        // An empty overview is enough. The tab press then draws the list again, this time with an
        // overview present.
        f.host.SetVillage(VillageOverviewResponse {});
        f.Press(QStringLiteral("plus-tab-production"));
        QCOMPARE(
            f.Text(QStringLiteral("store-banner")), QStringLiteral("حسابك موقوف: لا شراء حتّى يُرفع الحظر."));
        // The list starts with the banner, the tab under it.
        QWidget *list = f.W(QStringLiteral("store-list"));
        QCOMPARE(Element::IndexOf(f.W(QStringLiteral("store-banner"))), 0);
        QVERIFY(list->findChildren<QWidget *>().size() > 1);
    }

    // ---- countdowns ----

    void a_countdown_counts_down_then_reads_once()
    {
        StoreFix f;
        f.Open(QStringLiteral("coupon"));
        // The label goes into the open form, so it is attached to the store's tree while the
        // countdown runs.
        auto *label = new Label;
        Element::Add(f.W(QStringLiteral("coupon-form")), label);
        f.store.Countdown(label, 3, QStringLiteral("متبقٍّ "));
        // The starting value is written at once, before any time passes.
        QCOMPARE(label->text(), QStringLiteral("متبقٍّ 0:00:03"));
        const int reads = f.Count(StoreFix::Read);
        QStringList seen;
        // Time moves one second at a time with a pump after each, so every refresh can be seen.
        // Starting from 3 the label shows 2, 1 and 0, and reaching zero causes the one extra read.
        for (int i = 0; i < 3; ++i) {
            f.time.Advance(1000);
            f.Pump();
            seen << label->text();
        }
        QCOMPARE(seen, QStringList({ "متبقٍّ 0:00:02", "متبقٍّ 0:00:01", "متبقٍّ 0:00:00" }));
        QCOMPARE(f.Count(StoreFix::Read), reads + 1);
    }

    void a_countdown_at_zero_reads_at_its_first_refresh()
    {
        QFETCH(qint64, seconds);
        StoreFix f;
        f.Open(QStringLiteral("coupon"));
        auto *label = new Label;
        Element::Add(f.W(QStringLiteral("coupon-form")), label);
        const int reads = f.Count(StoreFix::Read);
        f.store.Countdown(label, seconds, QStringLiteral("x "));
        // Values below zero are shown as zero, so -40 gives the same text as 0.
        QCOMPARE(label->text(), QStringLiteral("x 0:00:00"));
        // No time is advanced here: a countdown that has already run out asks for the read at its
        // first refresh and does not wait a second.
        f.Pump();
        QCOMPARE(f.Count(StoreFix::Read), reads + 1);
    }
    void a_countdown_at_zero_reads_at_its_first_refresh_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-40);
    }

    void a_countdown_of_a_closed_store_reads_nothing()
    {
        StoreFix f;
        f.Open(QStringLiteral("coupon"));
        f.store.Close();
        auto *label = new Label;
        // The coupon form went away with the store, so the label is put into the village to stay
        // attached. What stops the read is then the closed store and not a missing label.
        Element::Add(f.W(QStringLiteral("village")), label);
        const int reads = f.Count(StoreFix::Read);
        f.store.Countdown(label, 1, QString());
        for (int i = 0; i < 3; ++i) {
            f.time.Advance(1000);
            f.Pump();
        }
        // The label still counts down and stays at zero through the two further seconds; only the
        // read is left out.
        QCOMPARE(label->text(), QStringLiteral("0:00:00"));
        QCOMPARE(f.Count(StoreFix::Read), reads);
    }

    void a_server_that_keeps_answering_zero_is_throttled()
    {
        StoreFix f;
        // The feature has no seconds left in every reply, so each draw starts a countdown that is
        // already at zero and asks for another read. Without a limit that would go on for ever.
        QJsonArray features { StoreFix::Feature(0, true, false, 0) };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "features", features } }));
        f.Open(QStringLiteral("balance"));
        // The opening's read, then one reload at once.
        QCOMPARE(f.Count(StoreFix::Read), 2);
        for (int i = 0; i < 12; ++i) {
            f.time.Advance(1000);
            f.Pump();
        }
        // One more reload every five seconds, no loop.
        QCOMPARE(f.Count(StoreFix::Read), 4);
    }

    // ---- prices and the prompt ----

    void the_price_test()
    {
        QFETCH(qint64, gold);
        QFETCH(qint64, cost);
        QFETCH(QString, detail);
        StoreFix f;
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "gold", gold }, { "goldClubCost", cost } }));
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-buy-9"));
        // An empty detail marks the row where gold is short. That press leads to the toast and the
        // coupon tab, and the other rows lead to the prompt.
        if (detail.isEmpty()) {
            QCOMPARE(f.host.Toasts, QStringList { Short });
            QCOMPARE(f.SelectedTab(), QStringLiteral("coupon"));
            QVERIFY(f.W(QStringLiteral("coupon-form")));
            QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
        } else {
            QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("نادي الذهب"));
            QCOMPARE(f.Text(QStringLiteral("store-ask-detail")), detail);
            QCOMPARE(f.Text(QStringLiteral("store-ask-yes")), QStringLiteral("تفعيل"));
            QCOMPARE(f.host.Toasts, QStringList());
        }
        // In neither case may the press on the price send an order; only the prompt's confirm
        // button does that.
        QCOMPARE(f.Count(StoreFix::BuyPath), 0);
    }
    void the_price_test_data()
    {
        QTest::addColumn<qint64>("gold");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<QString>("detail");
        // Gold equal to the price is enough: 100 - 100 leaves 0, and the prompt still opens.
        QTest::newRow("equal") << qint64(100) << qint64(100) << QStringLiteral("الثمن 100 ذهب · يبقى لك 0");
        QTest::newRow("free") << qint64(0) << qint64(0) << QStringLiteral("الثمن 0 ذهب · يبقى لك 0");
        QTest::newRow("short") << qint64(99) << qint64(100) << QString();
        // The gold is above the 32-bit range, so a narrower type anywhere on the way would show:
        // 5,000,000,000 - 1,250,000 = 4,998,750,000.
        QTest::newRow("large") << qint64(5'000'000'000) << qint64(1'250'000)
                               << QStringLiteral("الثمن 1,250,000 ذهب · يبقى لك 4,998,750,000");
    }

    void a_price_short_of_gold_is_red_and_faded_but_enabled()
    {
        StoreFix f;
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "gold", 50 }, { "goldClubCost", 100 } }));
        f.Open(QStringLiteral("balance"));
        auto *club = f.W<QAbstractButton>(QStringLiteral("plus-buy-9"));
        auto *finish = f.W<QAbstractButton>(QStringLiteral("plus-buy-5"));
        QVERIFY(club && finish);
        // The button has to stay enabled, because pressing it is what tells the player that gold
        // is short and leads to the coupon tab.
        QVERIFY(club->isEnabled());
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(club->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.75);
        // The other offer is within the 50 gold held, so it has no fade and keeps the normal
        // colour. The state is worked out for each price and not for the whole tab.
        QCOMPARE(finish->graphicsEffect(), nullptr);
        const auto colour = [](QWidget *button) {
            return Style::Of(Element::Q(button, QStringLiteral("price-amount"))).Get(QStringLiteral("color"));
        };
        QCOMPARE(colour(club), Style::Css(UiKit::Rgba(0.6, 0.1, 0.1, 1)));
        QCOMPARE(colour(finish), Style::Css(UiKit::StoreDark));
        QCOMPARE(
            Element::Q<Image>(club, QStringLiteral("price-icon"))->Tint(), UiKit::Rgba(0.6, 0.1, 0.1, 1));
        // Verb, icon and price read from the right.
        QWidget *verb = Element::Q(club, QStringLiteral("price-verb"));
        QWidget *price = Element::Q(club, QStringLiteral("price-amount"));
        // In a right-to-left row the first item has the largest x, so the verb lies to the right
        // of the price.
        QVERIFY(verb->x() > price->x());
        QCOMPARE(f.Text(QStringLiteral("price-verb")), QStringLiteral("تفعيل"));
    }

    void the_prompt_is_one_and_closes_on_its_shade_only()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-buy-9"));
        // The second press comes while the first prompt is up and must replace it: one prompt is
        // left, and its title is that of the second offer.
        f.Press(QStringLiteral("plus-buy-5"));
        QCOMPARE(
            f.W(QStringLiteral("store-panel"))->findChildren<QWidget *>(QStringLiteral("store-ask")).size(),
            1);
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("إنهاء البناء والبحث"));
        QWidget *ask = f.W(QStringLiteral("store-ask"));
        QWidget *box = f.W(QStringLiteral("store-ask-box"));
        // A press on the box (on a label in it) keeps the prompt.
        StoreFix::TapAt(box, QPoint(box->width() / 2, 20));
        f.Pump();
        QVERIFY(f.W(QStringLiteral("store-ask")));
        // No child lies at this point, so the tap that follows hits the shade and not the box.
        QVERIFY(!ask->childAt(QPoint(3, 3)));
        StoreFix::TapAt(ask, QPoint(3, 3));
        f.Pump();
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
        f.Press(QStringLiteral("plus-buy-5"));
        f.Press(QStringLiteral("store-ask-no"));
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
        QCOMPARE(f.Count(StoreFix::BuyPath), 0);
    }

    void screenshot_with_a_prompt_up()
    {
        StoreFix f;
        QJsonArray features { StoreFix::Feature(0, true, true, 3600), StoreFix::Feature(0) };
        f.Answer(
            StoreFix::Read, StoreFix::StoreJson({ { "features", features }, { "finishTroopsOn", true } }));
        // The size is set before the store opens, and the clock then runs past the pop-in so that
        // the picture is not taken halfway through it.
        f.host.RootBox()->resize(1080, 1920);
        f.Open(QStringLiteral("balance"));
        f.time.Advance(20);
        f.Pump();
        f.Press(QStringLiteral("plus-buy-9"));
        f.Pump();
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("store-prompt")));
    }

    // ---- orders ----

    void a_confirmed_purchase_toasts_reads_the_store_then_the_village()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        // An order without a registered reply gets 204 from the handler below, so only the refused
        // row needs an entry.
        if (status != 204)
            f.Refuse(StoreFix::BuyPath, status, QStringLiteral("not_enough_gold"), QString());
        // What had happened when the store was read again.
        QStringList atReload;
        // This handler replaces the fixture's own to note the state at the moment the store is
        // read again. It still answers from f.replies, so the registered replies keep working.
        f.http.SetHandler([&](const RecordedRequest &r) {
            // The read made at opening came before any order, and the count of 1 limits the note
            // to reads after the purchase was sent.
            if (StoreFix::Key(r) == StoreFix::Read && f.Count(StoreFix::BuyPath) == 1)
                atReload << QString::number(f.host.Toasts.size()) << QString::number(f.VillageReads())
                         << QString::number(f.W(QStringLiteral("store-ask")) != nullptr);
            return f.replies.Answer(r, HttpReply { 204, {} });
        });
        f.Press(QStringLiteral("plus-buy-9"));
        // The button goes away together with the prompt, so it is held by a QPointer and not by a
        // plain pointer.
        QPointer<QAbstractButton> yes = f.W<QAbstractButton>(QStringLiteral("store-ask-yes"));
        auto held = f.http.HoldNext();
        yes->click();
        f.Pump();
        // While the order runs the prompt stays up with its confirm button disabled.
        QVERIFY(yes && !yes->isEnabled());
        QVERIFY(f.W(QStringLiteral("store-ask")));
        // The held request is completed by hand, so the registered reply is looked up here: the
        // refusal if there is one, otherwise 204.
        held.Set(f.replies.value(StoreFix::BuyPath, HttpReply { 204, {} }));
        f.Pump();
        QCOMPARE(f.host.Toasts, QStringList { toast });
        // At the reload the toast is already up (1), the village has not been read (0) and the
        // prompt is still there (1). A refused order follows the same order of steps, since the
        // gold on screen may be out of date.
        QCOMPARE(atReload, QStringList({ "1", "0", "1" }));
        QCOMPARE(f.VillageReads(), 1);
        QCOMPARE(f.W(QStringLiteral("store-ask")), nullptr);
        QCOMPARE(f.LastBody(StoreFix::BuyPath),
            QJsonObject({ { "villageId", 1001 }, { "action", 9 }, { "gold", 0 } }));
        // One store read from the opening and one from the reload. The village read is counted
        // through the host and is not among these requests.
        QCOMPARE(f.Paths().filter(QStringLiteral("GET")).size(), 2);
    }
    void a_confirmed_purchase_toasts_reads_the_store_then_the_village_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("done") << 204 << QStringLiteral("فُعِّل نادي الذهب.");
        // The expected text is built by the same function from the same refusal, so a change of
        // wording does not break this row.
        QTest::newRow("refused") << 409
                                 << FailureText::WarReason(ApiOutcome::Failed(ApiFailure::Refused,
                                        QStringLiteral("not_enough_gold"), 409, QString(), 0));
    }

    void a_purchase_goes_to_the_village_current_when_sent()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-buy-5"));
        // The village changes while the prompt is up. The id is taken when the order is sent and
        // not when the prompt opens, so the body says 1003.
        f.host.SetVillageId(1003);
        f.Press(QStringLiteral("store-ask-yes"));
        QCOMPARE(f.LastBody(StoreFix::BuyPath),
            QJsonObject({ { "villageId", 1003 }, { "action", 5 }, { "gold", 0 } }));
    }

    void an_act_removes_its_own_prompt_only()
    {
        StoreFix f;
        f.Open(QStringLiteral("balance"));
        f.Press(QStringLiteral("plus-buy-9"));
        auto held = f.http.HoldNext();
        f.Press(QStringLiteral("store-ask-yes"));
        // Cancelled while the order runs, then another prompt is opened.
        f.Press(QStringLiteral("store-ask-no"));
        f.Press(QStringLiteral("plus-buy-5"));
        // Cancelling removes the prompt but does not stop the order, so two things overlap here: a
        // running purchase and a prompt for another offer.
        QPointer<QWidget> newer = f.W(QStringLiteral("store-ask"));
        QVERIFY(newer);
        held.Set(HttpReply { 204, {} });
        f.Pump();
        // The first order still reports its success. When it finishes it may remove only the
        // prompt it was started from, or the player would lose the newer one.
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("فُعِّل نادي الذهب.") });
        QVERIFY(newer && Element::Attached(newer));
        QCOMPARE(f.Text(QStringLiteral("store-ask-title")), QStringLiteral("إنهاء البناء والبحث"));
    }

    void send_without_confirmation()
    {
        StoreFix f;
        QJsonArray features { StoreFix::Feature(0, false, true) };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "features", features } }));
        f.Open(QStringLiteral("balance"));
        // A refused switch gives one toast, enables its button again and reads nothing, unlike a
        // refused purchase, which reads both the store and the village.
        f.Refuse(QStringLiteral("POST plus/auto"), 403, QStringLiteral("forbidden"), QString());
        f.Press(QStringLiteral("plus-auto-0"));
        QCOMPARE(f.host.Toasts.size(), 1);
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("plus-auto-0"))->isEnabled());
        QCOMPARE(f.Count(StoreFix::Read), 1);
        QCOMPARE(f.VillageReads(), 0);

        // Without the entry the request gets the fixture's default answer, which counts as
        // success. The store is then read again, but the village is not.
        f.replies.remove(QStringLiteral("POST plus/auto"));
        f.Press(QStringLiteral("plus-auto-0"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُوقف التمديد التلقائيّ."));
        QCOMPARE(f.Count(StoreFix::Read), 2);
        QCOMPARE(f.VillageReads(), 0);
    }

    void a_form_order_and_its_done_flag()
    {
        QFETCH(QString, message);
        StoreFix f;
        f.Open(QStringLiteral("coupon"));
        // The request itself succeeds, but done is false. The order counts as not carried out: the
        // typed code stays, the button is enabled again and nothing is read.
        f.Answer(
            QStringLiteral("POST plus/coupon"), QJsonObject { { "done", false }, { "message", message } });
        f.Type(QStringLiteral("coupon-code"), QStringLiteral("XYZ"));
        f.Press(QStringLiteral("coupon-send"));
        // The message is toasted as it comes. In the empty row the list therefore holds one empty
        // toast and is not an empty list.
        QCOMPARE(f.host.Toasts, QStringList { message });
        QCOMPARE(f.Text(QStringLiteral("coupon-code")), QStringLiteral("XYZ"));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("coupon-send"))->isEnabled());
        QCOMPARE(f.Count(StoreFix::Read), 1);
        QCOMPARE(f.VillageReads(), 0);

        f.Answer(QStringLiteral("POST plus/coupon"), QJsonObject { { "done", true }, { "message", "تمّ." } });
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "gold", 350 } }));
        // The code from the first try is still in the field, so pressing the button again is
        // enough.
        f.Press(QStringLiteral("coupon-send"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تمّ."));
        QCOMPARE(f.Count(StoreFix::Read), 2);
        QCOMPARE(f.VillageReads(), 1);
        QCOMPARE(f.Text(QStringLiteral("store-gold")), QStringLiteral("350"));
        // After an order that was carried out the form is empty again, which is why the code is
        // typed anew for the third try.
        QCOMPARE(f.Text(QStringLiteral("coupon-code")), QString());

        // A failed form order toasts the refusal and enables the button again.
        f.Refuse(QStringLiteral("POST plus/coupon"), 429, QStringLiteral("too_many_requests"), QString());
        f.Type(QStringLiteral("coupon-code"), QStringLiteral("again"));
        f.Press(QStringLiteral("coupon-send"));
        QVERIFY(!f.host.Toasts.last().isEmpty());
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("coupon-send"))->isEnabled());
        // The refusal adds no read to the two made so far.
        QCOMPARE(f.Count(StoreFix::Read), 2);
    }
    void a_form_order_and_its_done_flag_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("message") << QStringLiteral("رقم الكوبون غير صحيح.");
        QTest::newRow("empty") << QString();
    }

    // ---- the store closed while something is in flight ----

    void closed_while_an_order_runs()
    {
        QFETCH(QString, kind);
        StoreFix f;
        // The feature gives the offers tab the plus-auto-0 button that the send row presses; the
        // other two rows do not depend on it.
        QJsonArray features { StoreFix::Feature(0, false, true) };
        f.Answer(StoreFix::Read, StoreFix::StoreJson({ { "features", features } }));
        f.Open(kind == QLatin1String("form") ? QStringLiteral("coupon") : QStringLiteral("balance"));
        QPointer<QAbstractButton> pressed;
        if (kind == QLatin1String("purchase")) {
            f.Press(QStringLiteral("plus-buy-9"));
            pressed = f.W<QAbstractButton>(QStringLiteral("store-ask-yes"));
        } else if (kind == QLatin1String("send")) {
            pressed = f.W<QAbstractButton>(QStringLiteral("plus-auto-0"));
        } else {
            pressed = f.W<QAbstractButton>(QStringLiteral("coupon-send"));
            f.Answer(
                QStringLiteral("POST plus/coupon"), QJsonObject { { "done", true }, { "message", "ok" } });
        }
        QVERIFY(pressed);
        // The hold is placed right before the click, so that it catches the order and not the read
        // made at opening.
        auto held = f.http.HoldNext();
        pressed->click();
        f.Pump();
        // The count is taken while the order is still out, so a later read could come only from
        // its completion.
        const int reads = f.Count(StoreFix::Read);
        f.store.Close();
        f.Pump();
        held.Set(kind == QLatin1String("form")
                ? StoreFix::Json(QJsonObject { { "done", true }, { "message", "ok" } })
                : HttpReply { 204, {} });
        f.Pump();
        // All three kinds of order succeed here, and still none may toast, read the store or read
        // the village once the store is closed.
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.Count(StoreFix::Read), reads);
        QCOMPARE(f.VillageReads(), 0);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
    void closed_while_an_order_runs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("purchase") << QStringLiteral("purchase");
        QTest::newRow("send") << QStringLiteral("send");
        QTest::newRow("form") << QStringLiteral("form");
    }

    void the_screen_deleted_while_reading_or_ordering()
    {
        StoreFix f;
        // The hold is set before the screen exists and catches the read of its first opening. The
        // inner block then destroys the screen while that read is out, and the reply arrives with
        // no screen left.
        auto held = f.http.HoldNext();
        {
            StoreScreen doomed(&f.host);
            doomed.Open(QStringLiteral("balance"));
            f.Pump();
            doomed.Close();
        }
        held.Set(StoreFix::Json(StoreFix::StoreJson()));
        f.Pump();

        // A unique_ptr lets the test delete the screen at a chosen moment. The fixture's helpers
        // find the buttons by name, so they work on this screen too.
        auto doomed = std::make_unique<StoreScreen>(&f.host);
        doomed->Open(QStringLiteral("balance"));
        f.Pump();
        f.Press(QStringLiteral("plus-buy-5"));
        auto order = f.http.HoldNext();
        f.Press(QStringLiteral("store-ask-yes"));
        // This time the screen is deleted without being closed first, while its order is running.
        // The routine must notice that on return and touch neither the screen nor the host.
        doomed.reset();
        order.Set(HttpReply { 204, {} });
        f.Pump();
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.VillageReads(), 0);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated .moc included at the end, or
// the test does not link.
QTEST_MAIN(StoreTest)
#include "tst_store.moc"
