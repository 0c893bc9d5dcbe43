/*
 * Drives the market screen through its panels against scripted replies and checks what a player
 * would see and what the server would receive. A typical test scripts the replies, opens a panel,
 * types and presses by element name, then compares drawn texts, recorded request bodies, toasts
 * and the number of village reads. Sending and NPC exchange both go in two steps, a preview that
 * draws a plan and a confirmation that orders it. Tests about timing hold back a reply, so the
 * hold must be set just before the action that makes the request.
 */
#include "MarketFixture.h"
#include "kit/FailureText.h"

#include "Screenshot.h"

#include <algorithm>
#include "TestAssets.h"

namespace {
// These keys spell out village 1001 and slot 23 instead of building on MarketFix::Base, so a
// change to the fixture's constants has to be repeated here or the scripted replies no longer
// match.
const QString MarketPath = QStringLiteral("GET villages/1001/buildings/23/market");
const QString PreviewPath = QStringLiteral("POST villages/1001/buildings/23/market/send/preview");
const QString SendPath = QStringLiteral("POST villages/1001/buildings/23/market/send");
const QString NpcPreviewPath = QStringLiteral("POST villages/1001/buildings/23/market/npc/preview");
const QString NpcPath = QStringLiteral("POST villages/1001/buildings/23/market/npc");

QJsonObject Plan(qint64 target = 55)
{
    // The reply carries no resources, so the amounts on a plan card have to come from what was
    // previewed. 754 seconds is 12 * 60 + 34, drawn as 0:12:34.
    return QJsonObject { { "targetId", target }, { "x", 14 }, { "y", -5 }, { "villageName", "قرية الوادي" },
        { "playerId", 77 }, { "playerName", "demo" }, { "seconds", 754 }, { "merchants", 2 } };
}

QJsonObject Trip(qint64 id, bool back, int repeat)
{
    // The third amount is 0 on purpose of the chip count: a returning trip is expected to mark all
    // four chips, the zero one included.
    return QJsonObject { { "taskId", id }, { "playerId", 5 }, { "playerName", "Ali" }, { "villageId", 9 },
        { "villageName", "واحة" }, { "remainingSeconds", 90 }, { "merchants", 3 },
        { "resources", Four(100, 200, 0, 50) }, { "back", back }, { "repeat", repeat } };
}

QJsonObject NpcPlan(const QJsonObject &over = {})
{
    // An empty code stands for a trade that can be made. A test sets code and message to get a
    // refused plan, or rest to get one with resources left over.
    QJsonObject o { { "resources", Four(2500, 2500, 2500, 2500) }, { "total", 10000 }, { "rest", 0 },
        { "cost", 3 }, { "gold", 12345 }, { "code", "" }, { "message", "" } };
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonArray NpcBody(const RecordedRequest &r)
{
    // A missing or wrongly typed "resources" yields an empty array, which fails a comparison with
    // four entries instead of crashing.
    return r.Json().object()["resources"].toArray();
}

int ShortChips(QWidget *scope)
{
    const auto chips = Probe::Chips(scope);
    return int(std::count_if(chips.begin(), chips.end(), [](const ChipRow::Chip &c) { return c.shortOf; }));
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without the ending.
class MarketTest : public QObject {
    Q_OBJECT

private slots:
    // ---- dispatch and tab row ----

    void dispatch_reads_each_panel_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("request");
        QTest::newRow("market") << "market"
                                << "GET villages/1001/buildings/23/market";
        // The send, own offers and NPC panels draw from one and the same read, so their rows
        // expect an identical request. The offers panel has its own path and begins at page 0.
        QTest::newRow("own") << "market-own"
                             << "GET villages/1001/buildings/23/market";
        QTest::newRow("npc") << "market-npc"
                             << "GET villages/1001/buildings/23/market";
        QTest::newRow("offers") << "market-offers"
                                << "GET villages/1001/buildings/23/market/offers?page=0";
        QTest::newRow("routes") << "market-routes"
                                << "GET villages/1001/buildings/23/market/routes";
        QTest::newRow("treasury") << "treasury"
                                  << "GET villages/1001/buildings/23/treasury";
        QTest::newRow("artefact") << "treasury-artefact"
                                  << "GET villages/1001/buildings/23/treasury/artefacts/0";
    }
    void dispatch_reads_each_panel()
    {
        QFETCH(QString, panel);
        QFETCH(QString, request);
        MarketFix f;
        // Drops anything recorded while the fixture was built, so the comparison below can demand
        // exactly one request and not merely find the right one among others.
        f.http.Requests.clear();
        f.Finish(f.market.LoadAsync(panel, MarketFix::Slot));
        QCOMPARE(f.Paths(), QStringList { request });
        f.http.Requests.clear();
        // A panel key that belongs to another screen must cause no request at all.
        f.Finish(f.market.LoadAsync(QStringLiteral("barracks"), MarketFix::Slot));
        QCOMPARE(f.Paths(), QStringList());
    }

    void failed_read_shows_describe_text()
    {
        MarketFix f;
        // The body is empty, so there is no server message to show and the text must follow from
        // the kind of failure alone.
        f.replies[MarketPath] = HttpReply { 503, QByteArray() };
        f.Open(QStringLiteral("market"));
        QCOMPARE(
            f.Text(QStringLiteral("work-loading")), FailureText::Describe(ApiFailure::Server, QString()));
        QVERIFY(!f.W(QStringLiteral("market-send")));
    }

    void late_result_for_a_moved_panel_draws_nothing()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        // Set before Open, so it is the market read itself that stays unanswered while the panel
        // moves on.
        auto hold = f.http.HoldNext();
        f.Open(QStringLiteral("market"));
        f.host.OpenWork(QStringLiteral("troops"), 22, QStringLiteral("الثكنة"));
        // A good reply, the kind that would normally draw the form. Its absence below can
        // therefore only come from the panel having changed, not from a failed read.
        hold.Set(HttpReply { 200, QJsonDocument(MarketJson()).toJson() });
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("market-send")));
        QVERIFY(!f.W(QStringLiteral("market-tab-market")));
    }

    void tab_row_in_order_with_the_open_one_selected()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Open(QStringLiteral("market-npc"));
        const QStringList keys { "market", "market-offers", "market-own", "market-npc", "market-routes" };
        const QStringList captions { "إرسال الموارد", "شراء", "بيع", "مبادلة NPC", "طرق التجارة" };
        // Starts at the largest int so the first tab passes; after that each tab must lie strictly
        // left of the one before. Positions 300, 220, 140 pass, while 300, 220, 220 fail.
        int lastX = std::numeric_limits<int>::max();
        for (int i = 0; i < keys.size(); ++i) {
            auto *tab = f.W<QAbstractButton>(QStringLiteral("market-tab-") + keys[i]);
            QVERIFY(tab);
            QCOMPARE(Button::CaptionOf(tab), captions[i]);
            QVERIFY(Classes::Has(tab, QStringLiteral("war-tab")));
            QCOMPARE(Classes::Has(tab, QStringLiteral("selected")), keys[i] == QLatin1String("market-npc"));
            // Measured against the root, so the positions compare correctly even if the tabs do
            // not share a direct parent.
            const int x = tab->mapTo(f.Root(), QPoint(0, 0)).x();
            QVERIFY2(x < lastX, "tabs run from the right");
            lastX = x;
        }
        QVERIFY(Element::Q(f.W(QStringLiteral("work-running")), QStringLiteral("market-tab-market")));
        f.Press(QStringLiteral("market-tab-market"));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("market"));
        // Switching tabs must keep the building slot, since the slot is part of the path of the
        // next read.
        QCOMPARE(f.host.WorkSlot(), MarketFix::Slot);
        QVERIFY(f.W(QStringLiteral("market-send")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("market-tab-market")), QStringLiteral("selected")));
    }

    void header_lines()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Open(QStringLiteral("market-own"));
        const QStringList texts = MarketFix::Texts(f.W(QStringLiteral("work-list")));
        QVERIFY(texts.contains(QStringLiteral("التجار")));
        // Free merchants over all merchants, from the default reply's 7 and 10. The capacity of
        // 1250 is drawn with a thousands separator.
        QVERIFY(texts.contains(QStringLiteral("7/10")));
        QVERIFY(texts.contains(QStringLiteral("كل تاجر يستطيع حمل 1,250 وحدة من الموارد.")));
    }

    // ---- resource send form ----

    void repeat_choice_data()
    {
        QTest::addColumn<bool>("club");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<QStringList>("choices");
        // The gold club decides first: with it there are three choices whether or not plus is
        // active. Plus alone gives two, and with neither there is no dropdown.
        QTest::newRow("neither") << false << false << QStringList();
        QTest::newRow("plus") << false << true << QStringList { "1x", "2x" };
        QTest::newRow("club") << true << false << QStringList { "1x", "2x", "3x" };
        QTest::newRow("both") << true << true << QStringList { "1x", "2x", "3x" };
    }
    void repeat_choice()
    {
        QFETCH(bool, club);
        QFETCH(bool, plus);
        QFETCH(QStringList, choices);
        MarketFix f;
        f.Answer(MarketPath, MarketJson({ { "goldClub", club }, { "plusActive", plus } }));
        f.Answer(PreviewPath, Plan());
        f.Open(QStringLiteral("market"));
        auto *repeat = f.W<Dropdown>(QStringLiteral("market-repeat"));
        QCOMPARE(bool(repeat), !choices.isEmpty());
        // Without a dropdown the request still carries a repeat, and it has to be 1.
        int expected = 1;
        if (repeat) {
            QCOMPARE(repeat->Choices(), choices);
            QCOMPARE(repeat->Index(), 0);
            QVERIFY(Classes::Has(repeat, QStringLiteral("war-dropdown")));
            // Indexes start at 0 while the repeat sent starts at 1: with three choices the last
            // index is 2 and the body must say 3.
            repeat->SetIndex(choices.size() - 1);
            expected = int(choices.size());
        }
        f.Press(QStringLiteral("market-preview"));
        const auto sent
            = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/send/preview"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].Json().object()["repeat"].toInt(), expected);
    }

    void preview_body_data()
    {
        QTest::addColumn<QStringList>("typed"); // r1..r4, x, y, name
        QTest::addColumn<QJsonObject>("body");
        // With no target typed, x, y and name are left out altogether, and targetId 0 is sent.
        // Blank amounts go as 0.
        QTest::newRow("blank target") << QStringList { "", "", "", "", "", "",
            "" } << QJsonObject { { "targetId", 0 }, { "resources", Four(0, 0, 0, 0) }, { "repeat", 1 } };
        QTest::newRow("cell") << QStringList { "100", "", "", "", "14", "-5", "" }
                              << QJsonObject { { "targetId", 0 }, { "x", 14 }, { "y", -5 },
                                     { "resources", Four(100, 0, 0, 0) }, { "repeat", 1 } };
        // Spaces around the name are cut, but the one between its two words stays.
        QTest::newRow("trimmed name") << QStringList { "", "", "", "", "", "", "  قرية الوادي " }
                                      << QJsonObject { { "targetId", 0 }, { "name", "قرية الوادي" },
                                             { "resources", Four(0, 0, 0, 0) }, { "repeat", 1 } };
        // Arabic digits are read as numbers, so the first field gives 123 and the fourth 45.
        // Letters count as 0, and -5 is passed on unchanged. The letter in the x field with y left
        // blank counts as no cell, so neither coordinate appears.
        QTest::newRow("arabic digits, letters, minus") << QStringList { "١٢٣", "abc", "-5", "٤٥", "x", "",
            "" } << QJsonObject { { "targetId", 0 }, { "resources", Four(123, 0, -5, 45) }, { "repeat", 1 } };
    }
    void preview_body()
    {
        QFETCH(QStringList, typed);
        QFETCH(QJsonObject, body);
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(PreviewPath, Plan());
        f.Open(QStringLiteral("market"));
        const QStringList fields { "market-r1", "market-r2", "market-r3", "market-r4", "market-x", "market-y",
            "market-name" };
        for (int i = 0; i < fields.size(); ++i)
            f.Type(fields[i], typed[i]);
        f.Press(QStringLiteral("market-preview"));
        const auto sent
            = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/send/preview"));
        QCOMPARE(sent.size(), 1);
        // Compares the whole object, so a stray key such as an empty name fails the test just as a
        // wrong value does.
        QCOMPARE(sent[0].Json().object(), body);
    }

    void plan_card_then_confirm_sends_the_plan()
    {
        MarketFix f;
        // The gold club is needed here because the repeat dropdown used below is not drawn without
        // it.
        f.Answer(MarketPath, MarketJson({ { "goldClub", true } }));
        f.Answer(PreviewPath, Plan(55));
        f.Answer(SendPath, Plan(55));
        f.Open(QStringLiteral("market"));
        f.Type(QStringLiteral("market-r1"), QStringLiteral("1500"));
        f.Type(QStringLiteral("market-r4"), QStringLiteral("20"));
        f.Type(QStringLiteral("market-x"), QStringLiteral("14"));
        f.Type(QStringLiteral("market-y"), QStringLiteral("-5"));
        f.W<Dropdown>(QStringLiteral("market-repeat"))->SetIndex(1);
        f.Press(QStringLiteral("market-preview"));
        QWidget *plan = f.W(QStringLiteral("market-plan"));
        QVERIFY(plan);
        QVERIFY(Classes::Has(plan, QStringLiteral("war-plan")));
        QVERIFY(Element::Q(f.W(QStringLiteral("work-running")), QStringLiteral("market-plan")));
        // The preview button must be usable again once the reply is in, or the player could not
        // correct the form and preview a second time.
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("market-preview"))->isEnabled());
        const QStringList texts = MarketFix::Texts(plan);
        QVERIFY(texts.contains(QStringLiteral("تأكيد الإرسال")));
        // The left-to-right marks around the cell keep "14|-5" in that order inside the
        // right-to-left line. Without them the brackets, the bar and the minus could be displayed
        // in another order.
        QVERIFY(texts.contains(QStringLiteral("قرية الوادي  \u200E(14|-5)\u200E  ·  demo")));
        QVERIFY(texts.contains(QStringLiteral("المدّة 0:12:34")));
        QVERIFY(texts.contains(QStringLiteral("التجار 2")));
        // This is the amount typed into the first field; the scripted plan holds no resources.
        QVERIFY(texts.contains(QStringLiteral("1,500")));

        // Edits after the preview do not reach the confirmation.
        f.Type(QStringLiteral("market-r1"), QStringLiteral("9"));
        f.Type(QStringLiteral("market-x"), QStringLiteral("1"));
        // Three edits after the preview, each one visible in the request if the form were read
        // again: 9 instead of 1500, a different cell, and 1x instead of 2x.
        f.W<Dropdown>(QStringLiteral("market-repeat"))->SetIndex(0);
        const int reads = f.VillageReads();
        f.Press(QStringLiteral("market-go"));
        const auto sent = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/send"));
        // The preview went to a longer path that starts the same way, so a count of one also shows
        // that it is not mistaken for the order.
        QCOMPARE(sent.size(), 1);
        // The target is now the plan's id, 55, in place of the typed cell, so the order goes to
        // the village the player saw on the card. Resources and repeat are those of the preview.
        QCOMPARE(sent[0].Json().object(),
            (QJsonObject { { "targetId", 55 }, { "resources", Four(1500, 0, 0, 20) }, { "repeat", 2 } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("انطلق التجار."));
        QVERIFY(!f.W(QStringLiteral("market-plan")));
        QCOMPARE(f.W<TextField>(QStringLiteral("market-r1"))->Value(), QString());
        // A sent order is followed by exactly one village read, because the stock shown outside
        // this panel has changed too.
        QCOMPARE(f.VillageReads(), reads + 1);
        // One read from opening the panel and one after the order, the latter giving the empty
        // form checked above.
        QCOMPARE(f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("market")).size(), 2);
    }

    void failed_send_keeps_the_plan()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(PreviewPath, Plan());
        // Preview succeeds and only the order is refused, which is the state where a plan is on
        // screen and could be lost.
        f.Refuse(SendPath, 400, QStringLiteral("no_merchants"), QStringLiteral("لا يكفي التجار."));
        f.Open(QStringLiteral("market"));
        f.Press(QStringLiteral("market-preview"));
        const int reads = f.VillageReads();
        f.Press(QStringLiteral("market-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("لا يكفي التجار."));
        // The plan stays with its button enabled, so the player can try again without repeating
        // the preview.
        QVERIFY(f.W(QStringLiteral("market-plan")));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("market-go"))->isEnabled());
        // A refused order changed nothing in the village, so it must not cause a village read.
        QCOMPARE(f.VillageReads(), reads);
    }

    void second_preview_replaces_or_removes_the_plan()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(PreviewPath, Plan(55));
        f.Open(QStringLiteral("market"));
        f.Press(QStringLiteral("market-preview"));
        // Scripting the same key again replaces the earlier reply, so the second press gets a plan
        // for target 66.
        f.Answer(PreviewPath, Plan(66));
        f.Press(QStringLiteral("market-preview"));
        // Counts by class, not by name, since looking up one name would not reveal a second card
        // left behind.
        QCOMPARE(
            Element::QAllClass(f.W(QStringLiteral("work-running")), QStringLiteral("war-plan")).size(), 1);
        f.Refuse(PreviewPath, 404, QStringLiteral("not_found"), QStringLiteral("لا قرية هنا"));
        f.Press(QStringLiteral("market-preview"));
        // A failed preview also takes away the earlier plan. Otherwise the player could confirm
        // target 66 while the form asks for something else.
        QVERIFY(!f.W(QStringLiteral("market-plan")));
        // Here the expected toast is looked up from the error code, while the refused order above
        // is expected to show the server's own message.
        QCOMPARE(f.host.Toasts.last(), FailureText::Reason(QStringLiteral("not_found")));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("market-preview"))->isEnabled());
    }

    void send_to_fills_one_drawing_and_waits_past_a_failed_read()
    {
        MarketFix f;
        // Leaves a target with the host before the panel opens, to be picked up by the next form
        // that is drawn.
        f.host.Handed().SetMarketTo({ 12, -7 });
        // The first read fails on purpose: no form is drawn, so the waiting target must not be
        // used up by it.
        f.replies[MarketPath] = HttpReply { 500, QByteArray() };
        f.Open(QStringLiteral("market"));
        QVERIFY(!f.W(QStringLiteral("market-x")));
        f.Answer(MarketPath, MarketJson());
        f.Open(QStringLiteral("market"));
        QCOMPARE(f.Text(QStringLiteral("market-x")), QStringLiteral("12"));
        QCOMPARE(f.Text(QStringLiteral("market-y")), QStringLiteral("-7"));
        // Going to another tab and back draws the form anew. The fields must then be blank, as the
        // target is meant for a single drawing only.
        f.Open(QStringLiteral("market-own"));
        f.Open(QStringLiteral("market"));
        QCOMPARE(f.Text(QStringLiteral("market-x")), QString());
        QCOMPARE(f.Text(QStringLiteral("market-y")), QString());
    }

    // ---- trips ----

    void trips()
    {
        MarketFix f;
        // One trip of each kind: 1 is incoming, 2 is returning, and 3 is outgoing with a repeat of
        // 2. All three carry the same place and amounts, so the differences checked below come
        // from the list and the two flags.
        f.Answer(MarketPath,
            MarketJson({ { "coming", QJsonArray { Trip(1, false, 1) } },
                { "going", QJsonArray { Trip(2, true, 1), Trip(3, false, 2) } } }));
        f.Open(QStringLiteral("market"));
        const QStringList list = MarketFix::Texts(f.W(QStringLiteral("work-list")));
        QVERIFY(list.contains(QStringLiteral("التجار القادمون  (1)")));
        QVERIFY(list.contains(QStringLiteral("تجارك  (2)")));
        const QStringList coming = MarketFix::Texts(f.W(QStringLiteral("trip-1")));
        QVERIFY(coming.contains(QStringLiteral("من واحة  ·  Ali")));
        QVERIFY(coming.contains(QStringLiteral("يصل بعد")));
        // An incoming trip leaves out the merchant count although the reply contains 3. The texts
        // are joined so that the count is also found inside a longer line.
        QVERIFY(!coming.join('|').contains(QStringLiteral("التجار 3")));
        const QStringList back = MarketFix::Texts(f.W(QStringLiteral("trip-2")));
        QVERIFY(back.contains(QStringLiteral("العودة من واحة")));
        QVERIFY(back.contains(QStringLiteral("التجار 3")));
        const QStringList out = MarketFix::Texts(f.W(QStringLiteral("trip-3")));
        QVERIFY(out.contains(QStringLiteral("إلى واحة")));
        // The repeat is added to the merchant line only from 2 upwards; trip 2, with repeat 1,
        // shows the plain count.
        QVERIFY(out.contains(QStringLiteral("التجار 3  ·  تكرار x2")));
        for (const char *id : { "trip-1", "trip-2", "trip-3" })
            QVERIFY(Classes::Has(f.W(QString::fromLatin1(id)), QStringLiteral("movement")));
        QWidget *backCost = Element::QClass(f.W(QStringLiteral("trip-2")), QStringLiteral("cost-row"));
        QVERIFY(Classes::Has(backCost, QStringLiteral("back")));
        // On the way home all four chips carry the short mark, even the third, whose amount is 0.
        // The outgoing trip has none marked.
        QCOMPARE(ShortChips(backCost), 4);
        QWidget *outCost = Element::QClass(f.W(QStringLiteral("trip-3")), QStringLiteral("cost-row"));
        QVERIFY(!Classes::Has(outCost, QStringLiteral("back")));
        QCOMPARE(ShortChips(outCost), 0);
    }

    void empty_trips()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Open(QStringLiteral("market"));
        const QStringList list = MarketFix::Texts(f.W(QStringLiteral("work-list")));
        QVERIFY(list.contains(QStringLiteral("التجار القادمون  (0)")));
        // Both lists are empty, and each needs its own line saying so.
        QCOMPARE(list.count(QStringLiteral("لا شيء.")), 2);
    }

    // ---- NPC exchange ----

    void npc_blanks_and_letters_go_as_null()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(NpcPreviewPath, NpcPlan());
        f.Open(QStringLiteral("market-npc"));
        // The limit in the label is the resource's max from the market reply.
        QCOMPARE(f.W<TextField>(QStringLiteral("npc-r1"))->LabelText(), QStringLiteral("الخشب (حتى 8,000)"));
        // The present total is the sum of the four stocks: 1000 + 2000 + 3000 + 4000.
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("npc-now"))).contains(QStringLiteral("10,000")));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("work-list")))
                    .contains(QStringLiteral("تكلفة المبادلة 3 ذهب، ولديك 12,345.")));
        // Pressed before anything is typed, so the first request shows what four untouched fields
        // send.
        f.Press(QStringLiteral("npc-preview"));
        f.Type(QStringLiteral("npc-r1"), QStringLiteral(" ٣٠٠ "));
        f.Type(QStringLiteral("npc-r2"), QStringLiteral("abc"));
        f.Type(QStringLiteral("npc-r3"), QStringLiteral("  "));
        f.Type(QStringLiteral("npc-r4"), QStringLiteral("-1"));
        f.Press(QStringLiteral("npc-preview"));
        const auto sent
            = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/npc/preview"));
        QCOMPARE(sent.size(), 2);
        // A blank field goes as null, not 0, which keeps "no wish for this resource" apart from
        // "none of it". Letters and bare spaces count as blank here, unlike in the send form,
        // where they become 0.
        QCOMPARE(NpcBody(sent[0]), (QJsonArray { QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue() }));
        // The Arabic digits are read as 300 in spite of the spaces around them, and -1 is passed
        // on unchanged.
        QCOMPARE(NpcBody(sent[1]), (QJsonArray { 300, QJsonValue(), QJsonValue(), -1 }));
    }

    void npc_plan_and_trade_with_the_plan_amounts()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        // The plan's cost of 5 differs from the market reply's 3, so the button text below proves
        // which of the two is used.
        f.Answer(NpcPreviewPath, NpcPlan({ { "resources", Four(4000, 3000, 2000, 1000) }, { "cost", 5 } }));
        f.Answer(NpcPath, NpcPlan());
        f.Open(QStringLiteral("market-npc"));
        f.Type(QStringLiteral("npc-r1"), QStringLiteral("4000"));
        f.Press(QStringLiteral("npc-preview"));
        // Only the first field was typed. The plan writes its amounts into the others, so the
        // player sees the full split that will be traded.
        QCOMPARE(f.Text(QStringLiteral("npc-r2")), QStringLiteral("3000"));
        QCOMPARE(f.Text(QStringLiteral("npc-r4")), QStringLiteral("1000"));
        QWidget *plan = f.W(QStringLiteral("npc-plan"));
        QVERIFY(plan);
        QVERIFY(Element::Q(f.W(QStringLiteral("npc-result")), QStringLiteral("npc-plan")));
        // Nothing is left over in this plan, so no warning is expected.
        QVERIFY(!Element::QClass(plan, QStringLiteral("danger")));
        QCOMPARE(f.Text(QStringLiteral("npc-go")), QStringLiteral("مبادلة الآن (5 ذهب)"));
        // An edit after the plan was drawn; the trade must still send 4000 for the first resource,
        // not 1.
        f.Type(QStringLiteral("npc-r1"), QStringLiteral("1"));
        const int reads = f.VillageReads();
        f.Press(QStringLiteral("npc-go"));
        const auto sent = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/npc"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(NpcBody(sent[0]), Four(4000, 3000, 2000, 1000));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تمّت المبادلة."));
        QCOMPARE(f.VillageReads(), reads + 1);
        // After the trade the panel is drawn afresh: the fields are blank and the used plan is
        // gone, so it cannot be ordered twice.
        QCOMPARE(f.Text(QStringLiteral("npc-r1")), QString());
        QVERIFY(!f.W(QStringLiteral("npc-plan")));
    }

    void npc_plan_states_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("go");
        QTest::newRow("rest 0") << NpcPlan() << false << true;
        // Resources left over bring a warning but do not stop the trade: the button stays.
        QTest::newRow("rest left") << NpcPlan({ { "rest", 120 } }) << true << true;
        // A refused plan still draws its card, with the message in place of the button. Its rest
        // is 0, so the warning stays away as well.
        QTest::newRow("refused") << NpcPlan(
            { { "code", "no_gold" }, { "message", "الذهب لا يكفي." }, { "cost", 0 } })
                                 << false << false;
    }
    void npc_plan_states()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(bool, danger);
        QFETCH(bool, go);
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(NpcPreviewPath, plan);
        f.Open(QStringLiteral("market-npc"));
        f.Press(QStringLiteral("npc-preview"));
        QWidget *card = f.W(QStringLiteral("npc-plan"));
        QVERIFY(card);
        // Looks inside the card only, so a warning elsewhere in the panel would not count.
        QCOMPARE(bool(Element::QClass(card, QStringLiteral("danger"))), danger);
        QCOMPARE(bool(f.W(QStringLiteral("npc-go"))), go);
        if (!go)
            QVERIFY(MarketFix::Texts(card).contains(QStringLiteral("الذهب لا يكفي.")));
    }

    void npc_want_fills_and_previews_once()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(NpcPreviewPath, NpcPlan({ { "resources", Four(10, 20, 30, 40) } }));
        // Must come before Open: the wish is stored, then used when the NPC panel is drawn. Two
        // amounts are given for four resources, so the last two fields stay blank and go as null.
        f.market.Want(QList<qint64> { 10, 20 });
        f.Open(QStringLiteral("market-npc"));
        auto sent = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/npc/preview"));
        // The preview was sent without a press, as filling the fields from a wish also asks for
        // the plan.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(NpcBody(sent[0]), (QJsonArray { 10, 20, QJsonValue(), QJsonValue() }));
        QVERIFY(f.W(QStringLiteral("npc-plan")));
        // The wish is spent after one drawing, so opening again gives blank fields and sends no
        // further preview.
        f.Open(QStringLiteral("market-npc"));
        QCOMPARE(f.Text(QStringLiteral("npc-r1")), QString());
        QCOMPARE(
            f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/npc/preview")).size(), 1);
    }

    void npc_want_places_costs_by_id()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(NpcPreviewPath, NpcPlan());
        QList<CostState> cost;
        // Given out of order to show that the id decides the field, not the position: id 4 goes to
        // the fourth field. Id 7 has no field and is dropped, and id 3 is absent, so the third
        // stays null.
        for (auto [id, amount] :
            { std::pair { 4, 40 }, std::pair { 2, 20 }, std::pair { 7, 70 }, std::pair { 1, 10 } }) {
            CostState c;
            c.Id = id;
            c.Amount = amount;
            cost << c;
        }
        f.market.Want(cost);
        auto hold = f.http.HoldNext(); // the market read
        f.host.OpenMarket(QStringLiteral("market-npc"), MarketFix::Slot);
        f.Pump();
        // The fields exist only after this reply has been drawn, so the wish has to last until
        // then, and must lead to one preview, not two.
        hold.Set(HttpReply { 200, QJsonDocument(MarketJson()).toJson() });
        f.Pump();
        const auto sent
            = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/npc/preview"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(NpcBody(sent[0]), (QJsonArray { 10, 20, QJsonValue(), 40 }));
    }

    void npc_short_resource_list_labels_by_name()
    {
        MarketFix f;
        // Only resource 1 is in the reply, with a max of 900. The other three fields must still be
        // drawn.
        f.Answer(MarketPath,
            MarketJson({ { "resources",
                QJsonArray { QJsonObject { { "id", 1 }, { "amount", 5 }, { "max", 900 } } } } }));
        f.Open(QStringLiteral("market-npc"));
        QCOMPARE(f.W<TextField>(QStringLiteral("npc-r1"))->LabelText(), QStringLiteral("الخشب (حتى 900)"));
        // With no entry for the fourth resource there is no limit to show, so the label is the
        // bare name.
        QCOMPARE(f.W<TextField>(QStringLiteral("npc-r4"))->LabelText(), QStringLiteral("القمح"));
    }

    void npc_failures()
    {
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Refuse(NpcPreviewPath, 400, QStringLiteral("x"), QStringLiteral("الخادم مشغول"));
        f.Open(QStringLiteral("market-npc"));
        // Counted beforehand because a failed NPC preview reports in the result area and must not
        // raise a toast as well.
        const int toasts = f.host.Toasts.size();
        f.Press(QStringLiteral("npc-preview"));
        QCOMPARE(f.host.Toasts.size(), toasts);
        // Compares the complete list of texts, so an old plan or a second message left in the
        // result area would fail.
        QCOMPARE(MarketFix::Texts(f.W(QStringLiteral("npc-result"))),
            QStringList { QStringLiteral("الخادم مشغول") });
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("npc-preview"))->isEnabled());

        f.Answer(NpcPreviewPath, NpcPlan());
        f.Refuse(NpcPath, 400, QStringLiteral("no_gold"), QStringLiteral("الذهب لا يكفي."));
        f.Press(QStringLiteral("npc-preview"));
        const int reads = f.VillageReads();
        // The earlier reads are counted first, so the check after the refusal measures only what
        // the refusal caused.
        const int marketReads
            = f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("market")).size();
        f.Press(QStringLiteral("npc-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("الذهب لا يكفي."));
        // A refused trade reads the market again, since the plan was based on gold or stock that
        // may no longer hold. The village is not read, because nothing was traded.
        QCOMPARE(
            f.To(QStringLiteral("GET"), MarketFix::Base + QStringLiteral("market")).size(), marketReads + 1);
        QCOMPARE(f.VillageReads(), reads);
    }

    // ---- the race: the panel moves while an order is in flight ----

    void race_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("how"); // the panel redrawn, another tab, or the screen deleted
        QTest::addColumn<int>("toasts");
        for (const char *how : { "redrawn", "switched" }) {
            const bool redraw = how == QLatin1String("redrawn");
            // A redrawn panel drops a preview's plan; an order that went through still reports.
            QTest::addRow("preview %s", how) << "market"
                                             << "market-preview" << how << 0;
            // Once confirmed, an order is reported if the same panel was merely redrawn, hence 1
            // toast; after a switch to another tab it is silent, hence 0. Both previews expect 0
            // either way.
            QTest::addRow("send %s", how) << "market"
                                          << "market-go" << how << int(redraw);
            QTest::addRow("npc preview %s", how) << "market-npc"
                                                 << "npc-preview" << how << 0;
            QTest::addRow("npc trade %s", how) << "market-npc"
                                               << "npc-go" << how << int(redraw);
        }
        // Nothing of a deleted screen is touched afterwards, the pressed button included.
        QTest::addRow("preview, screen deleted") << "market"
                                                 << "market-preview"
                                                 << "deleted" << 0;
        // The deleted rows cover the two previews only; race() handles them by destroying the
        // screen while the request is pending.
        QTest::addRow("npc preview, screen deleted") << "market-npc"
                                                     << "npc-preview"
                                                     << "deleted" << 0;
    }
    void race()
    {
        QFETCH(QString, panel);
        QFETCH(QString, press);
        QFETCH(QString, how);
        QFETCH(int, toasts);
        MarketFix f;
        f.Answer(MarketPath, MarketJson());
        f.Answer(PreviewPath, Plan());
        f.Answer(SendPath, Plan());
        f.Answer(NpcPreviewPath, NpcPlan());
        f.Answer(NpcPath, NpcPlan());
        f.Open(panel);
        // The confirm buttons exist only on a plan card, so a preview has to run to its end before
        // they can be pressed.
        if (press == QLatin1String("market-go"))
            f.Press(QStringLiteral("market-preview"));
        if (press == QLatin1String("npc-go"))
            f.Press(QStringLiteral("npc-preview"));
        // Taken after that preparation, so only the effects of the pressed button are counted.
        const int before = f.host.Toasts.size();
        const int reads = f.VillageReads();
        // Placed after the preparing preview and before the press: earlier it would hold the wrong
        // request, later the reply would already have been given.
        auto hold = f.http.HoldNext();
        // A QPointer turns null if the button is destroyed, so the check at the end can tell a
        // deleted button from one that is still there.
        QPointer<QAbstractButton> button = f.W<QAbstractButton>(press);
        f.Press(press);
        // Destroys the screen with its request still pending. From here on f.market refers to
        // nothing and must not be used.
        if (how == QLatin1String("deleted"))
            f.owned.reset();
        else
            f.Open(how == QLatin1String("redrawn") ? panel : QStringLiteral("market-own"));
        // The late reply is a success in the shape the pressed button expects, so silence can only
        // be due to the moved or deleted panel.
        hold.Set(HttpReply { 200, QJsonDocument(press.startsWith("npc") ? NpcPlan() : Plan()).toJson() });
        f.Pump();
        QCOMPARE(f.host.Toasts.size(), before + toasts);
        // The same number serves for both checks: an order that still reports also reads the
        // village once, and one that stays silent reads nothing.
        QCOMPARE(f.VillageReads(), reads + toasts);
        if (!toasts) {
            // With no toast expected, the late reply must not have drawn a plan into the panel now
            // open.
            QVERIFY(!f.W(QStringLiteral("market-plan")));
            QVERIFY(!f.W(QStringLiteral("npc-plan")));
        }
        // The button outlives the screen because the drawn panel is not deleted with it. It was
        // disabled when pressed and stays so, as enabling it again would be work done for a screen
        // that no longer exists.
        if (how == QLatin1String("deleted"))
            QVERIFY(button && !button->isEnabled());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // ---- pictures ----

    void screenshots()
    {
        // Declared before the fixture, so it is destroyed after it and lasts as long as the
        // widgets that are drawn.
        TestAssets assets;
        MarketFix f;
        // Chosen to fill the picture: the gold club brings in the repeat dropdown, and the trips
        // cover incoming, returning and outgoing.
        f.Answer(MarketPath,
            MarketJson({ { "goldClub", true }, { "coming", QJsonArray { Trip(1, false, 1) } },
                { "going", QJsonArray { Trip(2, true, 1), Trip(3, false, 2) } } }));
        f.Answer(PreviewPath, Plan());
        // A rest of 40 makes the leftover warning part of the NPC picture.
        f.Answer(NpcPreviewPath, NpcPlan({ { "rest", 40 } }));
        f.Open(QStringLiteral("market"));
        f.Type(QStringLiteral("market-r1"), QStringLiteral("1500"));
        f.Type(QStringLiteral("market-x"), QStringLiteral("14"));
        f.Type(QStringLiteral("market-y"), QStringLiteral("-5"));
        f.Press(QStringLiteral("market-preview"));
        QVERIFY(Screenshot::SavePhoneSizes(f.Root(), QStringLiteral("market-send")));
        f.Open(QStringLiteral("market-npc"));
        f.Type(QStringLiteral("npc-r1"), QStringLiteral("4000"));
        f.Press(QStringLiteral("npc-preview"));
        f.time.Advance(100);
        QVERIFY(Screenshot::SavePhoneSizes(f.Root(), QStringLiteral("market-npc")));
    }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(MarketTest)
#include "tst_market.moc"
