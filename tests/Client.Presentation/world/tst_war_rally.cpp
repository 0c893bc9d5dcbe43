/*
 * Checks the rally point of the war screen: which request each panel name leads to, how movements,
 * groups and oases are laid out, and what cancelling or sending troops back does. Builders make a
 * complete reply with neutral defaults, and a test overrides the keys it cares about. Control
 * usually runs from a registered reply through opening the panel and pressing a button to the
 * recorded request, the toast and the reload. The last tests hold replies back until their panel
 * is closed or replaced, when a late answer must leave no trace.
 */
#include "WarFixture.h"
#include "kit/FailureText.h"

#include "Screenshot.h"

#include <algorithm>

namespace {
// The 39 has to agree with WarFix::Slot, because the panel builds the path from the slot it is
// opened with; otherwise the canned reply would not be found.
const QString RallyPath = QStringLiteral("GET villages/1001/buildings/39/rally");

// The overrides replace a default or add a key: "resources" has no default, so a movement carries
// none unless a test puts it in. Cancelling is off by default.
QJsonObject Movement(qint64 id, const QJsonObject &over = {})
{
    QJsonObject o { { "taskId", id }, { "kind", "attack" }, { "title", "هجوم على قرية الوادي" },
        { "place", "قرية الوادي" }, { "troops", QJsonArray { Unit(1, "جندي", 120) } }, { "hero", false },
        { "remainingSeconds", 600 }, { "canCancel", false } };
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The value of "back" becomes part of the widget names, as in group-home-1001, and is the kind
// asked for when troops are sent back. The second troop has a count of 0, so a card that failed to
// drop empty types would show it.
QJsonObject Group(qint64 village, const QString &back, const QJsonObject &over = {})
{
    QJsonObject o { { "villageId", village }, { "villageName", "قرية النخيل" }, { "playerName", "demo" },
        { "troops", QJsonArray { Unit(1, "جندي", 1500), Unit(2, "رامح", 0) } }, { "hero", true },
        { "crop", 2400 }, { "back", back } };
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The seven lists are present but empty, so a test fills in just the sections it looks at.
QJsonObject Rally(const QJsonObject &over = {})
{
    QJsonObject o { { "slot", 39 }, { "level", 5 }, { "incoming", QJsonArray {} },
        { "outgoing", QJsonArray {} }, { "home", QJsonArray {} }, { "captives", QJsonArray {} },
        { "away", QJsonArray {} }, { "awayCaptives", QJsonArray {} }, { "oases", QJsonArray {} } };
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Section titles and their "لا شيء." notes as they run down the list.
QStringList Sections(QWidget *list)
{
    QStringList out;
    // The search is recursive, so labels nested inside section boxes are found too. Notes get a
    // leading "=" to tell them from titles in the one flat list.
    for (auto *l : list->findChildren<QLabel *>()) {
        if (Classes::Has(l, QStringLiteral("war-section")))
            out << l->text();
        else if (Classes::Has(l, QStringLiteral("empty")))
            out << QStringLiteral("=") + l->text();
    }
    return out;
}

QJsonObject BackForm(const QJsonArray &troops, bool hero)
{
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so each part of a duration is non-zero. The
    // title and names are fixed; only the troops and the hero vary.
    return QJsonObject { { "title", "إرجاع القوات" }, { "fromVillageId", 7 }, { "fromName", "واحة الشمال" },
        { "toVillageId", 1001 }, { "troops", troops }, { "hero", hero }, { "seconds", 3725 } };
}
} // namespace

// The tests that need a screen build their own WarFix, so no replies, toasts or clock settings
// pass from one to the next.
class WarRallyTest : public QObject {
    Q_OBJECT

private slots:
    void dispatch_reads_each_panel_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("request");
        QTest::newRow("rally") << "rally"
                               << "GET api/v1/villages/1001/buildings/39/rally";
        QTest::newRow("send") << "send"
                              << "GET api/v1/villages/1001/send";
        QTest::newRow("farms") << "farms"
                               << "GET api/v1/villages/1001/farms";
        QTest::newRow("simulator") << "simulator"
                                   << "GET api/v1/simulator";
        // Opened without a chosen group, the send-back panel still asks, with an empty kind and
        // zero ids.
        QTest::newRow("back") << "back"
                              << "GET api/v1/villages/1001/troops/back?kind=&village=0&oasis=0";
        QTest::newRow("other") << "market"
                               << "";
        // Panel names are matched with case: "Rally" sends nothing, just like an unknown name.
        QTest::newRow("near miss") << "Rally"
                                   << "";
    }
    void dispatch_reads_each_panel()
    {
        QFETCH(QString, panel);
        QFETCH(QString, request);
        WarFix f;
        // Drops whatever was recorded while the fixture was set up, so that the comparison below
        // sees the loader's own requests.
        f.http.Requests.clear();
        f.Finish(f.war.LoadAsync(panel, WarFix::Slot));
        QStringList sent;
        for (const auto &r : f.http.Requests)
            sent << r.Method + QLatin1Char(' ') + r.Path;
        // The full list is compared, so a second request fails the test as much as a missing one.
        // An empty expectation means no request at all.
        QCOMPARE(sent, request.isEmpty() ? QStringList() : QStringList { request });
    }

    void empty_rally_point_shows_tabs_and_four_empty_sections()
    {
        WarFix f;
        f.Answer(RallyPath, Rally());
        f.Open(QStringLiteral("rally"));
        QWidget *running = f.W(QStringLiteral("work-running"));
        const QStringList names { "rally-open-send", "rally-open-farms", "rally-open-simulator" };
        const QStringList captions { "إرسال قوات", "قائمة المزارع", "محاكي المعركة" };
        // Starts at the largest int so that the first tab passes. Each later tab must lie further
        // left, as the row runs from right to left.
        int lastX = std::numeric_limits<int>::max();
        for (int i = 0; i < names.size(); ++i) {
            auto *tab = Element::Q<QAbstractButton>(running, names[i]);
            QVERIFY2(tab, qPrintable(names[i]));
            QCOMPARE(Button::CaptionOf(tab), captions[i]);
            QVERIFY(Classes::Has(tab, QStringLiteral("war-tab")));
            QVERIFY(Classes::Has(tab->parentWidget(), QStringLiteral("war-tabs")));
            // Positions are taken relative to the root, so the comparison doesn't depend on how
            // the tabs are nested.
            const int x = tab->mapTo(f.Root(), QPoint()).x();
            QVERIFY2(x < lastX, "tabs run from the right");
            lastX = x;
        }
        // Captives and captives held elsewhere get no section of their own, and without oases no
        // oasis title appears, which leaves four titles, each with its note.
        QCOMPARE(Sections(f.W(QStringLiteral("work-list"))),
            (QStringList { "القوات القادمة  (0)", "=لا شيء.", "القوات على الطريق  (0)", "=لا شيء.",
                "القوات في القرية  (0)", "=لا شيء.", "قوات في قرى أخرى  (0)", "=لا شيء." }));
        f.Press(QStringLiteral("rally-open-farms"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("farms"));
        // The slot must survive the change of panel, since the rally path is built from it.
        QCOMPARE(f.host.WorkSlot(), WarFix::Slot);
    }

    void sections_hold_their_cards_and_each_oasis_its_own()
    {
        WarFix f;
        f.Answer(RallyPath,
            Rally({ { "incoming", QJsonArray { Movement(5) } },
                { "outgoing", QJsonArray { Movement(6), Movement(7) } },
                { "home", QJsonArray { Group(1001, "home") } },
                { "captives", QJsonArray { Group(44, "captive") } },
                { "away", QJsonArray { Group(1001, "away") } },
                { "awayCaptives", QJsonArray { Group(1001, "") } },
                { "oases",
                    QJsonArray { QJsonObject { { "oasisId", 900 }, { "x", 13 }, { "y", -1250 },
                                     { "incoming", QJsonArray {} }, { "troops", QJsonArray {} } },
                        QJsonObject { { "oasisId", 901 }, { "x", 11 }, { "y", -8 },
                            { "incoming", QJsonArray { Movement(8) } },
                            { "troops", QJsonArray { Group(1001, "oasis") } } } } } }));
        f.Open(QStringLiteral("rally"));
        // The counts add up two lists: home 1 plus captives 1, away 1 plus captives elsewhere 1,
        // and for oasis 901 one incoming plus one group. Oasis 900 has neither and shows the note.
        // Coordinates are not grouped: -1250 has no comma, unlike troop counts.
        QCOMPARE(Sections(f.W(QStringLiteral("work-list"))),
            (QStringList { "القوات القادمة  (1)", "القوات على الطريق  (2)", "القوات في القرية  (2)",
                "قوات في قرى أخرى  (2)", QStringLiteral("واحة مستعمرة \u200E(13|-1250)\u200E\u200F  (0)"),
                "=لا شيء.", QStringLiteral("واحة مستعمرة \u200E(11|-8)\u200E\u200F  (2)") }));
        // Read from the right, the title gives the coordinates, then the count.
        for (auto *l : f.W(QStringLiteral("work-list"))->findChildren<QLabel *>())
            if (l->text().contains(QStringLiteral("(11|-8)"))) {
                const QString t = l->text();
                // The offset of 1 steps past the bracket to the digit itself. A smaller x is
                // further left, so the count must lie left of the coordinates, and these left of
                // the words.
                QVERIFY(VisualX(l, int(t.indexOf(QStringLiteral("(2)"))) + 1)
                    < VisualX(l, int(t.indexOf(QStringLiteral("-8")))));
                QVERIFY(VisualX(l, int(t.indexOf(QStringLiteral("-8"))))
                    < VisualX(l, int(t.indexOf(QStringLiteral("مستعمرة")))));
            }
        // Captives at home release, troops away withdraw, captives held elsewhere have no button.
        QCOMPARE(f.Text(QStringLiteral("group-back-home-1001")), QStringLiteral("إرجاع"));
        QCOMPARE(f.Text(QStringLiteral("group-back-captive-44")), QStringLiteral("إطلاق الأسرى"));
        QCOMPARE(f.Text(QStringLiteral("group-back-away-1001")), QStringLiteral("الانسحاب"));
        // An empty "back" leaves a double dash in the name: the card group--1001 exists but has no
        // button.
        QVERIFY(!f.W(QStringLiteral("group-back--1001")));
        QVERIFY(f.W(QStringLiteral("group--1001")));
        QVERIFY(f.W(QStringLiteral("movement-8")));

        // The oasis group asks for its own kind and the oasis id.
        f.Press(QStringLiteral("group-back-oasis-1001"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("back"));
        // The query joins the group's kind and village with the id of the oasis it stands in, 901,
        // which the group's own data doesn't hold.
        QCOMPARE(f.To("GET", "villages/1001/troops/back?kind=oasis&village=1001&oasis=901").size(), 1);
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "war-back-empty"));
    }

    void troop_summary_data()
    {
        QTest::addColumn<QJsonArray>("troops");
        QTest::addColumn<bool>("hero");
        QTest::addColumn<QString>("summary");
        QTest::newRow("counts in N0") << QJsonArray { Unit(1, "جندي", 1500), Unit(2, "رامح", 3) } << false
                                      << QStringLiteral("جندي 1,500  ·  رامح 3");
        // An absent count is not zero: it is shown as a question mark, while a zero drops the
        // troop from the line.
        QTest::newRow("absent count")
            << QJsonArray { Unit(1, "كشّاف", std::nullopt) } << false << QStringLiteral("كشّاف ?");
        // Both 0 and -4 vanish, leaving 2 riders, and the hero comes last.
        QTest::newRow("zero and below dropped") << QJsonArray { Unit(1, "جندي", 0), Unit(2, "رامح", -4),
            Unit(3, "فارس", 2) } << true << QStringLiteral("فارس 2  ·  البطل");
        QTest::newRow("hero alone") << QJsonArray {} << true << QStringLiteral("البطل");
        // When the zero count has been dropped and there is no hero, a fixed wording stands in for
        // an empty line.
        QTest::newRow("nothing") << QJsonArray { Unit(1, "جندي", 0) } << false << QStringLiteral("لا قوات");
    }
    void troop_summary()
    {
        QFETCH(QJsonArray, troops);
        QFETCH(bool, hero);
        QFETCH(QString, summary);
        QList<UnitCountState> list;
        for (const auto &v : troops) {
            UnitCountState u;
            u.TroopId = v.toObject()["troopId"].toInt();
            u.Name = v.toObject()["name"].toString();
            // Count is set only if the key exists, which keeps "unknown" apart from 0. Reading the
            // key regardless would turn the absent count into 0 and lose the question mark.
            if (v.toObject().contains("count"))
                u.Count = v.toObject()["count"].toInteger();
            list << u;
        }
        QCOMPARE(WarScreen::Troops(list, hero), summary);
    }

    void movement_card_data()
    {
        QTest::addColumn<QJsonValue>("resources");
        QTest::addColumn<int>("chips");
        // Chips appear for exactly four amounts, and the zero among them still gets one. Lists of
        // three or five draw none, not a partial row.
        QTest::newRow("four") << QJsonValue(QJsonArray { 100, 2000, 0, 5 }) << 4;
        QTest::newRow("three") << QJsonValue(QJsonArray { 100, 200, 300 }) << 0;
        QTest::newRow("five") << QJsonValue(QJsonArray { 1, 2, 3, 4, 5 }) << 0;
        QTest::newRow("none") << QJsonValue() << 0;
    }
    void movement_card()
    {
        QFETCH(QJsonValue, resources);
        QFETCH(int, chips);
        WarFix f;
        QJsonObject m = Movement(5, { { "kind", "raid" } });
        // The last row leaves the key out of the reply altogether; it doesn't send a JSON null.
        if (!resources.isNull())
            m.insert("resources", resources);
        f.Answer(RallyPath,
            Rally({ { "incoming", QJsonArray { m } }, { "outgoing", QJsonArray { Movement(6) } } }));
        f.Open(QStringLiteral("rally"));
        QWidget *card = f.W(QStringLiteral("movement-5"));
        QVERIFY(card);
        QVERIFY(Classes::Has(card, QStringLiteral("movement")));
        QVERIFY(Classes::Has(card, QStringLiteral("kind-raid")));
        const QStringList texts = WarFix::Texts(card);
        // Both movements name the same place, so the wording alone tells the directions apart:
        // "from" on the incoming card and "to" on the outgoing one.
        QVERIFY(texts.contains(QStringLiteral("من: قرية الوادي")));
        QVERIFY(
            WarFix::Texts(f.W(QStringLiteral("movement-6"))).contains(QStringLiteral("إلى: قرية الوادي")));
        QVERIFY(texts.contains(QStringLiteral("جندي 120")));
        QVERIFY(texts.contains(QStringLiteral("الوصول بعد")));
        const auto costs = Probe::Chips(card);
        QCOMPARE(costs.size(), chips);
        // No chip may be marked short, whatever the amounts. For rows without chips this holds
        // trivially, since none_of is true for an empty list.
        QVERIFY(std::none_of(costs.begin(), costs.end(), [](const ChipRow::Chip &c) { return c.shortOf; }));
        if (chips == 4)
            QCOMPARE(costs[1].text, QStringLiteral("2,000"));
        // canCancel kept its default of false, so there must be no cancel button.
        QVERIFY(!f.W(QStringLiteral("movement-cancel-5")));
    }

    void cancel_posts_toasts_and_reloads_the_rally()
    {
        WarFix f;
        f.Answer(
            RallyPath, Rally({ { "outgoing", QJsonArray { Movement(77, { { "canCancel", true } }) } } }));
        f.Open(QStringLiteral("rally"));
        auto *cancel = f.W<QAbstractButton>(QStringLiteral("movement-cancel-77"));
        QVERIFY(cancel);
        QCOMPARE(Button::CaptionOf(cancel), QStringLiteral("إلغاء"));
        QVERIFY(Classes::Has(cancel, QStringLiteral("danger-button")));
        // Counted before the press, so the check below measures the one reload caused by the
        // cancel and not the read from opening.
        const int before = f.To("GET", "villages/1001/buildings/39/rally").size();
        f.Press(QStringLiteral("movement-cancel-77"));
        QCOMPARE(f.To("POST", "villages/1001/movements/77/cancel").size(), 1);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("عادت القوات أدراجها."));
        QCOMPARE(f.To("GET", "villages/1001/buildings/39/rally").size(), before + 1);
        QCOMPARE(f.VillageReads(), 1);
    }

    void a_movement_at_zero_reloads_the_rally_once()
    {
        WarFix f;
        f.Answer(
            RallyPath, Rally({ { "incoming", QJsonArray { Movement(5, { { "remainingSeconds", 2 } }) } } }));
        f.Open(QStringLiteral("rally"));
        QCOMPARE(f.To("GET", "villages/1001/buildings/39/rally").size(), 1);
        // The reload answers the same row at 2 s; only the first row's zero reloads.
        f.Answer(RallyPath, Rally());
        // Three seconds carry the 2-second movement past zero and trigger one reload. That reload
        // brings an empty rally, so the next three seconds have no countdown left to fire and the
        // total stays at 2 reads: opening plus one reload.
        f.time.Advance(3000);
        f.Pump();
        f.time.Advance(3000);
        f.Pump();
        QCOMPARE(f.To("GET", "villages/1001/buildings/39/rally").size(), 2);
    }

    void group_card_lines()
    {
        WarFix f;
        f.Answer(RallyPath, Rally({ { "home", QJsonArray { Group(1001, "home") } } }));
        f.Open(QStringLiteral("rally"));
        QWidget *card = f.W(QStringLiteral("group-home-1001"));
        QVERIFY(card);
        // An exact comparison of texts and their order. The troop with count 0 is missing from the
        // line, the hero closes it, and both 1500 and 2400 are grouped with a comma.
        QCOMPARE(WarFix::Texts(card),
            (QStringList { "قرية النخيل", "demo", "جندي 1,500  ·  البطل", "الصيانة 2,400 قمح كل ساعة" }));
        QVERIFY(Element::QClass(card, QStringLiteral("option-facts")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "war-rally-home"));
    }

    void rally_point_screenshot()
    {
        WarFix f;
        // Mixes an incoming raid, a returning movement with cargo and a cancel button, a home
        // group and an oasis with troops, to get the different cards into one picture. The test
        // itself checks only that the pictures could be saved.
        f.Answer(RallyPath,
            Rally({ { "incoming",
                        QJsonArray { Movement(5, { { "kind", "raid" }, { "title", "غارة من demo" } }) } },
                { "outgoing",
                    QJsonArray { Movement(6,
                        { { "canCancel", true }, { "kind", "return" }, { "title", "عودة من قرية الوادي" },
                            { "resources", QJsonArray { 1200, 800, 450, 90 } } }) } },
                { "home", QJsonArray { Group(1001, "home") } },
                { "oases",
                    QJsonArray { QJsonObject { { "oasisId", 901 }, { "x", 11 }, { "y", -8 },
                        { "incoming", QJsonArray {} },
                        { "troops", QJsonArray { Group(1001, "oasis") } } } } } }));
        f.Open(QStringLiteral("rally"));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "war-rally"));
    }

    // ---- send-back ----

    void send_back_form_starts_full_and_sends_what_is_set()
    {
        WarFix f;
        f.Answer(RallyPath, Rally({ { "away", QJsonArray { Group(7, "away") } } }));
        // The key must match the whole query made from the pressed group: kind "away", village 7
        // and no oasis. The four troops cover a normal count, a zero, an absent one and a second
        // normal count.
        f.Answer(QStringLiteral("GET villages/1001/troops/back?kind=away&village=7&oasis=0"),
            BackForm(QJsonArray { Unit(1, "جندي", 40), Unit(2, "رامح", 0), Unit(3, "كشّاف", std::nullopt),
                         Unit(4, "فارس", 6) },
                true));
        f.Open(QStringLiteral("rally"));
        f.Press(QStringLiteral("group-back-away-7"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("back"));
        auto *first = f.W<QSlider>(QStringLiteral("back-count-1"));
        auto *fourth = f.W<QSlider>(QStringLiteral("back-count-4"));
        QVERIFY(first && fourth);
        // Sliders start at their maximum, so pressing the button untouched would send everyone
        // back.
        QCOMPARE(first->value(), 40);
        QCOMPARE(first->maximum(), 40);
        QCOMPARE(fourth->value(), 6);
        // A zero or unknown count leaves nothing to choose, so these two types get no slider.
        QVERIFY(!f.W(QStringLiteral("back-count-2")));
        QVERIFY(!f.W(QStringLiteral("back-count-3")));
        auto *hero = f.W<Toggle>(QStringLiteral("back-hero"));
        QVERIFY(hero && hero->On());
        const QStringList texts = WarFix::Texts(f.W(QStringLiteral("back-form")));
        QVERIFY(texts.contains(QStringLiteral("من: واحة الشمال")));
        // The expected text goes through the same duration formatter, so the test checks the
        // seconds used and not the format.
        QVERIFY(texts.contains(QStringLiteral("مدّة العودة ") + UiKit::Duration(3725)));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "war-back"));

        // A slider moved to 0 is still sent, as troop 4 with count 0. Troops 2 and 3, which had no
        // slider, are missing from the body.
        fourth->setValue(0);
        const int rallies = f.To("GET", "villages/1001/buildings/39/rally").size();
        f.Press(QStringLiteral("back-go"));
        const QJsonObject body = f.LastBody("POST", "villages/1001/troops/back");
        QCOMPARE(body["kind"].toString(), QStringLiteral("away"));
        QCOMPARE(body["villageId"].toInteger(), 7);
        QCOMPARE(body["oasisId"].toInteger(), 0);
        QCOMPARE(body["hero"].toBool(), true);
        QCOMPARE(body["troops"].toArray(),
            (QJsonArray { QJsonObject { { "troopId", 1 }, { "count", 40 } },
                QJsonObject { { "troopId", 4 }, { "count", 0 } } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("عادت القوات إلى قواعدها."));
        // Success leads back to the rally panel, and the extra rally read checked below comes from
        // drawing it anew.
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("rally"));
        QCOMPARE(f.To("GET", "villages/1001/buildings/39/rally").size(), rallies + 1);
        QCOMPARE(f.VillageReads(), 1);
    }

    void failed_send_back_reloads_the_same_form()
    {
        WarFix f;
        const QString form = QStringLiteral("GET villages/1001/troops/back?kind=&village=0&oasis=0");
        // With a zero and an unknown count and no hero, the form has neither sliders nor a hero
        // toggle, but it still offers its button. Pressing it sends an empty troop list and hero
        // false.
        f.Answer(form, BackForm(QJsonArray { Unit(2, "رامح", 0), Unit(3, "كشّاف", std::nullopt) }, false));
        f.Refuse(QStringLiteral("POST villages/1001/troops/back"), 409, "busy", "القوات في الطريق.");
        f.Open(QStringLiteral("back"));
        QVERIFY(!f.W(QStringLiteral("back-hero")));
        QVERIFY(f.W(QStringLiteral("back-go")));
        f.Press(QStringLiteral("back-go"));
        QCOMPARE(f.LastBody("POST", "villages/1001/troops/back")["troops"].toArray(), QJsonArray());
        QCOMPARE(f.LastBody("POST", "villages/1001/troops/back")["hero"].toBool(), false);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("القوات في الطريق."));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("back"));
        // The second read shows that the form is loaded again with the same query after a refusal.
        // The panel stays open, and the village is not read because nothing changed.
        QCOMPARE(f.To("GET", "villages/1001/troops/back?kind=&village=0&oasis=0").size(), 2);
        QCOMPARE(f.VillageReads(), 0);
    }

    void failed_rally_read_words_the_loading_line()
    {
        WarFix f;
        // Written straight into the reply table to give a 503 with no body. With no server message
        // to show, the loading line has to take its wording from the kind of failure.
        f.replies[RallyPath] = HttpReply { 503, QByteArray() };
        f.Open(QStringLiteral("rally"));
        QCOMPARE(
            f.Text(QStringLiteral("work-loading")), FailureText::Describe(ApiFailure::Server, QString()));
        QVERIFY(!f.W(QStringLiteral("rally-open-send")));
    }

    void rally_closed_or_redrawn_while_in_flight()
    {
        WarFix f;
        // Set before the panel opens, so the rally read itself is held and its answer arrives
        // after the panel has closed. That answer must draw nothing.
        auto held = f.http.HoldNext();
        f.host.OpenWork(QStringLiteral("rally"), WarFix::Slot, QStringLiteral("نقطة التجمّع"));
        f.host.CloseWork();
        held.Set(HttpReply { 200, QJsonDocument(Rally()).toJson() });
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("rally-open-send")));

        // A cancel whose panel is redrawn meanwhile: no crash, the old outcome dropped.
        f.Answer(
            RallyPath, Rally({ { "outgoing", QJsonArray { Movement(77, { { "canCancel", true } }) } } }));
        f.Open(QStringLiteral("rally"));
        // This hold catches the cancel's POST, since the rally has already been read. The send
        // panel then replaces the rally before the answer is released.
        auto hold = f.http.HoldNext();
        f.W<QAbstractButton>(QStringLiteral("movement-cancel-77"))->click();
        f.host.OpenWar(QStringLiteral("send"));
        f.Pump();
        hold.Set(HttpReply { 200, QByteArrayLiteral("{}") });
        f.Pump();
        // The cancel succeeded on the server, yet no toast appears, because the panel that started
        // it is gone by the time the answer comes.
        QVERIFY(f.host.Toasts.isEmpty());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

// Defines a main of its own, so this file has to be built as a separate executable from other test
// files that do the same.
QTEST_MAIN(WarRallyTest)
#include "tst_war_rally.moc"
