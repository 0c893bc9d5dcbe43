/*
 * Drives the menu that opens on a tapped map cell, from the tap to the panel, toast or request
 * that follows it. The tests build their own VillageScreenRig, queue canned replies keyed by
 * method and path, open the menu with MapTapMenu and then look at widgets, at the screen's work
 * panel or at recorded requests. Replies arrive through the event loop, so f.Pump() has to run
 * between an action and the check of its result. Replies must also be queued before the tap or
 * click that asks for them.
 */
#include "VillageScreenRig.h"

#include "kit/FailureText.h"
#include "shell/GameApp.h"
#include "ui/Dropdown.h"

#include <QSlider>

namespace {
// Prefix of the reply key for a single cell; the tests append the cell id, so cell 5 is answered
// under "GET villages/1001/map/cells/5".
const QString CellPath = QStringLiteral("GET villages/1001/map/cells/");

// An empty map window echoing the centre it was asked for. The radius of 10 matches the radius=10
// in the queries that the map tests answer with it.
QJsonObject Window(qint64 x, qint64 y)
{
    return QJsonObject { { "x", x }, { "y", y }, { "radius", 10 }, { "cells", QJsonArray {} },
        { "moves", QJsonArray {} } };
}

// One troop kind with id 1 and 50 men is enough for the form to offer the slider send-count-1,
// which the end-to-end raid moves.
QJsonObject SendForm()
{
    return QJsonObject { { "rallyPointLevel", 3 }, { "waveBuilder", false }, { "maxWaves", 3 },
        { "troops", QJsonArray { QJsonObject { { "troopId", 1 }, { "name", "جندي" }, { "count", 50 } } } },
        { "hero", false } };
}
} // namespace

// Qt Test runs the private slots one by one and pairs a slot with its _data twin by name, so
// renaming one of them without the other cuts the rows off from the test.
class MapTapMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menu_position_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("x");
        // The menu is 250 wide, so a centre held at 130 or more from an edge leaves 130 - 125 = 5
        // reference pixels free there.
        QTest::addColumn<double>("centre"); // in reference pixels, -1: the root width minus 130
        QTest::newRow("left edge") << 1080 << 40.0 << 130.0;
        QTest::newRow("middle") << 1080 << 500.0 << 500.0;
        QTest::newRow("right edge") << 1080 << 1070.0 << -1.0;
        // On a narrow root the two limits can cross: at a scale of 1 the right one is 200 - 130 =
        // 70, left of 130. A tap at 100 must still go to 130 and a tap at 400 to the right limit,
        // so the left limit is tested first.
        QTest::newRow("narrow root, left") << 200 << 100.0 << 130.0;
        QTest::newRow("narrow root, other") << 200 << 400.0 << -1.0;
    }
    void menu_position()
    {
        QFETCH(int, width);
        QFETCH(double, x);
        QFETCH(double, centre);
        VillageScreenRig f(OnMap(QSize(width, 1920)));
        const double s = Scale::Current();
        // The columns hold reference pixels while the widgets are measured in real ones, hence the
        // scaling. The tap's y of 300 is passed unscaled and stays so in the check of the top
        // edge.
        const double at = x * s;
        f.screen->Map().MapTapMenu(5, QPointF(at, 300));
        f.Pump();
        QWidget *menu = f.W(QStringLiteral("map-tap-menu"));
        QVERIFY(menu);
        const double expected = centre < 0 ? f.root.width() - 130 * s : centre * s;
        // Mapped to the root because the menu's own position is relative to its parent. The checks
        // allow one pixel for rounding: a tap in the middle at x = 500 expects the left edge at
        // 375 times the scale.
        const QRect box(menu->mapTo(&f.root, QPoint()), menu->size());
        QVERIFY2(qAbs(box.left() - (expected - 125 * s)) <= 1, qPrintable(QString::number(box.left())));
        QVERIFY(qAbs(box.width() - 250 * s) <= 1);
        QVERIFY(qAbs(box.top() - (300 + 18 * s)) <= 1);
    }

    // A menu opened where the tasks shortcut and the orbs stand lies over them: a press on each
    // of its buttons reaches the button.
    void menu_over_the_shortcuts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << QSize(1080, 1920);
        QTest::newRow("540x960") << QSize(540, 960);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void menu_over_the_shortcuts()
    {
        QFETCH(QSize, size);
        VillageScreenRig f(OnMap(size));
        f.Answer(CellPath + "5",
            CellCard(5, QJsonArray { Action("send"), Action("raid"), Action("trade"), Action("farm") }));
        // The shortcuts serve as tap positions; one that is missing or hidden at this size is
        // skipped, as there is nothing for the menu to cover.
        for (const char *name : { "shortcut-tasks", "nav-notices" }) {
            QWidget *under = f.W(QString::fromLatin1(name));
            if (!under || !under->isVisibleTo(&f.root))
                continue;
            const QPoint at = under->mapTo(&f.root, under->rect().center());
            // The menu starts 18 below the tap, so tapping 40 above the shortcut's centre puts its
            // top edge 22 above that centre and the body of the menu over the shortcut.
            f.screen->Map().MapTapMenu(5, QPointF(at.x(), at.y() - 40 * Scale::Current()));
            f.Pump();
            const QStringList buttons = f.MenuButtons();
            QVERIFY2(buttons.contains(QStringLiteral("map-tap-send")), name);
            for (const QString &button : buttons) {
                QWidget *b = f.W(button);
                // childAt gives the deepest widget at the point, which may be a child inside the
                // button. Climbing the parents accepts that, while a shortcut lying on top never
                // leads to the button and ends the loop at null.
                QWidget *top = f.root.childAt(b->mapTo(&f.root, b->rect().center()));
                while (top && top != b)
                    top = top->parentWidget();
                QVERIFY2(top == b, qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + button));
            }
        }
    }

    void buttons_from_the_actions_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("sendCaption");
        // The buttons keep the order of the actions in the reply, not a fixed one. The kind
        // "dragons" has no button and is passed over, and profile and details follow after the
        // actions.
        QTest::newRow("all kinds in order")
            << CellCard(5,
                   QJsonArray { Action("farm"), Action("trade"), Action("explore"), Action("settle"),
                       Action("raid"), Action("send"), Action("dragons") })
            << QStringList { "map-tap-farm", "map-tap-trade", "map-tap-explore", "map-tap-settle",
                   "map-tap-raid", "map-tap-send", "map-tap-profile", "map-tap-details" }
            << QStringLiteral("هجوم / تعزيز");
        // Disabled actions give no button, but profile and details do not depend on actions. The
        // empty caption tells the test that there is no send button to read.
        QTest::newRow("all disabled, a holder")
            << CellCard(5, QJsonArray { Action("send", false), Action("raid", false) })
            << QStringList { "map-tap-profile", "map-tap-details" } << QString();
        // Without a holder the profile button goes away and the send button carries another
        // caption, as there is no player to name as attacked or reinforced.
        QTest::newRow("no holder, an oasis") << CellCard(
            5, QJsonArray { Action("send") }, { { "state", 3 }, { "playerId", 0 }, { "playerName", "" } })
                                             << QStringList { "map-tap-send", "map-tap-details" }
                                             << QStringLiteral("إرسال جيش");
    }
    void buttons_from_the_actions()
    {
        QFETCH(QJsonObject, card);
        QFETCH(QStringList, buttons);
        QFETCH(QString, sendCaption);
        VillageScreenRig f(OnMap());
        f.Answer(CellPath + "5", card);
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        QCOMPARE(f.MenuButtons(), buttons);
        // Every button is 40 high and the menu holds them all inside its padding.
        QWidget *menu = f.W(QStringLiteral("map-tap-menu"));
        for (const QString &name : buttons) {
            QWidget *b = f.W(name);
            QVERIFY2(qAbs(b->height() - 40 * Scale::Current()) <= 1, qPrintable(name));
            // The button's bottom edge, in menu coordinates, must stay above the 8 reference
            // pixels of lower padding; one pixel is allowed for rounding.
            QVERIFY2(b->mapTo(menu, QPoint(0, b->height())).y() <= menu->height() - 8 * Scale::Current() + 1,
                qPrintable(name));
        }
        QCOMPARE(f.Text(QStringLiteral("map-tap-title")), QStringLiteral("قرية الوادي"));
        auto *sub = f.W<QLabel>(QStringLiteral("map-tap-subtitle"));
        // The coordinates mix brackets, a bar and a minus sign, which a right-to-left layout could
        // reorder next to Arabic text.
        QCOMPARE(sub->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(sub->text(),
            card["playerName"].toString().isEmpty() ? QStringLiteral("(14|-5)")
                                                    : QStringLiteral("Ali [الصقور]  (14|-5)"));
        if (!sendCaption.isEmpty())
            QCOMPARE(f.Text(QStringLiteral("map-tap-send")), sendCaption);
        if (buttons.contains(QStringLiteral("map-tap-trade")))
            QCOMPARE(f.Text(QStringLiteral("map-tap-trade")), QStringLiteral("إرسال موارد"));
        // Details is present in each row, so it can close the test: the click removes the menu and
        // opens the cell panel, with the cell id 5 as its slot.
        f.W<QAbstractButton>(QStringLiteral("map-tap-details"))->click();
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("map-tap-menu")));
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("cell"));
        QCOMPARE(f.screen->WorkSlot(), 5);
    }

    void failed_read_titles_the_menu()
    {
        VillageScreenRig f(OnMap());
        // A 503 is described as ApiFailure::Server. The menu stays open with that text as its
        // title and offers no buttons, not even details.
        f.replies[CellPath + "5"] = HttpReply { 503, QByteArray() };
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        QCOMPARE(
            f.Text(QStringLiteral("map-tap-title")), FailureText::Describe(ApiFailure::Server, QString()));
        QCOMPARE(f.MenuButtons(), QStringList());
    }

    void two_quick_taps_answered_in_reverse_fill_only_the_second()
    {
        VillageScreenRig f(OnMap());
        // HoldNext catches the request that comes next, so it must stand directly before its tap:
        // first belongs to cell 5 and second to cell 6.
        auto first = f.http.HoldNext();
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        auto second = f.http.HoldNext();
        f.screen->Map().MapTapMenu(6, QPointF(500, 500));
        // QPointer turns null when its widget is deleted, so the later comparison shows that the
        // late reply for cell 5 neither replaced nor closed the second menu.
        QPointer<QWidget> menu = f.screen->Map().TapMenuShown();
        second.Set(
            VillageScreenRig::Reply(CellCard(6, QJsonArray { Action("raid") }, { { "title", "الثانية" } })));
        f.Pump();
        first.Set(
            VillageScreenRig::Reply(CellCard(5, QJsonArray { Action("send") }, { { "title", "الأولى" } })));
        f.Pump();
        QCOMPARE(f.screen->Map().TapMenuShown(), menu.data());
        QCOMPARE(f.root.findChildren<QWidget *>(QStringLiteral("map-tap-menu")).size(), 1);
        QCOMPARE(f.Text(QStringLiteral("map-tap-title")), QStringLiteral("الثانية"));
        QCOMPARE(f.MenuButtons(), (QStringList { "map-tap-raid", "map-tap-profile", "map-tap-details" }));
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    void a_reply_after_a_village_switch_is_dropped()
    {
        VillageScreenRig f(OnMap());
        f.Answer(QStringLiteral("GET villages/1002"), VillageOf(1002));
        // Taken before the tap, so the hold falls on the cell read and not on the read of village
        // 1002, which has to finish while the cell's reply is still pending.
        auto held = f.http.HoldNext();
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Run([&]() -> QCoro::Task<void> { co_await f.screen->SelectVillageAsync(1002); });
        f.Pump();
        held.Set(VillageScreenRig::Reply(CellCard(5, QJsonArray { Action("send") })));
        f.Pump();
        QVERIFY(f.MenuButtons().isEmpty());
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    void raid_opens_the_send_form_with_the_hand_over_once()
    {
        VillageScreenRig f(OnMap());
        f.Answer(QStringLiteral("GET villages/1001/send"), SendForm());
        f.Answer(CellPath + "5", CellCard(5, QJsonArray { Action("raid"), Action("send") }));
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        f.W<QAbstractButton>(QStringLiteral("map-tap-raid"))->click();
        f.Pump();
        // The click closes the menu and opens the send form at slot 39, the rally point. The form
        // is filled from the cell's card: 14 and -5 as target, and kind 4 for a raid.
        QVERIFY(!f.W(QStringLiteral("map-tap-menu")));
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("send"));
        QCOMPARE(f.screen->WorkSlot(), 39);
        QCOMPARE(f.screen->WorkName(), QStringLiteral("نقطة التجمّع"));
        QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("نقطة التجمّع"));
        QCOMPARE(f.W<TextField>(QStringLiteral("send-x"))->Value(), QStringLiteral("14"));
        QCOMPARE(f.W<TextField>(QStringLiteral("send-y"))->Value(), QStringLiteral("-5"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("send-kind-4")), QStringLiteral("selected")));
        // The hand-over is taken once. The form has already used it, so a second take yields
        // nothing and a form opened later does not inherit this target or kind.
        QVERIFY(!f.screen->Handed().TakeSendTo());
        QVERIFY(!f.screen->Handed().TakeSendKind());
    }

    void send_settle_and_explore_give_no_kind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("send") << "send";
        QTest::newRow("settle") << "settle";
        QTest::newRow("explore") << "explore";
    }
    void send_settle_and_explore_give_no_kind()
    {
        QFETCH(QString, kind);
        VillageScreenRig f(OnMap());
        f.Answer(QStringLiteral("GET villages/1001/send"), SendForm());
        f.Answer(CellPath + "5", CellCard(5, QJsonArray { Action(kind) }));
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        f.W<QAbstractButton>(QStringLiteral("map-tap-") + kind)->click();
        f.Pump();
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("send"));
        QCOMPARE(f.W<TextField>(QStringLiteral("send-x"))->Value(), QStringLiteral("14"));
        // These actions pass the target but no kind, so the form falls back to kind 3, in contrast
        // to the 4 that a raid hands over.
        QVERIFY(Classes::Has(f.W(QStringLiteral("send-kind-3")), QStringLiteral("selected")));
    }

    void trade_without_and_with_a_market()
    {
        VillageScreenRig f(OnMap());
        QJsonObject village = Json(QStringLiteral("sample-world/village.json"));
        QJsonArray centre = village["centre"].toArray();
        for (int i = 0; i < centre.size(); ++i)
            if (centre[i].toObject()["itemId"].toInt() == 17) {
                // Qt's JSON values are copies, so the changed object is written back into the
                // array and the array into noMarket. The object village keeps its market and is
                // used again below.
                QJsonObject c = centre[i].toObject();
                c["level"] = 0;
                centre[i] = c;
            }
        QJsonObject noMarket = village;
        noMarket["centre"] = centre;
        f.Answer(QStringLiteral("GET villages/1001"), noMarket);
        // The screen decides from the village it has read, so the new reply has no effect until
        // this read has run.
        f.Run([&]() -> QCoro::Task<void> { co_await f.screen->ReadVillageAsync(); });
        f.Pump();
        f.Answer(CellPath + "5", CellCard(5, QJsonArray { Action("trade") }));
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        f.W<QAbstractButton>(QStringLiteral("map-tap-trade"))->click();
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("قم ببناء السوق أوّلًا."));
        QCOMPARE(f.screen->WorkPanel(), QString());

        // The same cell and the same click, now with the market at its own level: the panel opens
        // at the market's slot 23 and reads that building once.
        f.Answer(QStringLiteral("GET villages/1001"), village);
        f.Run([&]() -> QCoro::Task<void> { co_await f.screen->ReadVillageAsync(); });
        f.Pump();
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        f.W<QAbstractButton>(QStringLiteral("map-tap-trade"))->click();
        f.Pump();
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("market"));
        QCOMPARE(f.screen->WorkSlot(), 23);
        QCOMPARE(f.To("GET", "villages/1001/buildings/23/market").size(), 1);
    }

    void farm_entry_posts_and_toasts_without_a_read()
    {
        VillageScreenRig f(OnMap());
        f.Answer(CellPath + "5", CellCard(5, QJsonArray { Action("farm") }));
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        // Counted after the menu is filled, so a difference could come from the click alone.
        // Adding a farm must not read the village again.
        const int reads = f.VillageReads();
        f.W<QAbstractButton>(QStringLiteral("map-tap-farm"))->click();
        f.Pump();
        QCOMPARE(f.To("POST", "villages/1001/farms").last().Json().object(),
            (QJsonObject { { "x", 14 }, { "y", -5 }, { "troopId", 1 }, { "count", 12 } }));
        QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("أُضيفت إلى قائمة المزارع."));
        QCOMPARE(f.VillageReads(), reads);
        QVERIFY(!f.W(QStringLiteral("map-tap-menu")));

        // Replaces the answer to the same request with a refusal; the server's own message then
        // appears in the toast instead of the success text.
        f.Answer(QStringLiteral("POST villages/1001/farms"),
            QJsonObject { { "code", "busy" }, { "message", "القائمة ممتلئة." } }, 409);
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        f.W<QAbstractButton>(QStringLiteral("map-tap-farm"))->click();
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("القائمة ممتلئة."));
    }

    void return_after_send_with_the_map_on_and_off()
    {
        VillageScreenRig f(OnMap());
        f.Answer(QStringLiteral("GET villages/1001/map?x=20&y=-3&radius=10"), Window(20, -3));
        f.screen->OpenMap(20, -3, std::nullopt);
        f.Pump();
        QCOMPARE(f.screen->Map().MapX(), 20);
        // The target (21, -4) differs from the map's centre (20, -3) on purpose: a return centred
        // on the target would ask for another address and fail the count below.
        CellCardResponse cell;
        cell.Id = 5;
        cell.X = 21;
        cell.Y = -4;
        f.screen->Navigate(Destination::SendForm({ cell.X, cell.Y }, 4, cell.Id));
        f.Pump();
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("send"));
        f.screen->Map().ReturnAfterSend();
        f.Pump();
        QCOMPARE(f.screen->WorkPanel(), QString());
        QVERIFY(!Element::Displayed(f.W(QStringLiteral("work-sheet"))));
        // One read when the map opened and one on the return, both around the same centre.
        QCOMPARE(f.To("GET", "villages/1001/map?x=20&y=-3&radius=10").size(), 2);

        // Off the map (or from the rally point itself): back to the rally point.
        f.screen->Navigate(Destination::SendForm({ cell.X, cell.Y }, 4, cell.Id));
        // The layer is hidden after the form has opened, so the way back has to depend on whether
        // the map is shown when ReturnAfterSend runs, not when the form was opened.
        f.screen->Map().ShowMapLayer(false);
        f.screen->Map().ReturnAfterSend();
        f.Pump();
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("rally"));
        QCOMPARE(f.screen->WorkSlot(), 39);
    }

    // A raid begun on a map cell is previewed, sent and comes back to the map around the same centre.
    void raid_from_a_cell_end_to_end()
    {
        VillageScreenRig f(OnMap());
        f.Answer(QStringLiteral("GET villages/1001/map?x=20&y=-3&radius=10"), Window(20, -3));
        f.Answer(QStringLiteral("GET villages/1001/send"), SendForm());
        f.Answer(CellPath + "5", CellCard(5, QJsonArray { Action("raid") }));
        f.Answer(QStringLiteral("POST villages/1001/send/preview"),
            QJsonObject { { "targetId", 5 }, { "x", 14 }, { "y", -5 }, { "targetName", "قرية الوادي" },
                { "kind", 4 }, { "title", "نهب قرية الوادي" }, { "seconds", 300 } });
        f.Answer(QStringLiteral("POST villages/1001/send"), QJsonObject { { "targetId", 5 } });
        f.screen->OpenMap(20, -3, std::nullopt);
        f.Pump();
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        f.W<QAbstractButton>(QStringLiteral("map-tap-raid"))->click();
        f.Pump();
        // 10 lies within the 50 men that SendForm offers. The troops are set before the preview is
        // requested, and send-go is pressed after its reply has arrived.
        f.W<QSlider>(QStringLiteral("send-count-1"))->setValue(10);
        f.W<QAbstractButton>(QStringLiteral("send-preview"))->click();
        f.Pump();
        QCOMPARE(f.To("POST", "villages/1001/send/preview").last().Json().object()["kind"].toInt(), 4);
        // Counted after the preview, so the one further village read expected below belongs to the
        // send itself.
        const int reads = f.VillageReads();
        f.W<QAbstractButton>(QStringLiteral("send-go"))->click();
        f.Pump();
        QCOMPARE(f.To("POST", "villages/1001/send").last().Json().object()["targetId"].toInteger(), 5);
        QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("انطلقت القوات."));
        QCOMPARE(f.screen->WorkPanel(), QString());
        // Opening the map gave the first read; the second shows that the successful send led back
        // to the window around (20, -3), not around the target (14, -5).
        QCOMPARE(f.To("GET", "villages/1001/map?x=20&y=-3&radius=10").size(), 2);
        QCOMPARE(f.VillageReads(), reads + 1);
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
};

// Supplies main() with the application object that widgets need. The moc include has to follow the
// class, because Q_OBJECT is used here in a source file and not in a header.
QTEST_MAIN(MapTapMenuTest)
#include "tst_map_tap_menu.moc"
