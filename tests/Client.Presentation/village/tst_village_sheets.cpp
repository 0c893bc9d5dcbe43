// The field sheet and the build sheet on the real village screen: the card's drawing, its
// upgrade, gold, NPC and master-builder orders, the build sheet's options and soon list, the
// dispatch of taps, the races of late replies, and both sheets against the sample world.
#include "Screenshot.h"
#include "SampleWorld.h"
#include "ScreenRig.h"
#include "VillageScreenRig.h"

#include "market/MarketScreen.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/FactRow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QHash>
#include <QLayout>
#include <QTest>

namespace {

// The exact text of the loading line while a read is pending. The label keeps this text after it
// is hidden, and two tests compare it in that state.
const QString Wait = QStringLiteral("لحظة…");
// Expected wherever a reply has status 0: in the card's loading line, in a refused upgrade's
// reason line and in the toast of a build order.
const QString OfflineText = QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");

// Turns (resource id, amount) pairs into the cost array of a reply. The order of the pairs is
// kept, which matters to the NPC test, since it passes the resources shuffled. Each entry has an
// empty name and counts as affordable.
QJsonArray Cost(QList<std::pair<int, qint64>> amounts)
{
    QJsonArray cost;
    for (const auto &[id, amount] : amounts)
        cost.append(QJsonObject { { "id", id }, { "name", "" }, { "amount", amount }, { "enough", true } });
    return cost;
}

// A woodcutter at level 5 with an open upgrade; a patch overrides any key.
QJsonObject FieldCard(const QJsonObject &patch = {})
{
    // The defaults describe a card with nothing in the way: both blocks are empty, and upgradeTo
    // equals level, so no queued level is announced. 3725 seconds is 3600 + 2 * 60 + 5, which the
    // card prints as 1:02:05.
    QJsonObject c { { "slot", 2 }, { "itemId", 1 }, { "name", "حطّاب" }, { "description", "يقطع الخشب." },
        { "level", 5 }, { "upgradeTo", 5 }, { "maxLevel", 10 }, { "nextLevel", 6 },
        { "currentPerHour", 1250 }, { "nextPerHour", 1600 },
        { "cost", Cost({ { 1, 100 }, { 2, 200 }, { 3, 300 }, { 4, 400 } }) }, { "buildSeconds", 3725 },
        { "populationIncrease", 2 }, { "upgradeBlock", "" }, { "readyInSeconds", 0 }, { "goldCost", 15 },
        { "gold", 1250 }, { "goldBlock", "" }, { "underConstruction", false }, { "showsValue", true },
        { "valueLabel", "الإنتاج" }, { "nextValueLabel", "الإنتاج في المستوى" }, { "valueUnit", "في الساعة" },
        { "panel", "" } };
    // The patch replaces whole values and does not merge nested ones: a patched cost drops all
    // four default amounts. A key the defaults lack would be added.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

// What the build sheet says of a building, as a server would.
QString DescriptionOf(int item)
{
    // Built once, on the first call. An item that is not in the table gets the general sentence
    // below instead of an empty description.
    static const QHash<int, QString> texts {
        { 14, QStringLiteral("ساحة يتدرّب فيها الجند على المسير، فتسرع قوّاتك في الطرق الطويلة.") },
        { 16, QStringLiteral("هنا تجتمع قوّاتك قبل أن تخرج للهجوم أو للتعزيز، ومنها ترى تحرّكاتها.") },
        { 21, QStringLiteral("تُصنع في الورشة الكباش والمقاليع التي تهدم أسوار الأعداء ومبانيهم.") },
        { 36, QStringLiteral("ينصب الصيّاد الفخاخ حول القرية فيأسر من يهاجمها من الجند.") },
    };
    return texts.value(item, QStringLiteral("مبنى يزيد قريتك قوّة كلّما رفعت مستواه."));
}

// An option that can be built at once unless the patch says otherwise: an empty block and not
// free. Its 600 seconds appear on the card as 0:10:00, and its two amounts as two chips.
QJsonObject Offer(int item, const QString &name, const QJsonObject &patch = {})
{
    QJsonObject o { { "itemId", item }, { "name", name }, { "description", DescriptionOf(item) },
        { "cost", Cost({ { 1, 50 }, { 2, 60 } }) }, { "populationIncrease", 3 }, { "buildSeconds", 600 },
        { "block", "" }, { "readyInSeconds", 0 }, { "free", false } };
    for (auto it = patch.begin(); it != patch.end(); ++it)
        o[it.key()] = it.value();
    return o;
}

// Three kinds of requirement come from two numbers: missing above 0 prints as "(+3)", missing 0
// with a level prints a tick, and level 0 means the building must not exist. The itemId is the
// same for all of them, as the tests compare names only.
QJsonObject Requirement(const QString &name, int level, int missing)
{
    return QJsonObject { { "itemId", 1 }, { "name", name }, { "level", level }, { "missing", missing } };
}

// Soon buildings with a missing, a met and an excluded requirement.
QJsonArray SoonList()
{
    return QJsonArray { QJsonObject { { "itemId", 26 }, { "name", "القصر" }, { "description", "مقرّ الحكم." },
        { "requirements",
            QJsonArray { Requirement("المبنى الرئيسي", 10, 3), Requirement("السفارة", 1, 0),
                Requirement("السكن", 0, 0) } } } };
}

// Adds scripted card and site replies to the rig, plus shortcuts that read the widgets back by
// object name. Replies are keyed by request path, so one must be registered before the request
// that needs it is answered.
struct Sheets : VillageScreenRig {
    using VillageScreenRig::VillageScreenRig;

    // Edits the village JSON that the rig serves. The tests call it before Open, so that the first
    // overview read already carries the change.
    void Village(const std::function<void(QJsonObject &)> &edit) { edit(village); }
    // Scripts a successful card reply for one slot. A later call for the same slot takes the place
    // of the earlier reply, which lets a test turn a failing card into a working one.
    void Field(int slot, const QJsonObject &patch = {})
    {
        QJsonObject c = FieldCard(patch);
        // Set after the patch, so the slot in the body matches the slot in the path even if a
        // patch names another one.
        c["slot"] = slot;
        replies.insert(QStringLiteral("villages/1001/fields/%1").arg(slot), HttpReply { 200, Bytes(c) });
    }
    // Scripts the reply for a building site: the options that can be chosen now and the buildings
    // that still miss a requirement. The soon list is empty unless given.
    void Site(int slot, const QJsonArray &available, const QJsonArray &soon = {})
    {
        replies.insert(QStringLiteral("villages/1001/slots/%1").arg(slot),
            HttpReply { 200,
                Bytes(QJsonObject {
                    { "slot", slot }, { "name", "" }, { "available", available }, { "soon", soon } }) });
    }
    // Finds a slot in the overview the screen last read, in the outer fields first and then in the
    // centre. It dereferences the village, so the first read must have arrived. An unknown slot
    // yields a default state and no failure, so a mistyped slot shows up only later.
    FieldState State(int slot) const
    {
        for (const auto *list : { &screen->Village()->Fields, &screen->Village()->Centre })
            for (const FieldState &f : *list)
                if (f.Slot == slot)
                    return f;
        return FieldState {};
    }
    // Opens a card and lets its reply arrive. A test that needs to see the waiting state, or to
    // hold the reply, calls OpenCard itself.
    void Card(int slot)
    {
        screen->Sheets().OpenCard(State(slot));
        Settle();
    }
    QString Caption(const QString &name) const { return Probe::TextOf(B(name)); }
    bool Shows(const QString &name) const { return Element::Displayed(W(name)); }
    // Shown, with every parent up to the root shown too.
    bool Visible(const QString &name) const
    {
        for (QWidget *w = W(name); w; w = w->parentWidget())
            if (w->isHidden())
                return false;
        return W(name) != nullptr;
    }
    // Gives the toast's text only while its label carries the "shown" class, so an empty list
    // means that no toast is up, whatever text the label still holds. The list has at most one
    // entry.
    QStringList Toasts() const
    {
        auto *toast = qobject_cast<QLabel *>(W(QStringLiteral("toast")));
        return toast && Classes::Has(toast, QStringLiteral("shown")) ? QStringList { toast->text() }
                                                                     : QStringList();
    }
    // Names the widgets of a list in layout order, so a comparison checks both which cards exist
    // and how they are sorted. A widget without an object name is given by its classes instead;
    // spacers are skipped, and a missing list or layout gives an empty result.
    QStringList Cards(const QString &list) const
    {
        QStringList names;
        if (QWidget *box = W(list); box && box->layout())
            for (int i = 0; i < box->layout()->count(); ++i)
                if (QWidget *w = box->layout()->itemAt(i)->widget())
                    names << (w->objectName().isEmpty() ? Classes::List(w).join(u' ') : w->objectName());
        return names;
    }
};

} // namespace

// Each test builds its own Sheets, and the looped tests build one per pass, so no replies,
// requests or widgets carry over. The functions ending in _data supply the rows that Qt Test feeds
// to the test of the same name.
class VillageSheetsTest : public QObject {
    Q_OBJECT

private slots:
    void cardOpensWaitingThenDrawsTheReply();
    void fullyUpgraded_data();
    void fullyUpgraded();
    void reasons_data();
    void reasons();
    void valueRows_data();
    void valueRows();
    void aboutViewToggles();
    void failedLoadShowsTheTextAndReopeningWaitsAgain();
    void npcButton_data();
    void npcButton();
    void npcHandsTheCostOverByResource();
    void masterButton_data();
    void masterButton();
    void upgradeSucceeds_data();
    void upgradeSucceeds();
    void doublePressSendsOneUpgrade();
    void refusedUpgradeReloadsThenShowsTheReason_data();
    void refusedUpgradeReloadsThenShowsTheReason();
    void refusalWhileAnotherCardIsOpenLeavesItsReasonAlone();
    void closedSheetStillToastsOrKeepsTheRefusalHidden();
    void masterBuilderOrder();
    void buildSheetOptions();
    void buildSheetWithoutOptions_data();
    void buildSheetWithoutOptions();
    void buildOrders_data();
    void buildOrders();
    void masterBuilderFromTheBuildSheet();
    void dispatchOfTaps();
    void lateRepliesForLeftSheetsAreDropped();
    void ordersAfterTheViewLeftAreDropped();
    void screenshots();
    void bothSheetsAgainstTheSampleWorld();
};

// Follows one card through its two stages: first what the overview already knows, then what the
// card's own reply adds. The reply is held in between so that both stages can be checked.
void VillageSheetsTest::cardOpensWaitingThenDrawsTheReply()
{
    Sheets f;
    f.Open();
    f.Field(5, { { "name", "حفرة طين" }, { "upgradeTo", 6 }, { "nextLevel", 7 }, { "panel", "troops" } });
    // Must come before OpenCard, because it catches the next request. Without it the reply would
    // arrive during Settle and the waiting state would be gone before the checks.
    auto held = f.http.HoldNext();
    f.screen->Sheets().OpenCard(f.State(5));
    f.Settle();
    QCOMPARE(f.screen->Sheets().SheetSlot(), 5);
    QVERIFY(f.Shows("field-sheet"));
    // Name and level come from the state handed to OpenCard, as the reply is still held. The
    // player sees at once which card was tapped.
    QCOMPARE(f.Text("field-name"), QStringLiteral("حفرة طين"));
    QCOMPARE(f.Text("field-level"), QStringLiteral("المستوى 5"));
    QCOMPARE(f.Text("field-loading"), Wait);
    QVERIFY(f.Shows("field-loading"));
    // Nothing that depends on the reply may show yet, or the card would offer orders and values
    // left blank or taken from an earlier card.
    QVERIFY(!f.Shows("field-upgrade"));
    QVERIFY(!f.Shows("field-about"));
    QVERIFY(!f.Shows("field-panel-button"));
    QVERIFY(!f.Shows("field-note"));
    held.Set(f.replies.value("villages/1001/fields/5"));
    f.Settle();

    QVERIFY(!f.Shows("field-loading"));
    // The bracket appears because upgradeTo (6) is above level (5), meaning that one level is
    // already queued. The cost and next value therefore refer to level 7, not 6.
    QCOMPARE(f.Text("field-level"), QStringLiteral("المستوى 5  (يُرفع إلى 6)"));
    QCOMPARE(f.Text("field-next"), QStringLiteral("تكلفة البناء للمستوى 7"));
    QCOMPARE(Probe::Chips(f.W("field-cost")).size(), 4);
    QVERIFY(f.Shows("field-cost"));
    QCOMPARE(f.Text("field-time"), QStringLiteral("1:02:05"));
    // The leading U+200E is an invisible left-to-right mark. It keeps the plus sign in front of
    // the number inside right-to-left text, and it is part of the compared string.
    QCOMPARE(f.Text("field-people"), QStringLiteral("\u200E+2"));
    QCOMPARE(f.Text("field-prod-name"), QStringLiteral("الإنتاج"));
    // One row sums up the change and two more give each value with its unit. 1250 and 1600 are
    // printed with a thousands separator.
    QCOMPARE(f.Text("field-prod"), QStringLiteral("1,250  إلى  1,600"));
    QCOMPARE(f.Text("field-prod-now"), QStringLiteral("1,250 في الساعة"));
    QCOMPARE(f.Text("field-prod-next-name"), QStringLiteral("الإنتاج في المستوى 7"));
    QCOMPARE(f.Text("field-prod-next"), QStringLiteral("1,600 في الساعة"));
    QCOMPARE(f.Text("field-max"), QStringLiteral("10"));
    QCOMPARE(f.Text("field-desc"), QStringLiteral("يقطع الخشب."));
    QCOMPARE(f.Caption("field-upgrade-button"), QStringLiteral("ترقية"));
    QVERIFY(f.B("field-upgrade-button")->isEnabled());
    QVERIFY(!f.Shows("field-reason"));
    QCOMPARE(f.Caption("field-gold-button"), QStringLiteral("فوريّ بـ 15 ذهب"));
    QVERIFY(f.B("field-gold-button")->isEnabled());
    // With an empty gold block the line under the gold button shows the player's balance, marked
    // "info" so that it does not read as a refusal.
    QCOMPARE(f.Text("field-gold-reason"), QStringLiteral("لديك 1,250 ذهب"));
    QVERIFY(Classes::Has(f.W("field-gold-reason"), "info"));
    QVERIFY(f.Shows("field-upgrade"));
    QVERIFY(!f.Shows("field-about"));
    QVERIFY(f.Shows("field-panel-button"));
    QCOMPARE(f.Caption("field-panel-button"), VillageTables::PanelButtons.value("troops"));
    // The panel button opens that panel for the card's slot, titled with the card's name.
    f.B("field-panel-button")->click();
    f.Settle();
    QVERIFY(!f.Shows("field-sheet"));
    // A slot of 0 means that no card is open. The panel has taken over, and the slot now lives in
    // WorkSlot.
    QCOMPARE(f.screen->Sheets().SheetSlot(), 0);
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("troops"));
    QCOMPARE(f.screen->WorkSlot(), 5);
    QCOMPARE(f.Text("work-title"), QStringLiteral("حفرة طين"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// The card counts as fully upgraded only when both blocks say max_level. The two mixed rows prove
// that one of them alone is not enough.
void VillageSheetsTest::fullyUpgraded_data()
{
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<QString>("gold");
    QTest::addColumn<bool>("full");
    QTest::newRow("both at the top") << "max_level"
                                     << "max_level" << true;
    QTest::newRow("only the upgrade") << "max_level"
                                      << "" << false;
    QTest::newRow("only the gold") << "workers_busy"
                                   << "max_level" << false;
}

void VillageSheetsTest::fullyUpgraded()
{
    QFETCH(QString, upgrade);
    QFETCH(QString, gold);
    QFETCH(bool, full);
    Sheets f;
    f.Open();
    f.Field(2, { { "upgradeBlock", upgrade }, { "goldBlock", gold } });
    f.Card(2);
    // In the mixed rows the heading still names level 6, the default nextLevel, and the cost stays
    // visible. Only the full row swaps the heading and hides the cost.
    QCOMPARE(f.Text("field-next"),
        full ? QStringLiteral("تم تحديث حطّاب بالكامل") : QStringLiteral("تكلفة البناء للمستوى 6"));
    QCOMPARE(f.Shows("field-cost"), !full);
    // Holds in every row, because each of them has a non-empty upgrade block.
    QVERIFY(!f.B("field-upgrade-button")->isEnabled());
}

void VillageSheetsTest::reasons_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<qint64>("readyIn");
    QTest::addColumn<QString>("reason"); // "" when hidden
    QTest::newRow("resources in a while")
        << "not_enough_resources" << qint64(3725) << "تكفي الموارد بعد 1:02:05";
    // A readyInSeconds of -1 means that current production will never cover the cost. It must
    // choose its own sentence and not be formatted as a duration.
    QTest::newRow("resources never") << "not_enough_resources" << qint64(-1)
                                     << "لن تكفي الموارد بالإنتاج الحاليّ.";
    QTest::newRow("workers busy") << "workers_busy" << qint64(0) << "العمّال مشغولون ببناء آخر.";
    QTest::newRow("open") << "" << qint64(0) << "";
}

void VillageSheetsTest::reasons()
{
    QFETCH(QString, block);
    QFETCH(qint64, readyIn);
    QFETCH(QString, reason);
    Sheets f;
    f.Open();
    // The gold block follows the upgrade block here: both are empty or both are set. That lets the
    // checks below derive the state of both buttons from the one block value.
    f.Field(2,
        { { "upgradeBlock", block }, { "readyInSeconds", readyIn },
            { "goldBlock", block.isEmpty() ? "" : "not_enough_gold" } });
    f.Card(2);
    QCOMPARE(f.Shows("field-reason"), !reason.isEmpty());
    // The text is compared only when a reason is expected; the open row asks just that the line is
    // hidden.
    if (!reason.isEmpty())
        QCOMPARE(f.Text("field-reason"), reason);
    QCOMPARE(f.B("field-upgrade-button")->isEnabled(), block.isEmpty());
    // The gold reason is the player's gold ("info") while open, else the refusal.
    QCOMPARE(f.B("field-gold-button")->isEnabled(), block.isEmpty());
    QCOMPARE(f.Text("field-gold-reason"),
        block.isEmpty() ? QStringLiteral("لديك 1,250 ذهب") : QStringLiteral("الذهب لا يكفي."));
    QCOMPARE(Classes::Has(f.W("field-gold-reason"), "info"), block.isEmpty());
}

// The rows show that construction takes precedence: with showsValue and underConstruction both
// true, the note appears and the value rows do not. With both false neither appears.
void VillageSheetsTest::valueRows_data()
{
    QTest::addColumn<bool>("showsValue");
    QTest::addColumn<bool>("underConstruction");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("note");
    QTest::newRow("a value") << true << false << "في الساعة" << true << false;
    QTest::newRow("a value without a unit") << true << false << "" << true << false;
    QTest::newRow("under construction") << true << true << "%" << false << true;
    QTest::newRow("no value") << false << false << "" << false << false;
}

void VillageSheetsTest::valueRows()
{
    QFETCH(bool, showsValue);
    QFETCH(bool, underConstruction);
    QFETCH(QString, unit);
    QFETCH(bool, rows);
    QFETCH(bool, note);
    Sheets f;
    f.Open();
    f.Field(2,
        { { "showsValue", showsValue }, { "underConstruction", underConstruction }, { "valueUnit", unit } });
    f.Card(2);
    // The summary, the current value and the next value share one condition, so they must appear
    // and vanish together.
    for (const char *row : { "field-prod-fact", "field-now-fact", "field-next-fact" })
        QCOMPARE(f.Shows(row), rows);
    QCOMPARE(f.Shows("field-note"), note);
    if (note)
        QCOMPARE(f.Text("field-note"), QStringLiteral("المبنى لم يكتمل بعد"));
    // No trailing blank without a unit.
    QCOMPARE(
        f.Text("field-prod-now"), unit.isEmpty() ? QStringLiteral("1,250") : QStringLiteral("1,250 ") + unit);
    // These texts are compared in the rows where the facts are hidden too, so the card has to fill
    // them regardless. While under construction with the unit "%", the label still holds "1,600
    // %".
    QCOMPARE(f.Text("field-prod-next"),
        unit.isEmpty() ? QStringLiteral("1,600") : QStringLiteral("1,600 ") + unit);
}

// The card has two views, upgrade and about, and one of them shows at a time. The clicks are
// checked without Settle, so switching has to happen directly in the click and without a request.
void VillageSheetsTest::aboutViewToggles()
{
    Sheets f;
    f.Open();
    f.Field(2);
    f.Field(3);
    f.Card(2);
    f.B("field-info")->click();
    QVERIFY(f.Shows("field-about"));
    QVERIFY(!f.Shows("field-upgrade"));
    QVERIFY(Classes::Has(f.W("field-info"), "active"));
    // There are two ways back to the upgrade view: pressing info a second time, or the back button
    // tried below. Both must also clear the "active" mark on the info button.
    f.B("field-info")->click();
    QVERIFY(!f.Shows("field-about"));
    QVERIFY(!Classes::Has(f.W("field-info"), "active"));
    f.B("field-info")->click();
    f.B("field-back")->click();
    QVERIFY(f.Shows("field-upgrade"));
    QVERIFY(!Classes::Has(f.W("field-info"), "active"));
    // A new card starts on the upgrade view.
    f.B("field-info")->click();
    // The about view is open on slot 2 at this point, so slot 3 can start on the upgrade view only
    // if opening a card resets it.
    f.Card(3);
    QVERIFY(f.Shows("field-upgrade"));
    QVERIFY(!f.Shows("field-about"));
    QVERIFY(!Classes::Has(f.W("field-info"), "active"));
}

// A failed read leaves its message in the loading line, and the next opening has to replace it
// with the waiting text. The same slot is used twice, so the reset cannot depend on a change of
// slot.
void VillageSheetsTest::failedLoadShowsTheTextAndReopeningWaitsAgain()
{
    Sheets f;
    f.Open();
    // Status 0 with an empty body represents a request that got no answer from the server.
    f.replies.insert("villages/1001/fields/2", HttpReply { 0, {} });
    f.Card(2);
    // The retries are spaced out in time, so the default Settle would check too early and still
    // find the waiting text.
    f.Settle(4000); // the read's two retries
    QCOMPARE(f.Text("field-loading"), OfflineText);
    QVERIFY(f.Shows("field-loading"));
    QVERIFY(!f.Shows("field-upgrade"));
    QVERIFY(!f.Shows("field-about"));
    f.Field(2);
    // Holds the second read so that the switch from the error back to the waiting text can be seen
    // before the reply hides the line.
    auto held = f.http.HoldNext();
    f.screen->Sheets().OpenCard(f.State(2));
    f.Settle();
    QCOMPARE(f.Text("field-loading"), Wait);
    held.Set(f.replies.value("villages/1001/fields/2"));
    f.Settle();
    QVERIFY(!f.Shows("field-loading"));
    // The line is hidden again but keeps the waiting text, which shows that the earlier error did
    // not survive in it.
    QCOMPARE(f.Text("field-loading"), Wait);
    QVERIFY(f.Shows("field-upgrade"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Two conditions must hold together: the block is a lack of resources, and the market has a level
// above 0. Each of the other rows breaks one of them.
void VillageSheetsTest::npcButton_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("marketLevel");
    QTest::addColumn<bool>("shown");
    QTest::newRow("short of resources, a market") << "not_enough_resources" << 2 << true;
    QTest::newRow("short of resources, the market not built") << "not_enough_resources" << 0 << false;
    QTest::newRow("workers busy, a market") << "workers_busy" << 2 << false;
    QTest::newRow("open, a market") << "" << 2 << false;
}

void VillageSheetsTest::npcButton()
{
    QFETCH(QString, block);
    QFETCH(int, marketLevel);
    QFETCH(bool, shown);
    Sheets f;
    // Qt's JSON containers are values, so toArray and toObject return copies. The changed building
    // must be put back into the array and the array back into the village, or the edit is lost. A
    // level of 0 leaves the market in the overview as a site that is not finished.
    f.Village([&](QJsonObject &v) {
        QJsonArray centre = v["centre"].toArray();
        for (int i = 0; i < centre.size(); ++i)
            if (centre[i].toObject()["itemId"].toInt() == 17) {
                QJsonObject market = centre[i].toObject();
                market["level"] = marketLevel;
                centre[i] = market;
            }
        v["centre"] = centre;
    });
    f.Open();
    f.Field(2, { { "upgradeBlock", block }, { "readyInSeconds", 60 } });
    f.Card(2);
    QVERIFY(f.W("field-npc"));
    QCOMPARE(f.Shows("field-npc"), shown);
    // Caption and class are checked in the hidden cases as well: the button exists on the card in
    // every row, and only its visibility changes.
    QCOMPARE(f.Caption("field-npc"), QStringLiteral("مبادلة NPC"));
    QVERIFY(Classes::Has(f.W("field-npc"), "gold-button"));
}

void VillageSheetsTest::npcHandsTheCostOverByResource()
{
    // A reordered list that leaves the clay out: each amount goes to its own resource's field.
    Sheets f;
    f.Open();
    // The amounts 300, 100, 400 and 900 belong to resources 3, 1, 4 and 9. Filling the fields by
    // position would put 300 in the first one. By id, fields 1, 3 and 4 get 100, 300 and 400,
    // field 2 stays empty, and id 9 has no field and is left out.
    f.Field(2,
        { { "upgradeBlock", "not_enough_resources" }, { "readyInSeconds", 60 },
            { "cost", Cost({ { 3, 300 }, { 1, 100 }, { 4, 400 }, { 9, 900 } }) } });
    f.Card(2);
    f.B("field-npc")->click();
    f.Settle();
    QVERIFY(!f.Shows("field-sheet"));
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("market-npc"));
    // The work panel belongs to the market's own slot, 23, and not to slot 2, whose card was open
    // when the button was pressed.
    QCOMPARE(f.screen->WorkSlot(), 23);
    QCOMPARE(f.Text("work-title"), QStringLiteral("السوق"));
    QStringList values;
    for (int i = 1; i <= 4; ++i) {
        auto *field = qobject_cast<TextField *>(f.W(QStringLiteral("npc-r%1").arg(i)));
        QVERIFY(field);
        values << field->Value();
    }
    QCOMPARE(values, (QStringList { "100", "", "300", "400" }));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// The button needs a gold-club member and one of four blocks that time or resources can lift. At
// the top level there is nothing left to queue, and an open upgrade can be ordered directly.
void VillageSheetsTest::masterButton_data()
{
    QTest::addColumn<bool>("goldClub");
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("shown");
    QTest::newRow("not in the club") << false << "workers_busy" << false;
    // The block code doubles as the row's name, so a failing row says which block it concerns.
    for (const char *block : { "workers_busy", "not_enough_resources", "store_too_small", "no_free_crop" })
        QTest::newRow(block) << true << block << true;
    QTest::newRow("at the top") << true << "max_level" << false;
    QTest::newRow("open") << true << "" << false;
}

void VillageSheetsTest::masterButton()
{
    QFETCH(bool, goldClub);
    QFETCH(QString, block);
    QFETCH(bool, shown);
    Sheets f;
    f.Village([&](QJsonObject &v) { v["goldClub"] = goldClub; });
    f.Open();
    f.Field(2, { { "upgradeBlock", block } });
    f.Card(2);
    QCOMPARE(f.Shows("field-master"), shown);
    QCOMPARE(f.Caption("field-master"), QStringLiteral("البنّاء الماهر  —  ذهبة عند البدء"));
    QVERIFY(Classes::Has(f.W("field-master"), "gold-button"));
    // Both made once, right after the reason line: the master builder first.
    const int reason = Element::IndexOf(f.W("field-reason"));
    // The master builder and NPC buttons have fixed places, so the order holds even in rows where
    // one or both are hidden.
    QCOMPARE(Element::IndexOf(f.W("field-master")), reason + 1);
    QCOMPARE(Element::IndexOf(f.W("field-npc")), reason + 2);
    f.Card(2);
    // The card has now been drawn twice. The count stays at three, so a redraw must reuse the
    // master builder and NPC buttons and not insert another pair.
    QCOMPARE(Element::QAllClass(f.W("field-upgrade"), "gold-button").size(), 3);
}

void VillageSheetsTest::upgradeSucceeds_data()
{
    QTest::addColumn<bool>("gold");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("toast");
    QTest::newRow("resources") << false << "villages/1001/fields/2/upgrade"
                               << "بدأت ترقية حطّاب.";
    QTest::newRow("gold") << true << "villages/1001/fields/2/upgrade-gold"
                          << "رُفع حطّاب مستوًى فورًا.";
}

// A successful order closes the card, shows a toast and reads the overview again. The card itself
// is not reloaded, as the exact list of requests shows.
void VillageSheetsTest::upgradeSucceeds()
{
    QFETCH(bool, gold);
    QFETCH(QString, path);
    QFETCH(QString, toast);
    Sheets f;
    f.Open();
    f.Field(2);
    f.Card(2);
    // Taken before the request log is cleared. It is checked at the end to prove that the overview
    // had been read before the order as well.
    const int reads = f.Gets("villages/1001");
    f.http.Requests.clear();
    f.B(gold ? "field-gold-button" : "field-upgrade-button")->click();
    f.Settle();
    QCOMPARE(f.Paths(), (QStringList { "POST " + path, "GET villages/1001" }));
    QVERIFY(!f.Shows("field-sheet"));
    QCOMPARE(f.screen->Sheets().SheetSlot(), 0);
    QCOMPARE(f.Toasts(), QStringList { toast });
    QVERIFY(reads > 0);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// The upgrade and gold buttons lock each other: one press disables both until the reply, so the
// player cannot pay twice for the same level.
void VillageSheetsTest::doublePressSendsOneUpgrade()
{
    Sheets f;
    f.Open();
    f.Field(2);
    f.Card(2);
    // Keeps the first order unanswered, so the further presses happen while it is pending. A reply
    // would close the card and leave nothing to press.
    auto held = f.http.HoldNext();
    f.B("field-upgrade-button")->click();
    // Checked before events are processed, so the buttons must be disabled within the click
    // itself. A later change would leave room for a second press.
    QVERIFY(!f.B("field-upgrade-button")->isEnabled());
    QVERIFY(!f.B("field-gold-button")->isEnabled());
    // Qt ignores click() on a disabled button, just as it does a real press, so these two calls
    // must send nothing.
    f.B("field-upgrade-button")->click();
    f.B("field-gold-button")->click();
    f.Settle();
    held.Set(HttpReply { 204, {} });
    f.Settle();
    QCOMPARE(f.Posts("villages/1001/fields/2/upgrade"), 1);
    QCOMPARE(f.Posts("villages/1001/fields/2/upgrade-gold"), 0);
}

// In the offline row the body still carries the code "busy", yet the offline text is expected:
// status 0 decides before the code is looked at.
void VillageSheetsTest::refusedUpgradeReloadsThenShowsTheReason_data()
{
    QTest::addColumn<bool>("gold");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("resources refused") << false << 409 << "أمر من هذا النوع جارٍ، انتظر حتى ينتهي.";
    QTest::newRow("gold refused") << true << 409 << "أمر من هذا النوع جارٍ، انتظر حتى ينتهي.";
    QTest::newRow("resources offline") << false << 0 << OfflineText;
}

// The order of steps matters. The card is read again first and the reason is written afterwards;
// the fresh card has an empty block, so drawing it last would wipe the refusal away.
void VillageSheetsTest::refusedUpgradeReloadsThenShowsTheReason()
{
    QFETCH(bool, gold);
    QFETCH(int, status);
    QFETCH(QString, text);
    Sheets f;
    f.Open();
    f.Field(2);
    f.Card(2);
    f.http.Requests.clear();
    // The body has both a code and a message. The expected text belongs to the code, so the
    // server's own message must not reach the player.
    f.replies.insert(gold ? "villages/1001/fields/2/upgrade-gold" : "villages/1001/fields/2/upgrade",
        HttpReply { status, R"({"code":"busy","message":"رسالة الخادم"})" });
    f.B(gold ? "field-gold-button" : "field-upgrade-button")->click();
    f.Settle();
    // The card is read again after a refusal, but the overview is not, since nothing in the
    // village has changed.
    QCOMPARE(f.Paths(),
        (QStringList { QStringLiteral("POST villages/1001/fields/2/") + (gold ? "upgrade-gold" : "upgrade"),
            "GET villages/1001/fields/2" }));
    QVERIFY(f.Shows("field-sheet"));
    // The refusal goes on the line of the button that was pressed: the gold order uses the line
    // that normally shows the balance, and it must lose its "info" mark for that.
    const QString line = gold ? "field-gold-reason" : "field-reason";
    QCOMPARE(f.Text(line), text);
    QVERIFY(f.Shows(line));
    QVERIFY(!Classes::Has(f.W(line), "info"));
    // The reload enabled the buttons again by their blocks.
    QVERIFY(f.B("field-upgrade-button")->isEnabled());
    QVERIFY(f.B("field-gold-button")->isEnabled());
    // The reason is already on the open card, so no toast repeats it.
    QCOMPARE(f.Toasts(), QStringList());
}

// The reply to an order belongs to the card that sent it. If another card is open by then, writing
// the refusal would explain the wrong building.
void VillageSheetsTest::refusalWhileAnotherCardIsOpenLeavesItsReasonAlone()
{
    Sheets f;
    f.Open();
    f.Field(2);
    f.Field(3, { { "upgradeBlock", "workers_busy" } });
    f.Card(2);
    // Holds only the upgrade order, so the read for slot 3 below is answered normally while the
    // order is still pending.
    auto held = f.http.HoldNext();
    f.B("field-upgrade-button")->click();
    f.Settle();
    f.Card(3);
    QCOMPARE(f.Text("field-reason"), QStringLiteral("العمّال مشغولون ببناء آخر."));
    held.Set(HttpReply { 409, R"({"code":"busy"})" });
    f.Settle();
    // The late 409 must neither reload slot 2 nor bring its card back. Both reason lines of slot 3
    // also keep the text from its own reply.
    QCOMPARE(f.screen->Sheets().SheetSlot(), 3);
    QCOMPARE(f.Text("field-reason"), QStringLiteral("العمّال مشغولون ببناء آخر."));
    QCOMPARE(f.Text("field-gold-reason"), QStringLiteral("لديك 1,250 ذهب"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Closing the card does not cancel its order. A success still brings the toast and a fresh
// overview, while a refusal stays quiet and does not reopen the card.
void VillageSheetsTest::closedSheetStillToastsOrKeepsTheRefusalHidden()
{
    for (const int status : { 204, 409 }) {
        Sheets f;
        f.Open();
        f.Field(2);
        f.Card(2);
        auto held = f.http.HoldNext();
        f.B("field-upgrade-button")->click();
        f.Settle();
        f.B("field-close")->click();
        QVERIFY(!f.Shows("field-sheet"));
        // Counted after closing and before the reply is released, so the comparison below covers
        // only the reads that the reply causes.
        const int reads = f.Gets("villages/1001");
        held.Set(HttpReply { status, R"({"code":"workers_busy"})" });
        f.Settle();
        QVERIFY(!f.Shows("field-sheet"));
        if (status == 204) {
            QCOMPARE(f.Toasts(), QStringList { "بدأت ترقية حطّاب." });
            QCOMPARE(f.Gets("villages/1001"), reads + 1);
        } else {
            QCOMPARE(f.Toasts(), QStringList());
            QCOMPARE(f.Gets("villages/1001"), reads);
            // The reason is still written to the card while it is hidden. This is allowed because
            // no other card has been opened since; the previous test covers that case.
            QCOMPARE(f.Text("field-reason"), QStringLiteral("العمّال مشغولون ببناء آخر."));
        }
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
}

// The refusal comes as a toast and leaves the card open, while a success closes it and reads the
// overview again. The button is locked while the order is pending and freed after either reply.
void VillageSheetsTest::masterBuilderOrder()
{
    for (const int status : { 409, 204 }) {
        Sheets f;
        f.Open();
        f.Field(2, { { "upgradeBlock", "workers_busy" } });
        f.Card(2);
        f.http.Requests.clear();
        auto held = f.http.HoldNext();
        f.B("field-master")->click();
        QVERIFY(!f.B("field-master")->isEnabled());
        f.B("field-master")->click();
        f.Settle();
        held.Set(HttpReply { status, R"({"code":"needs_gold_club","message":"رسالة الخادم"})" });
        f.Settle();
        QCOMPARE(f.Posts("villages/1001/master-builds"), 1);
        // An itemId of 0 asks for a higher level of what already stands in the slot. The build
        // sheet sends the real item instead, for example 14 for an empty site.
        QCOMPARE(f.http.Requests.first().Json().object(), (QJsonObject { { "slot", 2 }, { "itemId", 0 } }));
        // The button is reused by later cards, so it has to be enabled again even after a success
        // that has closed the sheet.
        QVERIFY(f.B("field-master")->isEnabled());
        if (status == 409) {
            QCOMPARE(f.Toasts(), QStringList { "البنّاء الماهر لأعضاء نادي الذهب." });
            QVERIFY(f.Shows("field-sheet"));
        } else {
            QCOMPARE(f.Toasts(), QStringList { "سيبدأ البنّاء الماهر البناء حين يفرغ العمّال وتكفي الموارد." });
            QVERIFY(!f.Shows("field-sheet"));
            QCOMPARE(f.Paths().last(), QStringLiteral("GET villages/1001"));
        }
    }
}

// Draws one site with four options that cover the different cards: open, blocked by workers, short
// of resources, and free. The soon list and its toggle are checked on the same sheet.
void VillageSheetsTest::buildSheetOptions()
{
    Sheets f;
    f.Open();
    f.Site(34,
        { Offer(36, "الصيّاد"), Offer(14, "ساحة البطولة", { { "block", "workers_busy" } }),
            Offer(21, "الورشة", { { "block", "not_enough_resources" }, { "readyInSeconds", 90 } }),
            Offer(16, "نقطة التجمّع", { { "block", "workers_busy" }, { "free", true } }) },
        SoonList());
    // Holds the site's reply so that the title and the waiting line can be checked first. The
    // title comes from the caller, not from the reply.
    auto held = f.http.HoldNext();
    f.screen->Sheets().OpenBuildSheet(34, QStringLiteral("موقع بناء"));
    f.Settle();
    QCOMPARE(f.screen->Sheets().BuildSlot(), 34);
    QVERIFY(f.Shows("build-sheet"));
    QCOMPARE(f.Text("build-title"), QStringLiteral("موقع بناء"));
    QCOMPARE(f.Text("build-loading"), Wait);
    QVERIFY(f.Shows("build-loading"));
    QVERIFY(!f.Shows("build-soon-toggle"));
    held.Set(f.replies.value("villages/1001/slots/34"));
    f.Settle();

    QVERIFY(!f.Shows("build-loading"));
    // The cards keep the order of the reply; they are not sorted by item or by whether they can be
    // built.
    QCOMPARE(f.Cards("build-list"), (QStringList { "option-36", "option-14", "option-21", "option-16" }));
    // An open option: "بناء", no master builder, no reason; its facts.
    QCOMPARE(f.Caption("build-36"), QStringLiteral("بناء"));
    QVERIFY(Classes::Has(f.W("build-36"), "primary"));
    QVERIFY(Classes::Has(f.W("build-36"), "option-build"));
    QVERIFY(f.B("build-36")->isEnabled());
    // The master builder button is not created for an open option at all, unlike the one on the
    // field card, which exists and is merely hidden.
    QVERIFY(!f.W("hold-36"));
    QWidget *open = f.W("option-36");
    QVERIFY(!Element::Displayed(Element::QClass(open, "option-reason")));
    QCOMPARE(qobject_cast<FactRow *>(Element::QClass(open, "option-facts"))->Facts(),
        (QStringList { "المدّة 0:10:00", "السكّان \u200E+3" }));
    QCOMPARE(Probe::Chips(open).size(), 2);
    // A gold-club member's busy option: a disabled build, an enabled master builder.
    QVERIFY(!f.B("build-14")->isEnabled());
    QCOMPARE(f.Caption("hold-14"), QStringLiteral("البنّاء الماهر"));
    QVERIFY(Classes::Has(f.W("hold-14"), "gold-button"));
    QVERIFY(f.B("hold-14")->isEnabled());
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(f.W("option-14"), "option-reason"))->text(),
        QStringLiteral("العمّال مشغولون ببناء آخر."));
    // 90 seconds print as 0:01:30, with the hours always written. Only a lack of resources uses
    // the waiting time.
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(f.W("option-21"), "option-reason"))->text(),
        QStringLiteral("تكفي الموارد بعد 0:01:30"));
    // The free rally point, whatever its block.
    QCOMPARE(f.Caption("build-16"), QStringLiteral("بناء مجّانيّ"));
    QVERIFY(Classes::Has(f.W("build-16"), "gold-button"));
    QVERIFY(!Classes::Has(f.W("build-16"), "primary"));
    QVERIFY(f.B("build-16")->isEnabled());
    // Being free overrides the block: this offer says workers_busy, yet its button is enabled,
    // there is no master builder, and the reason line explains the free level.
    QVERIFY(!f.W("hold-16"));
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(f.W("option-16"), "option-reason"))->text(),
        QStringLiteral("نقطة التجمّع: المستوى الأوّل مجّانًا."));

    // The soon list waits behind its toggle.
    QVERIFY(f.Shows("build-soon-toggle"));
    QVERIFY(!f.Shows("build-soon"));
    f.B("build-soon-toggle")->click();
    QVERIFY(f.Shows("build-soon"));
    QWidget *soon = Element::QClass(f.W("build-soon"), "soon");
    QVERIFY(Classes::Has(soon, "option"));
    QStringList lines;
    // Joins each requirement's text with its class marks, for example "... [met]", so one
    // comparison covers the order, the wording and the styling of all the lines.
    for (QWidget *w : Element::QAllClass(soon, "requirement"))
        lines << qobject_cast<QLabel *>(w)->text() + " [" + (Classes::Has(w, "met") ? "met" : "")
                + (Classes::Has(w, "excluded") ? "excluded" : "") + "]";
    // Missing 3 gives "(+3)" between two left-to-right marks, so the brackets and the plus sign
    // stay in order in Arabic text. Missing 0 gives a tick and "met". Level 0 gives the sentence
    // that the building must not exist, and neither a level nor a tick.
    QCOMPARE(lines,
        (QStringList { "المبنى الرئيسي  المستوى 10  \u200E(+3)\u200E []", "السفارة  المستوى 1  ✓ [met]",
            "السكن  (يجب ألّا يكون موجودًا) [excluded]" }));
    QCOMPARE(
        qobject_cast<QLabel *>(Element::QClass(soon, "option-fact"))->text(), QStringLiteral("المتطلّبات:"));
    f.B("build-soon-toggle")->click();
    QVERIFY(!f.Shows("build-soon"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageSheetsTest::buildSheetWithoutOptions_data()
{
    QTest::addColumn<bool>("soon");
    QTest::newRow("soon buildings") << true;
    QTest::newRow("nothing to come") << false;
}

// An empty site shows a sentence in place of option cards. The toggle appears only if there are
// soon buildings, so it never opens an empty list.
void VillageSheetsTest::buildSheetWithoutOptions()
{
    QFETCH(bool, soon);
    Sheets f;
    f.Open();
    f.Site(34, {}, soon ? SoonList() : QJsonArray());
    f.screen->Sheets().OpenBuildSheet(34, QString());
    f.Settle();
    auto *empty = qobject_cast<QLabel *>(Element::QClass(f.W("build-list"), "empty"));
    QVERIFY(empty);
    QCOMPARE(empty->text(), QStringLiteral("لا مبنى يمكن بناؤه هنا الآن."));
    QCOMPARE(f.Shows("build-soon-toggle"), soon);
    QVERIFY(!f.Shows("build-soon"));
    // The soon cards are already in the layout while their box is hidden, so the toggle only has
    // to show them.
    QCOMPARE(f.Cards("build-soon").size(), soon ? 1 : 0);
}

// The free rally point has its own path without a slot number, while the other options are sent to
// the slot's build path. The last two rows fail in different ways: one by a code, one without an
// answer.
void VillageSheetsTest::buildOrders_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("toast");
    QTest::newRow("built") << 36 << 204 << "villages/1001/slots/34/build"
                           << "بدأ بناء الصيّاد.";
    QTest::newRow("free rally point") << 16 << 204 << "villages/1001/rally-point/free"
                                      << "بدأ بناء نقطة التجمّع.";
    QTest::newRow("refused") << 36 << 409 << "villages/1001/slots/34/build"
                             << "لا يمكن بناء هذا هنا الآن.";
    QTest::newRow("offline") << 36 << 0 << "villages/1001/slots/34/build" << OfflineText;
}

void VillageSheetsTest::buildOrders()
{
    QFETCH(int, item);
    QFETCH(int, status);
    QFETCH(QString, path);
    QFETCH(QString, toast);
    Sheets f;
    f.Open();
    f.Site(34, { Offer(36, "الصيّاد"), Offer(16, "نقطة التجمّع", { { "free", true } }) });
    f.screen->Sheets().OpenBuildSheet(34, QString());
    f.Settle();
    f.http.Requests.clear();
    f.replies.insert(path, HttpReply { status, R"({"code":"cannot_build","message":"رسالة الخادم"})" });
    // A QPointer becomes null when its object is destroyed. This lets the test tell the pressed
    // button from a new one with the same name.
    QPointer<QAbstractButton> pressed = f.B(QStringLiteral("build-%1").arg(item));
    pressed->click();
    // The first press disables the button before any event is processed, so the second press below
    // sends nothing and one request is counted.
    QVERIFY(!pressed->isEnabled());
    pressed->click();
    f.Settle();
    QCOMPARE(f.Posts(path), 1);
    // The body is compared only for the ordinary build, which has to name the item. For the free
    // path the request count and the toast are checked.
    if (item == 36)
        QCOMPARE(f.http.Requests.first().Json().object(), (QJsonObject { { "itemId", 36 } }));
    QCOMPARE(f.Toasts(), QStringList { toast });
    if (status == 204) {
        QVERIFY(!f.Shows("build-sheet"));
        QCOMPARE(f.screen->Sheets().BuildSlot(), 0);
        QCOMPARE(f.Paths().last(), QStringLiteral("GET villages/1001"));
    } else {
        // The cards are rebuilt from a fresh read, with fresh buttons.
        QCOMPARE(f.Paths().last(), QStringLiteral("GET villages/1001/slots/34"));
        QVERIFY(f.Shows("build-sheet"));
        // Qt deletes objects released with deleteLater only when their deferred-delete event is
        // delivered. It is forced here, or the old button might still be alive at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!pressed);
        // The new button is enabled by its offer's block, so the player can try again without
        // reopening the sheet.
        QVERIFY(f.B("build-36")->isEnabled());
    }
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// The same order as from the field card, but sent for an empty site. A card is opened beforehand
// to check that neither sheet remains once the order succeeds.
void VillageSheetsTest::masterBuilderFromTheBuildSheet()
{
    Sheets f;
    f.Open();
    f.Site(34, { Offer(14, "ساحة البطولة", { { "block", "workers_busy" } }) });
    f.Field(2);
    f.Card(2);
    f.screen->Sheets().OpenBuildSheet(34, QString());
    f.Settle();
    f.http.Requests.clear();
    f.B("hold-14")->click();
    f.Settle();
    // Here the slot is empty, so the order must name both the place, 34, and the building to put
    // there, 14.
    QCOMPARE(f.http.Requests.first().Json().object(), (QJsonObject { { "slot", 34 }, { "itemId", 14 } }));
    QVERIFY(!f.Shows("build-sheet"));
    QVERIFY(!f.Shows("field-sheet"));
    QCOMPARE(f.Toasts(), QStringList { "سيبدأ البنّاء الماهر البناء حين يفرغ العمّال وتكفي الموارد." });
}

// Two entry points turn taps into sheets: ShowField takes an index into the list of fields, while
// ShowSlot takes a slot number. Each must cope with values that the overview does not contain.
void VillageSheetsTest::dispatchOfTaps()
{
    Sheets f;
    // Creates the screen without starting it, so there is no village yet and both calls must
    // return without touching it.
    f.Make();
    // Before the first read nothing opens.
    f.screen->Sheets().ShowField(0);
    f.screen->Sheets().ShowSlot(34);
    QCOMPARE(f.Paths(), QStringList());
    f.screen->Start();
    f.Settle();
    // Removes the first overview read from the log, so that any request found below comes from a
    // tap.
    f.http.Requests.clear();
    // Outside the read, and a built slot (its tap menu), open no sheet.
    for (const qint32 index : { -1, 18, 400 })
        f.screen->Sheets().ShowField(index);
    // Index 0 is a valid field, unlike the three above. It is built, so it may open its menu but
    // neither a sheet nor a request.
    f.screen->Sheets().ShowField(0);
    f.screen->Sheets().ShowSlot(99);
    f.screen->Sheets().ShowSlot(19);
    f.Settle();
    QVERIFY(!f.Shows("field-sheet"));
    QVERIFY(!f.Shows("build-sheet"));
    QCOMPARE(f.Paths(), QStringList());
    // An empty site opens the build sheet with the site's name.
    f.screen->Sheets().ShowSlot(34);
    f.Settle();
    QVERIFY(f.Shows("build-sheet"));
    QCOMPARE(f.screen->Sheets().BuildSlot(), 34);
    QCOMPARE(f.Text("build-title"), QStringLiteral("موقع بناء"));
    QCOMPARE(f.Paths(), QStringList { "GET villages/1001/slots/34" });
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Requests are not taken back when a sheet is left, so every reply has to be matched with what is
// open when it arrives. Four cases follow: a card replaced, a card closed, a site replaced and a
// site closed.
void VillageSheetsTest::lateRepliesForLeftSheetsAreDropped()
{
    Sheets f;
    f.Open();
    f.Field(2, { { "name", "الأوّل" } });
    f.Field(3, { { "name", "الثاني" } });
    // A card replaced before its reply: the old reply draws nothing.
    auto first = f.http.HoldNext();
    f.screen->Sheets().OpenCard(f.State(2));
    f.Settle();
    f.Card(3);
    QCOMPARE(f.Text("field-name"), QStringLiteral("الثاني"));
    // The reply for slot 2 arrives after that for slot 3. Drawing whichever comes last would put
    // the first card's name on the second card.
    first.Set(f.replies.value("villages/1001/fields/2"));
    f.Settle();
    QCOMPARE(f.Text("field-name"), QStringLiteral("الثاني"));
    // A closed card's reply stays out.
    auto closed = f.http.HoldNext();
    f.screen->Sheets().OpenCard(f.State(2));
    f.Settle();
    f.B("field-close")->click();
    // A failure is used here because it would leave a visible trace: the loading line would change
    // from the waiting text to an error.
    closed.Set(HttpReply { 500, {} });
    f.Settle();
    QCOMPARE(f.Text("field-loading"), Wait);
    // A site left for another: its reply draws no cards.
    f.Site(34, { Offer(36, "الصيّاد") });
    f.Site(35, { Offer(21, "الورشة") });
    auto site = f.http.HoldNext();
    f.screen->Sheets().OpenBuildSheet(34, QString());
    f.Settle();
    f.screen->Sheets().OpenBuildSheet(35, QString());
    f.Settle();
    site.Set(f.replies.value("villages/1001/slots/34"));
    f.Settle();
    QCOMPARE(f.Cards("build-list"), QStringList { "option-21" });
    // A closed build sheet draws no late reply.
    auto switched = f.http.HoldNext();
    f.screen->Sheets().OpenBuildSheet(34, QString());
    f.Settle();
    f.screen->Sheets().CloseBuildSheet();
    switched.Set(f.replies.value("villages/1001/slots/34"));
    f.Settle();
    // The card of site 35 is gone as well, so the list was emptied on the way, and the late reply
    // for site 34 did not fill it again.
    QCOMPARE(f.Cards("build-list"), QStringList());
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// A reply can outlive the whole screen. Each pass leaves one kind of request pending, destroys the
// screen and then releases the reply, which must not touch deleted widgets or start another read.
void VillageSheetsTest::ordersAfterTheViewLeftAreDropped()
{
    for (const char *order : { "build", "upgrade", "load" }) {
        Sheets f;
        f.Open();
        f.Field(2);
        f.Site(34, { Offer(36, "الصيّاد") });
        if (QLatin1String(order) == QLatin1String("upgrade"))
            f.Card(2);
        else if (QLatin1String(order) == QLatin1String("build")) {
            f.screen->Sheets().OpenBuildSheet(34, QString());
            f.Settle();
        }
        // Placed after the sheet has been loaded, so it catches the order itself and not the read
        // that opened the sheet. In the "load" pass that read is the request under test.
        auto held = f.http.HoldNext();
        if (QLatin1String(order) == QLatin1String("build"))
            f.B("build-36")->click();
        else if (QLatin1String(order) == QLatin1String("upgrade"))
            f.B("field-upgrade-button")->click();
        else
            f.screen->Sheets().OpenCard(f.State(2));
        f.Settle();
        // The sign-out: the login view takes the UI and the screen is let go.
        QPointer<VillageScreen> old(f.screen.get());
        // Releasing the pointer and clearing the root are both needed, as the screen and its
        // widgets are held separately. Delivering the deferred deletes afterwards makes sure that
        // they are gone before the reply comes.
        f.screen.reset();
        Element::Clear(&f.root);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        held.Set(HttpReply { 204, {} });
        f.Settle(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The screen must be destroyed even though a reply was pending, so the waiting code may
        // not keep it alive. The message names the order that failed.
        QVERIFY2(!old, order);
        // The one read is from opening the screen. A successful build or upgrade normally causes a
        // second, which a screen that has been left must not send.
        QCOMPARE(f.Paths().count("GET villages/1001"), 1);
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
}

void VillageSheetsTest::screenshots()
{
    Sheets f;
    f.Open();
    // The patch fills the card for the picture: a queued level, the panel button, a waiting time
    // and a gold refusal all appear at once.
    f.Field(2,
        { { "upgradeBlock", "not_enough_resources" }, { "readyInSeconds", 3725 }, { "upgradeTo", 6 },
            { "nextLevel", 7 }, { "panel", "troops" }, { "goldBlock", "not_enough_gold" } });
    f.Card(2);
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, QStringLiteral("field-sheet")));
    f.screen->Sheets().CloseSheet();
    f.Site(34,
        { Offer(36, "الصيّاد"), Offer(14, "ساحة البطولة", { { "block", "workers_busy" } }),
            Offer(16, "نقطة التجمّع", { { "free", true } }) },
        SoonList());
    f.screen->Sheets().OpenBuildSheet(34, QStringLiteral("موقع بناء"));
    f.Settle();
    // Opens the soon list so that the requirements are in the picture too.
    f.B("build-soon-toggle")->click();
    f.Settle();
    // The check covers only that the pictures could be saved; their content is not compared with
    // anything.
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, QStringLiteral("build-sheet")));
}

namespace {

// The screen over HTTP against the sample world on loopback.
struct World : ListeningServer, Sheets {
    // Constructed after both bases, so it can use the listening server and the rig's clock.
    // ListeningServer must stay the first base, because the Sheets constructor already asks it for
    // the address.
    SampleWorld world { server, {}, &time };
    World()
        : Sheets(server.BaseUrl())
    {
        // The token must be known to the world before signing in with it, so that the first
        // request is accepted as the demo player's.
        world.Access.insert(QStringLiteral("t-sheets"), QString::fromLatin1(SampleWorld::DemoName));
        SignIn(QStringLiteral("t-sheets"));
    }
    // Lets real I/O run until the condition holds.
    bool Until(const std::function<bool()> &done) { return WaitReal(done, &time); }
};

} // namespace

// Goes through both sheets over real HTTP, where replies take real time. Each step therefore waits
// for a visible result with Until and not for a fixed settling time.
void VillageSheetsTest::bothSheetsAgainstTheSampleWorld()
{
    World w;
    w.Make();
    w.screen->Start();
    QVERIFY(w.Until([&] { return w.screen->Village() != nullptr; }));

    // The clay pit of slot 5 has a queued level; an upgrade queues one more.
    w.screen->Sheets().OpenCard(w.State(5));
    QVERIFY(w.Until([&] { return !w.Shows("field-loading"); }));
    QCOMPARE(w.Text("field-level"), QStringLiteral("المستوى 5  (يُرفع إلى 6)"));
    // The upgrade is open, so there is nothing for the master builder to wait for.
    QVERIFY(!w.Shows("field-master"));
    w.B("field-upgrade-button")->click();
    // Waits for the reloaded overview and not just for the closing sheet: the slot had one queued
    // level, and the order makes it two.
    QVERIFY(w.Until([&] { return w.State(5).Queued == 2; }));
    QCOMPARE(w.Toasts(), QStringList { "بدأت ترقية حفرة طين." });
    QVERIFY(!w.Shows("field-sheet"));

    // A field whose resources never suffice offers the NPC exchange and the master builder.
    w.screen->Sheets().OpenCard(w.State(4));
    QVERIFY(w.Until([&] { return !w.Shows("field-loading"); }));
    QCOMPARE(w.Text("field-reason"), QStringLiteral("لن تكفي الموارد بالإنتاج الحاليّ."));
    QVERIFY(w.Shows("field-npc"));
    QVERIFY(w.Shows("field-master"));
    w.screen->Sheets().CloseSheet();

    // The building site 34: the trapper is built and stands in the next overview.
    w.screen->Sheets().ShowSlot(34);
    // Waits for the option's button to exist, because the cards are created only when the site's
    // reply is drawn.
    QVERIFY(w.Until([&] { return w.W("build-36") != nullptr; }));
    QVERIFY(w.Shows("build-soon-toggle"));
    QVERIFY(!w.B("build-14")->isEnabled());
    QVERIFY(w.W("hold-14"));
    w.B("build-36")->click();
    // The slot's item changes only when the overview read after the order arrives, so this proves
    // that the server took the order and the screen reloaded.
    QVERIFY(w.Until([&] { return w.State(34).ItemId == 36; }));
    QCOMPARE(w.Toasts(), QStringList { "بدأ بناء الصيّاد." });
    QVERIFY(!w.Shows("build-sheet"));
    QCOMPARE(w.runs.Escaped(), QStringList());
}

// Supplies main with a Qt application object, which widgets need before they can be created. The
// include below brings in the meta-object code of the test class, which is required because the
// class is declared in a source file.
QTEST_MAIN(VillageSheetsTest)
#include "tst_village_sheets.moc"
