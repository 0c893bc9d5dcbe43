/*
 * Exercises the farm list of the war screen against canned HTTP replies. A test registers its
 * answers first, opens the "farms" panel so that the list is drawn from them, then presses widgets
 * found by object name. What follows is checked in three places: the recorded requests, the toasts
 * and the redrawn widgets. Replies can be held back to interleave a redraw or a change of panel
 * with a request in flight, and time moves by advancing the fixture's clock, not by waiting.
 */
#include "WarFixture.h"

#include "Screenshot.h"

namespace {
// Method and path together form the key under which a canned reply is registered, while the checks
// on sent requests take the two apart.
const QString FarmsPath = QStringLiteral("GET villages/1001/farms");
const QString RaidPath = QStringLiteral("POST villages/1001/farms/raid");

// The head count goes out as a string and the troop count as a number. The troop is fixed to id 1,
// which is also the first entry of the default kinds.
QJsonObject Farm(qint64 id, qint64 x, qint64 y, const QString &name, qint64 count = 20)
{
    return QJsonObject { { "id", id }, { "targetVillageId", 0 }, { "x", x }, { "y", y }, { "name", name },
        { "people", "34" }, { "troopId", 1 }, { "troopName", "جندي مشاة" }, { "count", count } };
}

QJsonObject Farms(bool gold = true, QJsonArray farms = {}, QJsonArray kinds = {})
{
    // An empty array counts as "not given" here, so a caller can't get a reply without kinds
    // through this parameter. add_request overwrites the key afterwards for that case.
    if (kinds.isEmpty())
        kinds = QJsonArray { Unit(1, "جندي مشاة", std::nullopt), Unit(5, "فارس", std::nullopt) };
    return QJsonObject { { "goldClub", gold }, { "max", 100 }, { "farms", farms }, { "kinds", kinds } };
}

// Ids run from 601 to 605 in list order, which the select-all and raid tests rely on. The first
// has 1500 troops so that digit grouping shows on its card, and the others keep the default of 20.
QJsonArray Five()
{
    return QJsonArray { Farm(601, 15, -9, "قرية مهجورة", 1500), Farm(602, 10, -3, "مزرعة التلّ"),
        Farm(603, 18, -11, "قرية الصخر"), Farm(604, 7, -12, "قرية البئر"), Farm(605, 1, 2, "قرية الرمل") };
}

// An empty code stands for a raid that was sent; a filled one marks a refusal whose message is
// shown as the reason.
QJsonObject Result(qint64 id, const QString &code = {}, const QString &message = {})
{
    return QJsonObject { { "farmId", id }, { "code", code }, { "message", message } };
}
} // namespace

class WarFarmsTest : public QObject {
    Q_OBJECT

    static void Check(WarFix &f, QList<qint64> ids)
    {
        // The toggles are looked up on the drawn list and used without a null check, so call this
        // after Open and with ids the reply contained. They are set on in the order given.
        for (qint64 id : ids)
            f.W<Toggle>(QStringLiteral("farm-check-") + QString::number(id))->SetOn(true);
    }

private slots:
    void without_the_gold_club_only_the_note()
    {
        // The reply carries five farms although the gold flag is false, so the test shows that the
        // flag decides and not an empty list.
        WarFix f;
        f.Answer(FarmsPath, Farms(false, Five()));
        f.Open(QStringLiteral("farms"));
        // Comparing the whole list of texts also proves that nothing else with text was drawn
        // beside the note.
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("work-list"))),
            QStringList { QStringLiteral("قائمة المزارع متضمنة في نادي الذهب.") });
        QVERIFY(Classes::Has(
            Element::QClass(f.W(QStringLiteral("work-list")), QStringLiteral("empty")), "empty"));
        for (const char *name : { "farm-601", "farm-all", "farm-raid", "farm-delete-all", "farm-add-form" })
            QVERIFY2(!f.W(QString::fromLatin1(name)), name);
    }

    void gold_club_without_farms_shows_the_note_and_the_add_form()
    {
        // Membership without farms must drop the controls that act on the list as a whole, yet
        // keep the form, or a first farm could not be added.
        WarFix f;
        f.Answer(FarmsPath, Farms(true));
        f.Open(QStringLiteral("farms"));
        // A search and not an exact comparison, because the add form puts its own texts into the
        // same list.
        QVERIFY(WarFix::Texts(f.W(QStringLiteral("work-list")))
                    .contains(QStringLiteral("لم تقم باضافة اي مزرعه.")));
        for (const char *name : { "farm-all", "farm-raid", "farm-delete-all" })
            QVERIFY2(!f.W(QString::fromLatin1(name)), name);
        QVERIFY(f.W(QStringLiteral("farm-add-form")));
        QCOMPARE(f.Text(QStringLiteral("farm-x")), QString());
        QCOMPARE(f.Text(QStringLiteral("farm-y")), QString());
        // The coordinates start empty but the count is prefilled with 5, so add_request has to
        // replace that text even to send an empty count.
        QCOMPARE(f.Text(QStringLiteral("farm-count")), QStringLiteral("5"));
        // The choices follow the order of the kinds in the reply; index 0 is troop 1 and index 1
        // is troop 5.
        QCOMPARE(
            f.W<Dropdown>(QStringLiteral("farm-kind"))->Choices(), (QStringList { "جندي مشاة", "فارس" }));
        QCOMPARE(f.W<Dropdown>(QStringLiteral("farm-kind"))->Index(), 0);
        QVERIFY(WarFix::Texts(f.W(QStringLiteral("farm-add-form"))).contains(QStringLiteral("اضافة مزرعه")));
    }

    void farm_cards_in_order_with_their_parts()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        QWidget *card = f.W(QStringLiteral("farm-601"));
        QVERIFY(card);
        const QStringList texts = WarFix::Texts(card);
        // The two U+200E marks keep the coordinates reading left to right inside a right-to-left
        // title; without them the sign and bar could be reordered on screen.
        QCOMPARE(texts.value(0), QStringLiteral("\u200E(15|-9)\u200E قرية مهجورة"));
        QCOMPARE(texts.value(1), QStringLiteral("السكان 34  ·  جندي مشاة 1,500"));
        // The check box first in the head, before the title; the delete link after it.
        QWidget *check = f.W(QStringLiteral("farm-check-601"));
        QVERIFY(Classes::Has(check, QStringLiteral("war-check")));
        QCOMPARE(Element::IndexOf(check), 0);
        QWidget *drop = f.W(QStringLiteral("farm-delete-601"));
        QCOMPARE(drop->parentWidget(), check->parentWidget());
        // An index above 1 leaves room for the title between the check box at 0 and the delete
        // link.
        QVERIFY(Element::IndexOf(drop) > 1);
        QVERIFY(Classes::Has(f.W(QStringLiteral("farm-raid")), QStringLiteral("selected")));
        QCOMPARE(f.Text(QStringLiteral("farm-delete-all")), QStringLiteral("حذف جميع المزارع"));
        // The order down the list: cards, action row, delete-all, add card.
        QWidget *list = Element::ContentOf(f.W(QStringLiteral("work-list")));
        // The named widgets may sit several levels deep, so this climbs to the ancestor that is a
        // direct child of the list before asking the layout for its position. Positions are then
        // comparable between cards and rows.
        const auto index = [list](QWidget *w) {
            while (w && w->parentWidget() != list)
                w = w->parentWidget();
            return list->layout()->indexOf(w);
        };
        QVERIFY(index(f.W(QStringLiteral("farm-605"))) < index(f.W(QStringLiteral("farm-raid"))));
        QVERIFY(index(f.W(QStringLiteral("farm-raid"))) < index(f.W(QStringLiteral("farm-delete-all"))));
        QVERIFY(index(f.W(QStringLiteral("farm-delete-all"))) < index(f.W(QStringLiteral("farm-add-form"))));
    }

    void select_all_both_ways()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        // One box is already on, so the first press must set the boxes and not flip them: flipping
        // would leave 602 off. The second press starts with all five on and clears them.
        Check(f, { 602 });
        f.Press(QStringLiteral("farm-all"));
        for (qint64 id : { 601, 602, 603, 604, 605 })
            QVERIFY(f.W<Toggle>(QStringLiteral("farm-check-") + QString::number(id))->On());
        f.Press(QStringLiteral("farm-all"));
        for (qint64 id : { 601, 602, 603, 604, 605 })
            QVERIFY(!f.W<Toggle>(QStringLiteral("farm-check-") + QString::number(id))->On());
    }

    void raid_with_nothing_checked_sends_nothing()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        f.Press(QStringLiteral("farm-raid"));
        // The whole toast list is compared, so exactly one hint may appear. The button must stay
        // enabled for the next try.
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("اختر مزرعة واحدة على الأقلّ.") });
        QVERIFY(f.To("POST", "villages/1001/farms/raid").isEmpty());
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("farm-raid"))->isEnabled());
    }

    void raid_results_data()
    {
        QTest::addColumn<QJsonArray>("results");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("reasons");
        // Results 601, 603 and 605 have no code and 602 and 604 do, which gives 3 sent out of 5.
        // The reasons keep the order of the results.
        QTest::newRow("mixed") << QJsonArray { Result(601), Result(602, "no_troops", "لا تكفي القوات."),
            Result(603), Result(604, "protected", "الهدف محميّ."), Result(605) }
                               << QStringLiteral("3 من 5")
                               << QStringList { "لا تكفي القوات.", "الهدف محميّ." };
        // With both results refused the summary reads 0 out of 2; the total comes from the
        // results.
        QTest::newRow("all refused") << QJsonArray { Result(602, "x", "أ"), Result(604, "y", "ب") }
                                     << QStringLiteral("0 من 2") << QStringList { "أ", "ب" };
    }
    void raid_results()
    {
        QFETCH(QJsonArray, results);
        QFETCH(QString, summary);
        QFETCH(QStringList, reasons);
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        // The raid reply is canned and doesn't depend on the boxes: the mixed row returns five
        // results although two farms are checked, which shows that the summary counts results and
        // not the selection.
        f.Answer(RaidPath, QJsonObject { { "results", results } });
        f.Open(QStringLiteral("farms"));
        Check(f, { 604, 602 });
        f.Press(QStringLiteral("farm-raid"));
        // The boxes were switched on as 604, then 602, but the ids must be sent as 602, 604: list
        // order, not click order.
        QCOMPARE(
            f.LastBody("POST", "villages/1001/farms/raid")["farmIds"].toArray(), (QJsonArray { 602, 604 }));
        // One read from opening the panel and one reload after the raid. The summary is looked up
        // after that reload, so it has to survive the redraw.
        QCOMPARE(f.To("GET", "villages/1001/farms").size(), 2);
        QWidget *running = f.W(QStringLiteral("work-running"));
        QWidget *line = Element::QClass(running, QStringLiteral("work-line"));
        QVERIFY(line);
        QCOMPARE(WarFix::Texts(line), (QStringList { "أُرسلت الغارات", summary }));
        QStringList shown;
        for (auto *r : Element::QAllClass(running, QStringLiteral("option-reason")))
            shown << qobject_cast<QLabel *>(r)->text();
        QCOMPARE(shown, reasons);
        // The toast is the same for the row in which both raids were refused; it reports that the
        // request was accepted, not how the single raids went.
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("بدأ الهجوم على المزارع."));
        QCOMPARE(f.VillageReads(), 1);
        QVERIFY(Screenshot::SaveAllSizes(f.host.RootBox(), "war-farms"));
    }

    void failed_raid_enables_the_button_again()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        // A refusal of the whole request, unlike refused farms inside a successful reply. The
        // server's message becomes the toast, and neither the list nor the village is read again.
        f.Refuse(RaidPath, 409, "busy", "غارة أخرى جارية.");
        f.Open(QStringLiteral("farms"));
        Check(f, { 601 });
        f.Press(QStringLiteral("farm-raid"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("غارة أخرى جارية."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("farm-raid"))->isEnabled());
        QCOMPARE(f.To("GET", "villages/1001/farms").size(), 1);
        QCOMPARE(f.VillageReads(), 0);
    }

    void panel_switched_during_the_reload_gets_no_summary()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Answer(RaidPath, QJsonObject { { "results", QJsonArray { Result(601, "x", "مرفوض") } } });
        f.Open(QStringLiteral("farms"));
        Check(f, { 601 });
        // The reload after the raid is held; the player opens the simulator meanwhile.
        f.W<QAbstractButton>(QStringLiteral("farm-raid"))->click();
        // The hold is set after the click, so it misses the raid's POST and catches the next
        // request, the reload of the list. Setting it before the click would hold the raid itself.
        auto reload = f.http.HoldNext();
        f.Pump();
        QCOMPARE(f.To("POST", "villages/1001/farms/raid").size(), 1);
        // The second read is the held one, still unanswered when the simulator opens.
        QCOMPARE(f.To("GET", "villages/1001/farms").size(), 2);
        f.host.OpenWar(QStringLiteral("simulator"));
        f.Pump();
        reload.Set(HttpReply { 200, QJsonDocument(Farms(true, Five())).toJson() });
        f.Pump();
        // The late reload must not write the raid's summary or reasons into the panel that has
        // taken the place of the list. The toast and the village read belong to the raid itself
        // and still happen.
        QVERIFY(!Element::QClass(f.W(QStringLiteral("work-running")), QStringLiteral("work-line")));
        QVERIFY(!Element::QClass(f.W(QStringLiteral("work-running")), QStringLiteral("option-reason")));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("بدأ الهجوم على المزارع."));
        QCOMPARE(f.VillageReads(), 1);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void delete_all_arms_then_deletes_within_four_seconds()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        f.Press(QStringLiteral("farm-delete-all"));
        QCOMPARE(f.Text(QStringLiteral("farm-delete-all")), QStringLiteral("اضغط للتأكيد"));
        QVERIFY(f.To("DELETE", "villages/1001/farms").isEmpty());
        // One millisecond short of four seconds: the button is still armed, so the next press
        // sends the DELETE. The first press has sent nothing.
        f.time.Advance(3999);
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("farm-delete-all")), QStringLiteral("اضغط للتأكيد"));
        f.Press(QStringLiteral("farm-delete-all"));
        QCOMPARE(f.To("DELETE", "villages/1001/farms").size(), 1);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("حُذفت المزارع كلّها."));
        QCOMPARE(f.VillageReads(), 1);
    }

    void delete_all_after_four_seconds_only_arms_again()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        f.Press(QStringLiteral("farm-delete-all"));
        // Just past the limit the caption falls back to its first wording, and the next press
        // counts as a first one again: it arms and sends nothing.
        f.time.Advance(4001);
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("farm-delete-all")), QStringLiteral("حذف جميع المزارع"));
        f.Press(QStringLiteral("farm-delete-all"));
        QCOMPARE(f.Text(QStringLiteral("farm-delete-all")), QStringLiteral("اضغط للتأكيد"));
        QVERIFY(f.To("DELETE", "villages/1001/farms").isEmpty());
    }

    void delete_one_in_a_single_tap()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        f.Press(QStringLiteral("farm-delete-603"));
        // A single farm needs no confirming press, unlike the button for the whole list. The
        // second list read below is the reload that follows.
        QCOMPARE(f.To("DELETE", "villages/1001/farms/603").size(), 1);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("حُذفت المزرعة."));
        QCOMPARE(f.To("GET", "villages/1001/farms").size(), 2);
    }

    void add_request_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("kinds");
        QTest::addColumn<QJsonObject>("body");
        // Empty fields are sent as 0 and don't block the request, and the first kind gives troop
        // 1.
        QTest::newRow("empty") << ""
                               << ""
                               << "" << 0 << true
                               << QJsonObject { { "x", 0 }, { "y", 0 }, { "troopId", 1 }, { "count", 0 } };
        // Arabic-Indic digits are read as numbers, also after an ASCII minus sign: ١٥ becomes 15
        // and -٩ becomes -9. Index 1 selects troop 5.
        QTest::newRow("arabic-indic")
            << QStringLiteral("١٥") << QStringLiteral("-٩") << QStringLiteral("٢٠") << 1 << true
            << QJsonObject { { "x", 15 }, { "y", -9 }, { "troopId", 5 }, { "count", 20 } };
        // A field must be a number as a whole: "1x" gives 0, not 1.
        QTest::newRow("unreadable") << "abc"
                                    << "1x"
                                    << "many" << 1 << true
                                    << QJsonObject { { "x", 0 }, { "y", 0 }, { "troopId", 5 },
                                           { "count", 0 } };
        // Without kinds there is nothing to choose, and the request goes out with troop id 0.
        QTest::newRow("no kinds") << "3"
                                  << "4"
                                  << "5" << 0 << false
                                  << QJsonObject { { "x", 3 }, { "y", 4 }, { "troopId", 0 }, { "count", 5 } };
    }
    void add_request()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, count);
        QFETCH(int, kind);
        QFETCH(bool, kinds);
        QFETCH(QJsonObject, body);
        WarFix f;
        // Kept as an object so that the kinds can be emptied after the builder has filled in its
        // defaults.
        QJsonObject farms = Farms(true);
        if (!kinds)
            farms["kinds"] = QJsonArray {};
        f.Answer(FarmsPath, farms);
        f.Open(QStringLiteral("farms"));
        if (!kinds)
            QVERIFY(f.W<Dropdown>(QStringLiteral("farm-kind"))->Choices().isEmpty());
        f.Type(QStringLiteral("farm-x"), x);
        f.Type(QStringLiteral("farm-y"), y);
        f.Type(QStringLiteral("farm-count"), count);
        f.W<Dropdown>(QStringLiteral("farm-kind"))->SetIndex(kind);
        f.Press(QStringLiteral("farm-add"));
        QCOMPARE(f.LastBody("POST", "villages/1001/farms"), body);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُضيفت المزرعة."));
        QCOMPARE(f.To("GET", "villages/1001/farms").size(), 2);
    }

    void list_redrawn_while_a_raid_runs()
    {
        WarFix f;
        f.Answer(FarmsPath, Farms(true, Five()));
        f.Open(QStringLiteral("farms"));
        Check(f, { 601 });
        // Set before the click, so the raid's POST itself is held while the same panel is opened
        // again over it.
        auto held = f.http.HoldNext();
        QPointer<QAbstractButton> raid = f.W<QAbstractButton>(QStringLiteral("farm-raid"));
        raid->click();
        f.host.OpenWar(QStringLiteral("farms"));
        f.Pump();
        held.Set(HttpReply { 409, QByteArrayLiteral("{\"code\":\"busy\"}") });
        f.Pump();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
        // The button is looked up again by name, since the redraw may have replaced the one that
        // was clicked. A busy state left over from the old raid would show here.
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("farm-raid"))->isEnabled());
    }
};

// Generates main for this class. The moc file has to be included after it because a Q_OBJECT class
// defined in a .cpp has its meta-object code compiled in the same unit.
QTEST_MAIN(WarFarmsTest)
#include "tst_war_farms.moc"
