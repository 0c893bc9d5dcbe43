/*
 * Tests the trade routes tab, with its cards, its form and its start, stop and delete orders, and
 * then the treasury's lists and artefact detail. Each test registers JSON replies under a method
 * and path, opens a panel and checks widgets, toasts and recorded requests. The route form takes
 * its targets from a separate "me" read made when a form is asked for, so that reply has to be set
 * before the press. Held replies show what happens when an answer comes after the panel was
 * reloaded or left. The treasury tests rely on the screen remembering which of its two lists was
 * shown last.
 */
#include "MarketFixture.h"

#include "Screenshot.h"
#include "TestAssets.h"

namespace {
const QString RoutesPath = QStringLiteral("GET villages/1001/buildings/23/market/routes");
const QString MePath = QStringLiteral("GET me");
const QString TreasuryPath = QStringLiteral("GET villages/1001/buildings/23/treasury");
// The same path as the one above plus a query, registered as a separate reply, so the two treasury
// lists can hold different artefacts.
const QString MinePath = QStringLiteral("GET villages/1001/buildings/23/treasury?mine=true");

// A complete route that leaves or arrives at 570 minutes, which is 09:30. Entries in "over"
// replace those of the same name, so a test writes down only what matters to it.
QJsonObject Route(qint64 id, qint64 to, bool active, const QJsonObject &over = {})
{
    QJsonObject o { { "id", id }, { "toVillageId", to }, { "toName", "قرية الوادي" }, { "x", 14 },
        { "y", -5 }, { "resources", Four(300, 200, 100, 0) }, { "deliveries", 2 }, { "repeatHours", 12 },
        { "startMinute", 570 }, { "arrive", true }, { "active", active }, { "nextInSeconds", 3600 } };
    // QJsonObject::insert overwrites the value of an existing key, so the overrides have to come
    // after the defaults.
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The player with the first villages of a fixed list, home village 1001 first. The count must be
// from 0 to 3, as it indexes an array of three.
QJsonObject Me(int villages)
{
    const QJsonObject all[] = { { { "id", 1001 }, { "name", "قرية النخيل" }, { "x", 12 }, { "y", -7 } },
        { { "id", 1002 }, { "name", "قرية الوادي" }, { "x", 14 }, { "y", -5 } },
        { { "id", 1003 }, { "name", "حصن الرمال" }, { "x", 9 }, { "y", -10 } } };
    QJsonArray list;
    for (int i = 0; i < villages; ++i)
        list.append(all[i]);
    return QJsonObject { { "id", 77 }, { "name", "demo" }, { "villages", list } };
}

// One artefact for the list and the detail alike. The player's name is filled in even when the
// player id is 0, which lets a test prove that the id decides whether it is shown.
QJsonObject Artefact(
    qint64 id, qint64 village, qint64 player, const QString &alliance, const QString &villageName)
{
    return QJsonObject { { "id", id }, { "name", "عين الصقر" }, { "sizeLabel", "صغيرة" },
        { "villageId", village }, { "villageName", villageName }, { "playerId", player },
        { "playerName", "Ali" }, { "allianceName", alliance }, { "effect", "رؤية" }, { "status", "فعّالة" },
        { "requiredLevel", 10 }, { "distance", 1234 }, { "description", "تكشف الجيوش." } };
}
} // namespace

class MarketRoutesTest : public QObject {
    Q_OBJECT

    void OpenRoutes(MarketFix &f, const QJsonArray &routes)
    {
        f.Answer(RoutesPath, QJsonObject { { "routes", routes } });
        f.Open(QStringLiteral("market-routes"));
    }

private slots:
    // Minutes since midnight as HH:MM, both parts padded to two digits: 90 is 1 hour and 30
    // minutes, so "01:30"; 1380 is 23 times 60.
    void clock_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("90") << 90 << "01:30";
        QTest::newRow("1380") << 1380 << "23:00";
    }
    void clock()
    {
        QFETCH(int, minute);
        QFETCH(QString, text);
        QCOMPARE(MarketScreen::Clock(minute), text);
    }

    // Route 1 is active and given by its departure; route 2 is stopped and given by its arrival.
    // Both replies carry 3600 seconds to the next sending, but only the active card shows that
    // line.
    void route_cards()
    {
        MarketFix f;
        OpenRoutes(f, { Route(1, 1002, true, { { "arrive", false } }), Route(2, 1003, false) });
        QVERIFY(Classes::Has(f.W(QStringLiteral("market-tab-market-routes")), QStringLiteral("selected")));
        QWidget *on = f.W(QStringLiteral("route-1"));
        // The left-to-right marks around the coordinates keep "(14|-5)" in order inside
        // right-to-left text; without them the minus and the brackets could be displaced.
        QVERIFY(MarketFix::Texts(on).contains(QStringLiteral("إلى قرية الوادي \u200E(14|-5)\u200E")));
        QVERIFY(MarketFix::Texts(on).contains(QStringLiteral("ينطلق الساعة")));
        QVERIFY(MarketFix::Texts(on).contains(QStringLiteral("09:30 · كلّ 12 ساعة · 2×")));
        QVERIFY(MarketFix::Texts(on).contains(QStringLiteral("الإرسال التالي بعد")));
        // The stopped card is told apart by a muted element inside it, so the active one must hold
        // none.
        QVERIFY(!Element::QClass(on, QStringLiteral("muted")));
        QCOMPARE(f.Text(QStringLiteral("route-active-1")), QStringLiteral("إيقاف"));
        QWidget *off = f.W(QStringLiteral("route-2"));
        QVERIFY(MarketFix::Texts(off).contains(QStringLiteral("يصل الساعة")));
        QVERIFY(Element::QClass(off, QStringLiteral("muted")));
        QVERIFY(!MarketFix::Texts(off).contains(QStringLiteral("الإرسال التالي بعد")));
        QCOMPARE(f.Text(QStringLiteral("route-active-2")), QStringLiteral("تشغيل"));
        QVERIFY(f.W(QStringLiteral("route-new")));
    }

    // Both directions of the switch use one path and differ in the "on" parameter. The button asks
    // for the opposite of the route's present state.
    void route_orders_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("toast");
        QTest::newRow("stop") << "route-active-1"
                              << "POST villages/1001/buildings/23/market/routes/1/active?on=false"
                              << "أُوقف الطريق.";
        QTest::newRow("start") << "route-active-2"
                               << "POST villages/1001/buildings/23/market/routes/2/active?on=true"
                               << "شُغِّل الطريق.";
        QTest::newRow("delete") << "route-delete-1"
                                << "DELETE villages/1001/buildings/23/market/routes/1"
                                << "حُذف الطريق.";
    }
    void route_orders()
    {
        QFETCH(QString, press);
        QFETCH(QString, request);
        QFETCH(QString, toast);
        MarketFix f;
        OpenRoutes(f, { Route(1, 1002, true), Route(2, 1003, false) });
        // Drops the read made by the opening, so the single GET counted at the end is the reload
        // after the order.
        f.http.Requests.clear();
        f.Press(press);
        QVERIFY(f.Paths().contains(request));
        QCOMPARE(f.host.Toasts.last(), toast);
        QCOMPARE(f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("market/routes")).size(), 1);
    }

    // A new form holds 24 start hours, three repeat intervals and the player's other villages.
    // Saving it sends the ids and values behind the chosen indexes, not the shown texts.
    void new_route_defaults_and_save()
    {
        MarketFix f;
        f.Answer(MePath, Me(3));
        OpenRoutes(f, {});
        f.Press(QStringLiteral("route-new"));
        QWidget *form = f.W(QStringLiteral("route-form"));
        QVERIFY(form);
        // The form is placed in the running part of the sheet, not among the route cards.
        QVERIFY(Element::Q(f.W(QStringLiteral("work-running")), QStringLiteral("route-form")));
        QVERIFY(MarketFix::Texts(form).contains(QStringLiteral("طريق تجارة جديد")));
        auto *to = f.W<Dropdown>(QStringLiteral("route-to"));
        // The home village 1001 is missing, since a route cannot lead to where it starts. The
        // other two keep the order of the reply, so index 0 is village 1002.
        QCOMPARE(to->Choices(),
            (QStringList { "قرية الوادي \u200E(14|-5)\u200E", "حصن الرمال \u200E(9|-10)\u200E" }));
        QCOMPARE(to->Index(), 0);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-hour"))->Index(), 0);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-hour"))->Choices().size(), 24);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-hour"))->Choices().at(9), QStringLiteral("09:00"));
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-repeat"))->Choices(),
            (QStringList { "4 ساعة", "12 ساعة", "24 ساعة" }));
        // The last of the three choices, which is sent as 24 hours.
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-repeat"))->Index(), 2);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-deliveries"))->Index(), 0);
        QVERIFY(!f.W<Toggle>(QStringLiteral("route-arrive"))->On());
        for (int i = 1; i <= 4; ++i) {
            auto *field = f.W<TextField>(QStringLiteral("route-r") + QString::number(i));
            QCOMPARE(field->Value(), QString());
            QCOMPARE(field->MaxLength(), 9);
        }
        // Four kinds of input in one save: a negative amount, a blank, a plain number and text.
        // All but the 7 are sent as 0.
        f.Type(QStringLiteral("route-r1"), QStringLiteral("-50"));
        f.Type(QStringLiteral("route-r2"), QString());
        f.Type(QStringLiteral("route-r3"), QStringLiteral("7"));
        f.Type(QStringLiteral("route-r4"), QStringLiteral("abc"));
        f.Press(QStringLiteral("route-save"));
        const auto sent = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/routes"));
        QCOMPARE(sent.size(), 1);
        // Index 0 of the deliveries means one delivery and hour 0 means minute 0. The amounts go
        // as one array in resource order.
        QCOMPARE(sent[0].Json().object(),
            (QJsonObject { { "toVillageId", 1002 }, { "resources", Four(0, 0, 7, 0) }, { "deliveries", 1 },
                { "repeatHours", 24 }, { "startMinute", 0 }, { "arrive", false } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("حُفظ الطريق."));
        // The form is gone after a successful save because the panel is read again.
        QVERIFY(!f.W(QStringLiteral("route-form")));
    }

    // The expected columns are dropdown indexes. For the saved route, village 1003 is the second
    // target, 570 / 60 gives hour 9, 12 hours is the second interval and two deliveries are index
    // 1.
    void edit_route_data()
    {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("deliveries");
        QTest::newRow("as saved") << Route(5, 1003, true) << 1 << 9 << 1 << 1;
        // The route's target is no longer among the player's villages, so the first choice is
        // taken instead.
        QTest::newRow("target gone") << Route(5, 4444, true) << 0 << 9 << 1 << 1;
        // Values beyond the choices are brought to the nearest end: five deliveries become three
        // at index 2, and 2000 minutes, which would be hour 33, become 23. An interval of 7 hours
        // is not offered and falls to the first, 4 hours.
        QTest::newRow("out of range")
            << Route(5, 1002, true, { { "deliveries", 5 }, { "startMinute", 2000 }, { "repeatHours", 7 } })
            << 0 << 23 << 0 << 2;
        // The lower ends: no deliveries become one at index 0, and minute -30 becomes hour 0. The
        // interval is still the default 12 hours, so index 1.
        QTest::newRow("below range") << Route(5, 1002, true, { { "deliveries", 0 }, { "startMinute", -30 } })
                                     << 0 << 0 << 1 << 0;
    }
    void edit_route()
    {
        QFETCH(QJsonObject, route);
        QFETCH(int, to);
        QFETCH(int, hour);
        QFETCH(int, repeat);
        QFETCH(int, deliveries);
        MarketFix f;
        f.Answer(MePath, Me(3));
        OpenRoutes(f, { route });
        f.Press(QStringLiteral("route-edit-5"));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("route-form"))).contains(QStringLiteral("تعديل الطريق")));
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-to"))->Index(), to);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-hour"))->Index(), hour);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-repeat"))->Index(), repeat);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("route-deliveries"))->Index(), deliveries);
        QVERIFY(f.W<Toggle>(QStringLiteral("route-arrive"))->On());
        QCOMPARE(f.Text(QStringLiteral("route-r1")), QStringLiteral("300"));
        f.Press(QStringLiteral("route-save"));
        // The route's id goes in the path of the PUT and not in the body, which has the same six
        // keys as that of a new route.
        const auto sent = f.To(QStringLiteral("PUT"), MarketFix::Base + QStringLiteral("market/routes/5"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent[0].Json().object();
        QCOMPARE(body.keys().size(), 6);
        QCOMPARE(body["deliveries"].toInt(), deliveries + 1);
        // The form chooses whole hours, so a route saved at minute 570 is sent back as 9 * 60 =
        // 540.
        QCOMPARE(body["startMinute"].toInt(), hour * 60);
        QCOMPARE(body["repeatHours"].toInt(), (QList<int> { 4, 12, 24 }).at(repeat));
        QCOMPARE(body["arrive"].toBool(), true);
        QCOMPARE(body["resources"].toArray(), Four(300, 200, 100, 0));
    }

    // The reply lists only one amount. The fields without an entry stay blank, and reading them
    // must not go past the end of the array.
    void short_route_amounts_stay_blank()
    {
        MarketFix f;
        f.Answer(MePath, Me(2));
        OpenRoutes(f, { Route(5, 1002, true, { { "resources", QJsonArray { 40 } } }) });
        f.Press(QStringLiteral("route-edit-5"));
        QCOMPARE(f.Text(QStringLiteral("route-r1")), QStringLiteral("40"));
        QCOMPARE(f.Text(QStringLiteral("route-r2")), QString());
        QCOMPARE(f.Text(QStringLiteral("route-r4")), QString());
    }

    // Two reasons for no form: the home village is the player's only one, so there is no target,
    // or the read of the villages is refused. In the second case the server's own message is
    // shown.
    void form_refusals()
    {
        MarketFix f;
        f.Answer(MePath, Me(1));
        OpenRoutes(f, {});
        f.Press(QStringLiteral("route-new"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تلزم قرية ثانية لطريق التجارة."));
        QVERIFY(!f.W(QStringLiteral("route-form")));
        // Replaces the earlier reply for the same path, which works because the second press reads
        // the villages again.
        f.Refuse(MePath, 400, QStringLiteral("x"), QStringLiteral("رفض الخادم"));
        f.Press(QStringLiteral("route-new"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("رفض الخادم"));
        QVERIFY(!f.W(QStringLiteral("route-form")));
    }

    // Opening the editor while a new-route form is shown must replace that form, and opening the
    // panel again must remove it.
    void one_form_at_a_time()
    {
        MarketFix f;
        f.Answer(MePath, Me(3));
        OpenRoutes(f, { Route(5, 1003, true) });
        f.Press(QStringLiteral("route-new"));
        f.Press(QStringLiteral("route-edit-5"));
        f.Pump();
        int forms = 0;
        // A removed form can remain in the widget tree until its deletion is handled, so the
        // search finds it as well and only those still attached are counted.
        for (auto *w :
            f.W(QStringLiteral("work-running"))->findChildren<QWidget *>(QStringLiteral("route-form")))
            forms += Element::Attached(w);
        QCOMPARE(forms, 1);
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("route-form"))).contains(QStringLiteral("تعديل الطريق")));
        f.Open(QStringLiteral("market-routes"));
        QVERIFY(!f.W(QStringLiteral("route-form")));
    }

    // Two requests, the villages read and the save, each answered after the panel was reloaded or
    // after the player moved to the "market" tab.
    void race_data()
    {
        QTest::addColumn<bool>("save"); // else the read of the villages
        QTest::addColumn<bool>("reload"); // else leave for another tab
        QTest::newRow("me, reloaded") << false << true;
        QTest::newRow("me, left") << false << false;
        QTest::newRow("save, reloaded") << true << true;
        QTest::newRow("save, left") << true << false;
    }
    void race()
    {
        QFETCH(bool, save);
        QFETCH(bool, reload);
        MarketFix f;
        f.Answer(MePath, Me(3));
        f.Answer(QStringLiteral("GET villages/1001/buildings/23/market"), MarketJson());
        OpenRoutes(f, {});
        // The save rows need an open form first. Its villages read has to finish here, before the
        // hold, or the hold would catch that read instead of the save.
        if (save)
            f.Press(QStringLiteral("route-new"));
        const int toasts = f.host.Toasts.size();
        auto hold = f.http.HoldNext();
        f.Press(save ? QStringLiteral("route-save") : QStringLiteral("route-new"));
        f.Open(reload ? QStringLiteral("market-routes") : QStringLiteral("market"));
        // The late answer fits the request that was held: an empty object for a save, the three
        // villages for the read.
        hold.Set(HttpReply { 200, QJsonDocument(save ? QJsonObject {} : Me(3)).toJson() });
        f.Pump();
        // The villages read for a reloaded panel still opens its form; a save always ends with a reload.
        QCOMPARE(bool(f.W(QStringLiteral("route-form"))), reload && !save);
        // Once the tab was left, the late answer must not show a toast. After a reload a toast is
        // allowed, so nothing is checked there.
        if (!reload)
            QCOMPARE(f.host.Toasts.size(), toasts);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // ---- treasury ----

    void treasury_views()
    {
        MarketFix f;
        f.Answer(TreasuryPath,
            QJsonObject { { "artefacts",
                QJsonArray {
                    Artefact(1, 5001, 0, QString(), "قلعة"), Artefact(2, 5002, 9, "رمال", "برج") } } });
        f.Answer(MinePath,
            QJsonObject { { "artefacts", QJsonArray { Artefact(3, 1001, 77, "رمال", "قرية النخيل") } } });
        f.host.OpenWork(QStringLiteral("treasury"), MarketFix::Slot, QStringLiteral("الخزنة"));
        f.Pump();
        QVERIFY(Classes::Has(f.W(QStringLiteral("treasury-all")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("treasury-mine")), QStringLiteral("selected")));
        const QStringList none = MarketFix::Texts(f.W(QStringLiteral("artefact-1")));
        QVERIFY(none.contains(QStringLiteral("اللاعب")));
        // One dash for the player and one for the alliance. The reply does name a player, but the
        // player id is 0, so the name is not drawn.
        QCOMPARE(none.count(QStringLiteral("-")), 2);
        // The distance is drawn without a thousands separator, unlike the resource amounts on the
        // market's cards.
        QVERIFY(none.contains(QStringLiteral("1234")));
        QVERIFY(none.contains(QStringLiteral("الخزنة 10، التأثير رؤية")));
        QVERIFY(!none.contains(QStringLiteral("الحالة")));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("artefact-2"))).contains(QStringLiteral("Ali")));

        f.Press(QStringLiteral("treasury-mine"));
        QCOMPARE(
            f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("treasury?mine=true")).size(), 1);
        QCOMPARE(f.host.WorkName(), QStringLiteral("الخزنة"));
        const QStringList mine = MarketFix::Texts(f.W(QStringLiteral("artefact-3")));
        QVERIFY(mine.contains(QStringLiteral("الحالة")));
        QVERIFY(mine.contains(QStringLiteral("قرية النخيل")));
        QVERIFY(!mine.contains(QStringLiteral("اللاعب")));
        QVERIFY(!mine.contains(QStringLiteral("1234")));

        // The view stays for the next opening.
        f.host.OpenWork(QStringLiteral("treasury"), MarketFix::Slot, QStringLiteral("الخزنة"));
        f.Pump();
        // The second read with mine=true comes from the opening alone, with no press on the tab,
        // so the screen kept the chosen list.
        QCOMPARE(
            f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("treasury?mine=true")).size(), 2);
        f.Press(QStringLiteral("treasury-all"));
        // The first opening and this press make two. The reads with "?mine=true" are not among
        // them, so the path is matched together with its query.
        QCOMPARE(f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("treasury")).size(), 2);
    }

    // An empty list gets its own sentence in each view. No artefacts are registered, so the
    // fixture's default replies lead here.
    void treasury_empty_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("text");
        QTest::newRow("mine") << true << "انت لا تملك اي تحفة";
        QTest::newRow("all") << false << "لا يوجد تحف";
    }
    void treasury_empty()
    {
        QFETCH(bool, mine);
        QFETCH(QString, text);
        MarketFix f;
        f.host.OpenWork(QStringLiteral("treasury"), MarketFix::Slot, QStringLiteral("الخزنة"));
        f.Pump();
        if (mine)
            f.Press(QStringLiteral("treasury-mine"));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("work-list"))).contains(text));
    }

    // The village id 9876543210 does not fit in 32 bits, so the test also shows that the id
    // reaches the map and the request path whole. The detail is asked for by the village id, not
    // by the artefact's id 3.
    void artefact_card_and_link()
    {
        MarketFix f;
        f.Answer(MinePath,
            QJsonObject { { "artefacts", QJsonArray { Artefact(3, 9876543210LL, 77, "", "قرية النخيل") } } });
        f.Answer(QStringLiteral("GET villages/1001/buildings/23/treasury/artefacts/9876543210"),
            Artefact(3, 9876543210LL, 0, "", "قرية النخيل"));
        f.host.OpenWork(QStringLiteral("treasury"), MarketFix::Slot, QStringLiteral("الخزنة"));
        f.Pump();
        f.Press(QStringLiteral("treasury-mine"));
        // A tap on the village link opens the map at the cell and no detail.
        QWidget *link = Element::QClass(f.W(QStringLiteral("artefact-3")), QStringLiteral("link"));
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        f.Pump();
        QCOMPARE(f.Maps().size(), 1);
        QCOMPARE(f.Maps().last(), QStringLiteral("OpenMap - - 9876543210"));
        // The link lies inside a card that is itself tappable, so the tap must stop at the link
        // and not open the detail as well.
        QVERIFY(f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("treasury/artefacts/9876543210"))
                    .isEmpty());

        // The sheet is opened again after the map. It returns to the player's own list without a
        // press, which is why artefact 3 is found.
        f.host.OpenWork(QStringLiteral("treasury"), MarketFix::Slot, QStringLiteral("الخزنة"));
        f.Pump();
        QWidget *card = f.W(QStringLiteral("artefact-3"));
        // The tap lands on the name, a child of the card, and has to reach the card's own handler.
        QTest::mouseClick(Element::QClass(card, QStringLiteral("option-name")), Qt::LeftButton);
        f.Pump();
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("treasury-artefact"));
        QCOMPARE(
            f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("treasury/artefacts/9876543210"))
                .size(),
            1);
        QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("عين الصقر"));
        const QStringList detail = MarketFix::Texts(f.W(QStringLiteral("artefact-detail")));
        // The detail reply has player 0 and no alliance, which gives two dashes as in the full
        // list.
        QCOMPARE(detail.count(QStringLiteral("-")), 2);
        QVERIFY(detail.contains(QStringLiteral("تكشف الجيوش.")));
        QVERIFY(detail.contains(QStringLiteral("مستوى الخزنة المطلوب")));
        // The detail has no tabs for the two lists.
        QVERIFY(!f.W(QStringLiteral("treasury-all")));
        QVERIFY(Screenshot::SavePhoneSizes(f.Root(), QStringLiteral("treasury-artefact")));
    }

    // Without a village name there is nothing to follow, so a tap on that line opens neither the
    // map nor the detail. The detail reply is registered all the same, so a wrongly opened detail
    // would load and change the panel.
    void empty_village_link_does_nothing()
    {
        MarketFix f;
        f.Answer(MinePath, QJsonObject { { "artefacts", QJsonArray { Artefact(3, 42, 77, "", "") } } });
        f.Answer(QStringLiteral("GET villages/1001/buildings/23/treasury/artefacts/42"),
            Artefact(3, 42, 77, "", ""));
        f.host.OpenWork(QStringLiteral("treasury"), MarketFix::Slot, QStringLiteral("الخزنة"));
        f.Pump();
        f.Press(QStringLiteral("treasury-mine"));
        const auto lines = Element::QAllClass(f.W(QStringLiteral("artefact-3")), QStringLiteral("line"));
        // The village is the last line on a card of the player's own list, so it is found by
        // position; a line added after it would break this test.
        QWidget *village = lines.last();
        QTest::mouseClick(village, Qt::LeftButton);
        f.Pump();
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("treasury"));
        QVERIFY(f.Maps().isEmpty());
    }

    void screenshot_route_form()
    {
        TestAssets assets;
        MarketFix f;
        f.Answer(MePath, Me(3));
        // One active and one stopped route, so the picture shows both looks of a card together
        // with the form.
        OpenRoutes(f, { Route(1, 1002, true, { { "arrive", false } }), Route(2, 1003, false) });
        f.Press(QStringLiteral("route-new"));
        QVERIFY(Screenshot::SavePhoneSizes(f.Root(), QStringLiteral("market-routes")));
    }
};

QTEST_MAIN(MarketRoutesTest)
#include "tst_market_routes.moc"
