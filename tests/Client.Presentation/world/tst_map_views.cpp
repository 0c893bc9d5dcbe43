/*
 * Feeds ready-made server replies to MapViewsScreen and checks what the cell card and the crop
 * finder draw, which requests they send and which host calls they make. Cell() and Crop() build
 * the reply JSON, ViewsFix files it under a method and path, and the test then opens a view and
 * pumps so the reply reaches the screen. Widgets are looked up by name in the host, which also
 * records calls and toasts. A reply has to be registered before the step that sends its request.
 * Tests that hold a reply back set it later, to check what a late answer may still change.
 */
#include "WarFixture.h"

#include "Screenshot.h"
#include "kit/FailureText.h"
#include "ui/ScrollView.h"
#include "world/MapViewsScreen.h"

namespace {
// Builds a full cell reply and lets a test replace top-level keys. A replaced value is swapped
// whole, not merged: passing an empty "reports" array drops all four sample reports. A key cannot
// be taken out this way, since a null in over stays in the object as a null value.
QJsonObject Cell(const QJsonObject &over = {})
{
    QJsonObject o { { "id", 5210 }, { "x", 14 }, { "y", -5 }, { "state", 2 }, { "title", "قرية الوادي" },
        { "fieldMapsId", 3 },
        { "fields",
            QJsonArray { QJsonObject { { "resource", 1 }, { "name", "حطّاب" }, { "count", 4 } },
                QJsonObject { { "resource", 4 }, { "name", "حقل قمح" }, { "count", 6 } } } },
        { "isCapital", true }, { "playerId", 77 }, { "playerName", "Ali" }, { "tribeName", "الرومان" },
        { "allianceId", 9 }, { "allianceName", "الصقور" }, { "people", 1250 }, { "parentId", 0 },
        { "parentName", "" }, { "loyalty", 100 }, { "showsReports", true },
        { "reports",
            QJsonArray { QJsonObject { { "id", 31 }, { "result", 1 }, { "text", "فوز" }, { "date", "26.12." },
                             { "time", "10:15" } },
                QJsonObject { { "id", 32 }, { "result", 3 }, { "text", "خسارة" }, { "date", "25.12." },
                    { "time", "09:00" } },
                QJsonObject { { "id", 33 }, { "result", 2 }, { "text", "تعادل" }, { "date", "24.12." },
                    { "time", "08:00" } },
                QJsonObject { { "id", 34 }, { "result", 6 }, { "text", "تجسّس فاشل" }, { "date", "23.12." },
                    { "time", "07:00" } } } },
        { "troopsTitle", "القوات" },
        { "troops", QJsonArray { Unit(1, "جندي", 1500), Unit(2, "رامح", std::nullopt) } },
        { "bonus", QJsonArray { "+25% خشب", "+25% قمح" } },
        { "actions",
            QJsonArray { QJsonObject { { "kind", "send" }, { "enabled", true }, { "text", "إرسال قوات" } },
                QJsonObject { { "kind", "trade" }, { "enabled", false }, { "text", "إرسال موارد" } },
                QJsonObject { { "kind", "farm" }, { "enabled", true }, { "text", "إلى المزارع" } } } },
        { "farmTroopId", 1 }, { "farmTroopName", "جندي" }, { "farmCount", 12 } };
    // insert() overwrites a key that is already there, so the override wins over the sample value.
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Holds the fake host through its base, and the screen under test. The base is built first and
// destroyed last, so the host outlives the screen that points to it. Each test makes its own
// fixture, so recorded calls and replies do not leak between tests.
struct ViewsFix : WarFix {
    // Owned, so a test can delete the screen while its work runs.
    std::unique_ptr<MapViewsScreen> ownedViews = std::make_unique<MapViewsScreen>(&host);
    // Binds to the object in ownedViews, so it must be declared after it. Once a test resets
    // ownedViews this reference dangles and must not be used.
    MapViewsScreen &views = *ownedViews;
    // One screen is registered for both panel names; WorkPanel() later reports which of them is
    // open.
    ViewsFix() { host.Serve(ownedViews, { "cell", "cropfinder" }); }
    // Registers the reply before opening, because the screen asks for the cell as it opens, then
    // pumps until the card can be drawn. The id here only makes the path and the slot; a test that
    // opens another cell also has to set "id" in the JSON.
    void OpenCell(qint64 id, const QJsonObject &cell)
    {
        Answer(QStringLiteral("GET villages/1001/map/cells/") + QString::number(id), cell);
        views.OpenCell(id);
        Pump();
    }
    // Flattens a card into one string per row, joining the texts of the row with '=', so "Label"
    // and "4" become "Label=4". A row with a single text gives no '=', which is how a row with an
    // empty value shows in the expected lists.
    QStringList Lines(const QString &card)
    {
        QStringList out;
        for (auto *line : Element::QAllClass(W(card), QStringLiteral("line")))
            out << WarFix::Texts(line).join(QLatin1Char('='));
        return out;
    }
};

// Builds one search hit. An empty player name gives playerId 0, a free valley; any other name gets
// the fixed id 5, an occupied one.
QJsonObject Crop(qint64 id, qint64 x, qint64 y, const QString &player, qint64 distance)
{
    return QJsonObject { { "id", id }, { "x", x }, { "y", y }, { "playerId", player.isEmpty() ? 0 : 5 },
        { "playerName", player }, { "distance", distance } };
}
} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row, reading it with QFETCH.
class MapViewsTest : public QObject {
    Q_OBJECT

private slots:
    void cell_card_sections_in_order()
    {
        ViewsFix f;
        f.OpenCell(5210, Cell());
        QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("قرية الوادي"));
        auto *sub = f.W<QLabel>(QStringLiteral("work-subtitle"));
        // The expected text comes from UiKit::Coords, so the format itself is not fixed here. The
        // label must run left to right even though the page is Arabic, or the minus sign of -5 and
        // the order of the pair could be shown wrongly.
        QCOMPARE(sub->text(), UiKit::Coords(14, -5));
        QCOMPARE(sub->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(f.Lines(QStringLiteral("cell-fields")), (QStringList { "حطّاب=4", "حقل قمح=6" }));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("cell-holder"))).value(0), QStringLiteral("القرية"));
        QVERIFY(WarFix::Texts(f.W(QStringLiteral("cell-holder"))).contains(QStringLiteral("(عاصمة)")));
        QCOMPARE(f.Lines(QStringLiteral("cell-holder")),
            (QStringList {
                "القبيلة=الرومان", "التحالف=الصقور", "المالك=Ali", "السكان=1,250", "الولاء=\u200E100%" }));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("cell-bonus"))),
            (QStringList { "الزيادة", "\u200E+25% خشب", "\u200E+25% قمح" }));
        // The second troop has std::nullopt for its count and is still listed, with 0.
        QCOMPARE(f.Lines(QStringLiteral("cell-troops")), (QStringList { "جندي=1,500", "رامح=0" }));
        // Report tones by result: 1 and 4 ally, 3 and 6 danger, others none.
        const auto reports = Element::QAllClass(f.W(QStringLiteral("cell-reports")), QStringLiteral("line"));
        // Guards the indexes below: QCOMPARE leaves the test when it fails, so reports[3] is not
        // reached on a shorter list. The sample results are 1, 3, 2 and 6 in that order, which
        // makes reports[2] the draw without a tone.
        QCOMPARE(reports.size(), 4);
        QCOMPARE(WarFix::Texts(reports[0]), (QStringList { "فوز", "26.12.  10:15" }));
        QVERIFY(Classes::Has(reports[0], QStringLiteral("ally")));
        QVERIFY(Classes::Has(reports[1], QStringLiteral("danger")));
        QVERIFY(!Classes::Has(reports[2], QStringLiteral("ally"))
            && !Classes::Has(reports[2], QStringLiteral("danger")));
        QVERIFY(Classes::Has(reports[3], QStringLiteral("danger")));
        // The second row carries report id 32, so the call proves that the row opens by its id and
        // not by its position or its result.
        QTest::mouseClick(reports[1], Qt::LeftButton);
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenReport 32"));
        // The options: the centre link, the actions (a disabled one stays disabled), the farm field.
        QCOMPARE(f.Text(QStringLiteral("cell-centre")), QStringLiteral("» مركز الخريطه"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("cell-centre")), QStringLiteral("cell-action")));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("cell-send"))->isEnabled());
        QVERIFY(!f.W<QAbstractButton>(QStringLiteral("cell-trade"))->isEnabled());
        QCOMPARE(f.Text(QStringLiteral("cell-send")), QStringLiteral("إرسال قوات"));
        QCOMPARE(f.Text(QStringLiteral("cell-farm-count")), QStringLiteral("12"));
        // The label names the troop from farmTroopName, and the field starts with farmCount, 12.
        QCOMPARE(f.W<TextField>(QStringLiteral("cell-farm-count"))->LabelText(),
            QStringLiteral("قوات المزرعة (جندي)"));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "map-cell-card"));

        // The presses come after the checks of the card because they leave through the host. Both
        // log entries carry the cell id 5210, and the action entry ends with the action's kind.
        f.Press(QStringLiteral("cell-centre"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenMap - - 5210"));
        f.Press(QStringLiteral("cell-send"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("Act 5210 send"));
    }

    // Each row gives the overrides on Cell(), the expected card title and the expected rows. An
    // empty title means that no holder card may appear at all.
    void holder_table_data()
    {
        QTest::addColumn<QJsonObject>("over");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        // The sample's playerName stays "Ali", so it is playerId 0 alone that removes the card.
        QTest::newRow("no holder") << QJsonObject { { "playerId", 0 } } << QString() << QStringList();
        // State 3 changes the title and drops the people row, while the parent id adds a village
        // row. allianceName is still set in the sample, yet the row shows no value, because
        // allianceId is 0. Loyalty 60 is the highest value here that is expected in the danger
        // tone.
        QTest::newRow("oasis with parent") << QJsonObject { { "state", 3 }, { "parentId", 880 },
            { "parentName", "قرية الصقر" }, { "allianceId", 0 }, { "loyalty", 60 }, { "isCapital", false } }
                                           << QStringLiteral("صاحب الواحة")
                                           << QStringList { "القبيلة=الرومان", "التحالف", "المالك=Ali",
                                                  "القرية=قرية الصقر", "الولاء=\u200E60%" };
        // The other side of the limit: 60 is marked as danger and 61 is not.
        QTest::newRow("loyalty 61") << QJsonObject { { "loyalty", 61 } } << QStringLiteral("القرية")
                                    << QStringList { "القبيلة=الرومان", "التحالف=الصقور", "المالك=Ali",
                                           "السكان=1,250", "الولاء=\u200E61%" };
        QJsonObject noLoyalty = Cell();
        noLoyalty.remove("loyalty");
        // The null marks this row for holder_table, which then takes the key out of the reply.
        QTest::newRow("loyalty absent")
            << QJsonObject { { "loyalty", QJsonValue() } } << QStringLiteral("القرية")
            << QStringList { "القبيلة=الرومان", "التحالف=الصقور", "المالك=Ali", "السكان=1,250" };
    }
    void holder_table()
    {
        QFETCH(QJsonObject, over);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        ViewsFix f;
        QJsonObject cell = Merged(Cell(), over);
        // Leaving the null in place would test a null value; removing the key tests a reply
        // without loyalty.
        if (over.contains("loyalty") && over["loyalty"].isNull())
            cell.remove("loyalty");
        f.OpenCell(5210, cell);
        // Without a holder the rest of the card must still be drawn, which the centre link shows.
        // The row checks below need the holder card, so the test ends here.
        if (title.isEmpty()) {
            QVERIFY(!f.W(QStringLiteral("cell-holder")));
            QVERIFY(f.W(QStringLiteral("cell-centre")));
            return;
        }
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("cell-holder"))).value(0), title);
        QCOMPARE(f.Lines(QStringLiteral("cell-holder")), lines);
        const auto all = Element::QAllClass(f.W(QStringLiteral("cell-holder")), QStringLiteral("line"));
        // Loyalty is the last row when it is present. In the "loyalty absent" case the last row is
        // people, so the tone is compared only if the expected text starts with the loyalty label.
        const auto loyalty = all.last();
        if (lines.last().startsWith(QStringLiteral("الولاء")))
            QCOMPARE(Classes::Has(loyalty, QStringLiteral("danger")),
                lines.last() == QStringLiteral("الولاء=\u200E60%"));
        // An alliance of id 0 is an empty link with no tap; the parent link opens its card.
        if (over.value("allianceId") == QJsonValue(0)) {
            // The rows keep a fixed order: tribe 0, alliance 1, owner 2 and, for the oasis, parent
            // village 3.
            QTest::mouseClick(all[1], Qt::LeftButton);
            QVERIFY(!f.host.Calls.join(' ').contains(QStringLiteral("OpenAlliance")));
            // Registered before the click on the parent row, since that click sends the read for
            // cell 880.
            f.Answer(QStringLiteral("GET villages/1001/map/cells/880"),
                Cell({ { "id", 880 }, { "title", "قرية الصقر" } }));
            QTest::mouseClick(all[3], Qt::LeftButton);
            f.Pump();
            QCOMPARE(f.host.WorkPanel(), QStringLiteral("cell"));
            // The slot holds the id of the open cell, so it moves from 5210 to 880 with the new
            // card.
            QCOMPARE(f.host.WorkSlot(), 880);
            QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("قرية الصقر"));
        } else {
            // With alliance id 9 the same row is a working link and passes that id to the host.
            QTest::mouseClick(all[1], Qt::LeftButton);
            QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenAlliance 9"));
        }
        QTest::mouseClick(all[2], Qt::LeftButton);
        QVERIFY(f.host.Calls.contains(QStringLiteral("OpenProfile 77")));
    }

    // Separates sections that are empty from sections that are left out. Empty reports and troops
    // keep their card and show a note, while empty fields and bonuses have no card. The only
    // action is "raid", so the farm field and its button are missing too, although the reply still
    // names a farm troop and count.
    void reports_and_sections_left_out()
    {
        ViewsFix f;
        f.OpenCell(5210,
            Cell({ { "reports", QJsonArray {} }, { "fields", QJsonArray {} }, { "troops", QJsonArray {} },
                { "bonus", QJsonArray {} },
                { "actions",
                    QJsonArray {
                        QJsonObject { { "kind", "raid" }, { "enabled", true }, { "text", "نهب" } } } } }));
        QVERIFY(
            WarFix::Texts(f.W(QStringLiteral("cell-reports"))).contains(QStringLiteral("لا يوجد معلومات")));
        QVERIFY(WarFix::Texts(f.W(QStringLiteral("cell-troops"))).contains(QStringLiteral("لا شيء")));
        QVERIFY(!f.W(QStringLiteral("cell-fields")));
        QVERIFY(!f.W(QStringLiteral("cell-bonus")));
        QVERIFY(!f.W(QStringLiteral("cell-farm-count")));
        QVERIFY(!f.W(QStringLiteral("cell-farm-save")));
        // The sample reports and troops are still in this reply. The cards go because showsReports
        // is false and troopsTitle is empty, not for want of entries.
        f.OpenCell(5211, Cell({ { "id", 5211 }, { "showsReports", false }, { "troopsTitle", "" } }));
        QVERIFY(!f.W(QStringLiteral("cell-reports")));
        QVERIFY(!f.W(QStringLiteral("cell-troops")));
    }

    // Each row gives the typed text, the status of the save, the count expected in the request and
    // the toast.
    void farm_count_saved_and_reloaded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<QString>("toast");
        QTest::newRow("number") << "25" << 200 << qint64(25) << QStringLiteral("حُفظ عدد القوات.");
        // Text that is no number is sent as 0 and saved like any other count, with the same toast.
        QTest::newRow("not a number") << "abc" << 200 << qint64(0) << QStringLiteral("حُفظ عدد القوات.");
        // The count still goes to the server, and the toast shows the message from the refusal.
        QTest::newRow("refused") << "7" << 422 << qint64(7) << QStringLiteral("عدد غير مقبول");
    }
    void farm_count_saved_and_reloaded()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(qint64, sent);
        QFETCH(QString, toast);
        ViewsFix f;
        // The refusal has to be in place before the save button is pressed; the rows with status
        // 200 need no setup here.
        if (status != 200)
            f.Refuse(QStringLiteral("PUT farms/default"), status, "bad_count", "عدد غير مقبول");
        f.OpenCell(5210, Cell());
        f.Type(QStringLiteral("cell-farm-count"), typed);
        f.Press(QStringLiteral("cell-farm-save"));
        QCOMPARE(f.LastBody("PUT", "farms/default"), (QJsonObject { { "count", sent } }));
        QCOMPARE(f.host.Toasts.last(), toast);
        // Two reads of the cell: one from opening the card and one after the save. The refused
        // save rereads the card as well, so the card goes back to what the server holds.
        QCOMPARE(f.To("GET", "villages/1001/map/cells/5210").size(), 2);
        // The village is read again only after a save that succeeded.
        QCOMPARE(f.VillageReads(), status == 200 ? 1 : 0);
    }

    void a_cell_id_above_32_bits_reaches_the_path_whole()
    {
        ViewsFix f;
        // 2^32 + 17 is 4294967313. Cut to 32 bits it would become 17, so both the path and the
        // slot would show the loss. The LL suffix makes the constant 64 bits wide.
        const qint64 id = 4294967296LL + 17;
        f.OpenCell(id, Cell({ { "id", id } }));
        QCOMPARE(f.To("GET", "villages/1001/map/cells/4294967313").size(), 1);
        QCOMPARE(f.host.WorkSlot(), id);
        QVERIFY(f.W(QStringLiteral("cell-options")));
    }

    void failed_cell_read_words_the_loading_line()
    {
        ViewsFix f;
        // Written straight into replies because the fixture's OpenCell would register a good
        // answer. The body is empty, so the wording can come only from the kind of failure.
        f.replies[QStringLiteral("GET villages/1001/map/cells/5")] = HttpReply { 503, QByteArray() };
        f.views.OpenCell(5);
        f.Pump();
        QCOMPARE(
            f.Text(QStringLiteral("work-loading")), FailureText::Describe(ApiFailure::Server, QString()));
        // No options are drawn for a cell that could not be read; the failure text takes the place
        // of the loading text.
        QVERIFY(!f.W(QStringLiteral("cell-options")));
    }

    // ---- crop finder ----

    void crop_finder_defaults()
    {
        // No village is set yet, so the search centre falls back to 0, 0. Type 15 is chosen and
        // the free-only switch is off.
        ViewsFix f;
        f.views.OpenCrops();
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("باحث القمح"));
        QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("نادي الذهب"));
        QVERIFY(!Element::Displayed(f.W(QStringLiteral("work-loading"))));
        QCOMPARE(f.Text(QStringLiteral("crop-x")), QStringLiteral("0"));
        QCOMPARE(f.Text(QStringLiteral("crop-y")), QStringLiteral("0"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("crop-type-15")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("crop-type-9")), QStringLiteral("selected")));
        QVERIFY(!f.W<Toggle>(QStringLiteral("crop-free"))->On());
        // The result box is there before any search, ready for hits or a note.
        QVERIFY(f.W(QStringLiteral("crop-results")));

        // With a village known, opening the finder again starts from its coordinates, 12 and -7,
        // in place of the zeros.
        VillageOverviewResponse village;
        village.X = 12;
        village.Y = -7;
        f.host.SetVillage(village);
        f.views.OpenCrops();
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("crop-x")), QStringLiteral("12"));
        QCOMPARE(f.Text(QStringLiteral("crop-y")), QStringLiteral("-7"));
    }

    // Follows one search from the form to the request, the drawn hits and the links on them.
    void crop_search_and_results()
    {
        ViewsFix f;
        f.Answer(QStringLiteral("POST villages/1001/cropfinder"),
            QJsonObject {
                { "villages", QJsonArray { Crop(7001, 15, -9, "", 4), Crop(7002, -3, 20, "Omar", 28) } } });
        f.views.OpenCrops();
        f.Pump();
        // Typed in Arabic-Indic digits; the request below must carry the plain number 12.
        f.Type(QStringLiteral("crop-x"), QStringLiteral("١٢"));
        f.Type(QStringLiteral("crop-y"), QStringLiteral("-7"));
        f.Press(QStringLiteral("crop-type-9"));
        // The types exclude each other: choosing 9 also clears 15.
        QVERIFY(Classes::Has(f.W(QStringLiteral("crop-type-9")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("crop-type-15")), QStringLiteral("selected")));
        f.W<Toggle>(QStringLiteral("crop-free"))->SetOn(true);
        f.Press(QStringLiteral("crop-search"));
        QCOMPARE(f.LastBody("POST", "villages/1001/cropfinder"),
            (QJsonObject { { "x", 12 }, { "y", -7 }, { "type", 9 }, { "onlyFree", true } }));
        QWidget *free = f.W(QStringLiteral("crop-7001"));
        QVERIFY(free);
        QCOMPARE(Element::QClass(free, QStringLiteral("option-name"))->layoutDirection(), Qt::LeftToRight);
        // The hits carry no type, so "9" in the first row comes from the type that was searched
        // for. An empty player name is shown as a dash.
        QCOMPARE(f.Lines(QStringLiteral("crop-7001")),
            (QStringList { "النوع=9 حقول", "اللاعب=-", "غير محتلة=المسافة 4" }));
        // Index 1 is the player row, the same order as in Lines(). It takes the ally tone for a
        // free valley and the danger tone for an occupied one.
        QVERIFY(Classes::Has(Element::QAllClass(free, QStringLiteral("line"))[1], QStringLiteral("ally")));
        QCOMPARE(f.Lines(QStringLiteral("crop-7002")),
            (QStringList { "النوع=9 حقول", "اللاعب=Omar", "محتلة=المسافة 28" }));
        QVERIFY(Classes::Has(Element::QAllClass(f.W(QStringLiteral("crop-7002")), QStringLiteral("line"))[1],
            QStringLiteral("danger")));
        f.time.Advance(60);
        f.Pump();
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "map-crops"));

        f.Press(QStringLiteral("crop-show-7002"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenMap - - 7002"));
        // A click on a row opens the cell card, unlike the show button, which opens the map. No
        // reply is registered for 7001 and nothing is pumped: panel and slot are checked right
        // after the click.
        QTest::mouseClick(Element::QAllClass(free, QStringLiteral("line"))[0], Qt::LeftButton);
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("cell"));
        QCOMPARE(f.host.WorkSlot(), 7001);
    }

    // Three searches run on one form, giving a hit, a refusal and an empty list. Each outcome must
    // replace what the one before it left in the result box.
    void crop_empty_and_failure_notes()
    {
        ViewsFix f;
        f.Answer(QStringLiteral("POST villages/1001/cropfinder"),
            QJsonObject { { "villages", QJsonArray { Crop(7001, 1, 1, "", 1) } } });
        f.views.OpenCrops();
        f.Pump();
        f.Press(QStringLiteral("crop-search"));
        QVERIFY(f.W(QStringLiteral("crop-7001")));
        QCOMPARE(f.LastBody("POST", "villages/1001/cropfinder")["type"].toInt(), 15);
        // The refusal has an empty message, so its text is looked up from the code
        // "needs_gold_club". It is written into the result box and raises no toast.
        f.Refuse(QStringLiteral("POST villages/1001/cropfinder"), 403, "needs_gold_club", "");
        f.Press(QStringLiteral("crop-search"));
        QVERIFY(!f.W(QStringLiteral("crop-7001")));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("crop-results"))),
            QStringList { FailureText::Reason(QStringLiteral("needs_gold_club")) });
        QVERIFY(f.host.Toasts.isEmpty());
        // Registering the same method and path again replaces the refusal.
        f.Answer(
            QStringLiteral("POST villages/1001/cropfinder"), QJsonObject { { "villages", QJsonArray {} } });
        f.Press(QStringLiteral("crop-search"));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("crop-results"))),
            QStringList { QStringLiteral("لا قمحيات بهذا البحث.") });
    }

    // The reply comes after leaving the panel, or after the screen itself went: nothing is drawn,
    // and the button comes back only while the screen lives.
    void crop_reply_after_leaving_draws_nothing_data()
    {
        QTest::addColumn<bool>("screenGone");
        QTest::newRow("panel closed") << false;
        QTest::newRow("screen deleted") << true;
    }
    void crop_reply_after_leaving_draws_nothing()
    {
        QFETCH(bool, screenGone);
        ViewsFix f;
        f.views.OpenCrops();
        f.Pump();
        // Taken after the form has settled and before the click, so the reply held back is the one
        // to the search.
        auto held = f.http.HoldNext();
        // QPointer turns null if the button is destroyed, so the check on search below proves that
        // it outlived both the closed panel and the deleted screen.
        QPointer<QAbstractButton> search = f.W<QAbstractButton>(QStringLiteral("crop-search"));
        search->click();
        // Locked while the search runs, so a second click cannot start another.
        QVERIFY(!search->isEnabled());
        if (screenGone)
            f.ownedViews.reset();
        else
            f.host.CloseWork();
        held.Set(HttpReply { 200,
            QJsonDocument(QJsonObject { { "villages", QJsonArray { Crop(1, 1, 1, "", 1) } } }).toJson() });
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("crop-1")));
        QVERIFY(search);
        // The screen unlocks the button when the reply comes, even with the panel closed. With the
        // screen deleted nobody does, and the button stays disabled.
        QCOMPARE(search->isEnabled(), !screenGone);
        QVERIFY(f.host.Toasts.isEmpty());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The form drawn anew while the search runs: the new result box is not the target.
    void crop_reply_after_a_redraw_draws_nothing()
    {
        ViewsFix f;
        f.views.OpenCrops();
        f.Pump();
        // Holds the first search open while the second OpenCrops() replaces the form it was
        // started from.
        auto again = f.http.HoldNext();
        f.W<QAbstractButton>(QStringLiteral("crop-search"))->click();
        f.views.OpenCrops();
        f.Pump();
        again.Set(HttpReply { 200,
            QJsonDocument(QJsonObject { { "villages", QJsonArray { Crop(2, 1, 1, "", 1) } } }).toJson() });
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("crop-2")));
        // The new box stays empty: neither the late hit nor a note is written into it.
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("crop-results"))), QStringList());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

// Supplies main() and the application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MapViewsTest)
#include "tst_map_views.moc"
