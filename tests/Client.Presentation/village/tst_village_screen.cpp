// The village screen on the real client: opening and choosing the village, the read loop and its
// re-reads, live words, the switch race, the router and the work sheet's buttons, lifetime.
#include "ApiRig.h"
#include "RunRecorder.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "VillageScreenRig.h"

#include "kit/UiKit.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Placement.h"
#include "ui/RootWindow.h"
#include "ui/Style.h"
#include "village/VillageScreen.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTest>

// QTest::addColumn accepts only types known to the metatype system; signal_data needs this one for
// a delay that may be absent.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Expected by villageChoice when requests are answered with status 0 and no body, the rig's form
// of an unreachable server.
const QString OfflineText = QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");
// What work-loading still reads in the router rows marked "waiting", where no loader has hidden
// it.
const QString Wait = QStringLiteral("لحظة…");

// The account lists three villages, each read as the sample overview under its own id.
struct Fix : VillageScreenRig {
    // Fills the account and the replies before Open, so the first reads already find them. A test
    // may change f.me up to Open. It may also insert a reply under the same path later, which then
    // answers the reads that follow.
    Fix()
    {
        // Ids run from 1001 to 1003, in that order, and match the paths scripted below. The
        // account names them all alike, so a name such as "قرية 1001" on screen must come from the
        // village's own reply.
        QJsonArray villages;
        for (int i = 0; i < 3; ++i)
            villages.append(QJsonObject {
                { QStringLiteral("id"), 1001 + i }, { QStringLiteral("name"), QStringLiteral("ق") } });
        me[QStringLiteral("villages")] = villages;
        // Replies are keyed by path without a method, so a POST and a GET on one path get the same
        // answer.
        for (qint64 id : { 1001, 1002, 1003 })
            replies.insert(QStringLiteral("villages/%1").arg(id), HttpReply { 200, Bytes(VillageOf(id)) });
    }
    // Without the chat orb's, the broadcast bar's and the notices' background reads.
    QStringList Reads() const
    {
        // Keeps the order in which requests went out, because several tests compare sequences.
        // Chat is matched by prefix since its query varies, while the other two are matched whole.
        // POSTs pass the filter and stay in the list.
        QStringList out;
        for (const QString &p : Paths())
            if (!p.startsWith(QLatin1String("GET chat?")) && p != QLatin1String("GET broadcasts")
                && p != QLatin1String("GET notify"))
                out << p;
        return out;
    }
};

} // namespace

class VillageScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these private slots by reflection and runs them in the order declared here. A
    // slot left out of this section would not run.
    void openingReadsTheAccountThenTheVillage();
    // A slot ending in _data is not a test itself: it fills the table for the slot of the same
    // name, which then runs once for each row.
    void villageChoice_data();
    void villageChoice();
    void aFailedAccountReadIsRetriedByTheNextTrigger();
    void clockAtZeroRereadsAfterFiveSeconds();
    void withoutClocksTheRereadComesAfterSixtySeconds();
    void drawerTabsRereadOnOldData();
    void liveWordsFoldIntoOneRead();
    void liveFloodCostsAFewRequests();
    void wordsAfterTheViewLeftDoNothing();
    void counters_data();
    void counters();
    void signal_data();
    void signal();
    void stepVillageWraps();
    void switchWhileAReadRunsDrawsTheNewVillage();
    void routerReachesEachLoader_data();
    void routerReachesEachLoader();
    void backButton_data();
    void backButton();
    void pressesInsideTheSheetLeaveItOpen();
    void orderOnTheVillageScreenReadsTheOverviewAfterSuccess();
    void replacedScreenLivesUntilItsWorkEnds();
    void follow_data();
    void follow();
    void clockRegisteredLateCountsFromItsRegistration();
    void creditsSheet();
    void villageViewScreenshot();
};

// The account has to come first because its reply says which village to read. Later requests are
// left out of the comparison by cutting the list to two entries.
void VillageScreenTest::openingReadsTheAccountThenTheVillage()
{
    Fix f;
    f.Open();
    QCOMPARE(
        f.Reads().mid(0, 2), (QStringList { QStringLiteral("GET me"), QStringLiteral("GET villages/1001") }));
    QCOMPARE(f.screen->VillageId(), 1001);
    QVERIFY(f.screen->Village());
    QCOMPARE(f.Text(QStringLiteral("village-name")), QStringLiteral("قرية 1001"));
    QVERIFY(!Element::Displayed(f.W(QStringLiteral("message"))));
    QVERIFY(f.W(QStringLiteral("signal")));
    // Settle takes milliseconds. The "shown" class is looked for after a short wait rather than
    // directly after Open.
    f.Settle(30);
    QVERIFY(Classes::Has(f.W(QStringLiteral("village")), QStringLiteral("shown")));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Village 0 stands for "none chosen" and goes with a message; the rows with a village id expect an
// empty message column, meaning the overview was read.
void VillageScreenTest::villageChoice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("village");
    QTest::addColumn<QString>("message");
    QTest::newRow("selected") << "selected" << qint64(1002) << "";
    // The account's choice, 4242, is not among its villages, so the first listed one, 1001, is
    // opened instead. The row below reaches the same fallback with the field absent altogether.
    QTest::newRow("selected not listed") << "unlisted" << qint64(1001) << "";
    QTest::newRow("none selected") << "unset" << qint64(1001) << "";
    QTest::newRow("no villages") << "empty" << qint64(0) << "لا قرية لهذا الحساب.";
    QTest::newRow("offline") << "offline" << qint64(0) << OfflineText;
    QTest::newRow("sitter") << "sitter" << qint64(1001) << "";
}

// Each kind edits the account before Open, since the choice of village is made from that first
// reply.
void VillageScreenTest::villageChoice()
{
    QFETCH(QString, kind);
    QFETCH(qint64, village);
    QFETCH(QString, message);
    Fix f;
    if (kind == QLatin1String("selected"))
        f.me[QStringLiteral("selectedVillageId")] = 1002;
    else if (kind == QLatin1String("unlisted"))
        f.me[QStringLiteral("selectedVillageId")] = 4242;
    else if (kind == QLatin1String("unset"))
        f.me.remove(QStringLiteral("selectedVillageId"));
    else if (kind == QLatin1String("empty"))
        f.me[QStringLiteral("villages")] = QJsonArray();
    else if (kind == QLatin1String("sitter"))
        f.me[QStringLiteral("sitterId")] = 9;
    // Replaces the whole handler, so neither the account nor a village can be read and the id
    // stays 0.
    if (kind == QLatin1String("offline"))
        f.http.SetHandler([](const RecordedRequest &) { return HttpReply { 0, {} }; });
    f.Open();
    // Four seconds is well short of the sixty-second re-read, so the count of one below can only
    // be the opening read.
    f.Settle(4000);
    QCOMPARE(f.screen->VillageId(), village);
    if (message.isEmpty()) {
        QCOMPARE(f.Gets(QStringLiteral("villages/%1").arg(village)), 1);
    } else {
        // Text and visibility are checked separately, because a label can hold the right words
        // while hidden. No overview may be held either, or the screen would have something to draw
        // behind the message.
        QCOMPARE(f.Text(QStringLiteral("message")), message);
        QVERIFY(Element::Displayed(f.W(QStringLiteral("message"))));
        QVERIFY(!f.screen->Village());
    }
    // A nonzero sitterId adds the badge and the toast but does not affect the choice of village,
    // which stays 1001.
    if (kind == QLatin1String("sitter")) {
        QCOMPARE(f.Text(QStringLiteral("sitter-badge")),
            QStringLiteral("أنت وكيل على حساب demo — للعودة إلى حسابك سجّل الخروج"));
        QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("دخلت حساب demo وكيلًا."));
    }
}

// After a failed account read there is no village id yet. The next trigger must therefore start
// again from the account; going straight to the overview would ask for villages/0.
void VillageScreenTest::aFailedAccountReadIsRetriedByTheNextTrigger()
{
    Fix f;
    bool down = true;
    // The handler holds down by reference, so clearing the flag later brings the server back
    // without installing another handler.
    f.http.SetHandler([&](const RecordedRequest &r) {
        return down ? HttpReply { 503, QByteArrayLiteral("{}") } : f.Scripted(r);
    });
    f.Open();
    QCOMPARE(f.Gets(QStringLiteral("me")), 1);
    down = false;
    f.screen->Live().OnLive(QStringLiteral("village"));
    // Long enough for the live word's short delay to run out; liveWordsFoldIntoOneRead bounds that
    // delay.
    f.Settle(400);
    // One failed read and one retry. The retry then leads on to the single read of village 1001
    // checked below.
    QCOMPARE(f.Gets(QStringLiteral("me")), 2);
    QCOMPARE(f.Gets(QStringLiteral("villages/0")), 0);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
}

// The five seconds run from the last read, not from the moment the clock is added. It is added at
// 3 s with no time left; at 4.9 s there is still one read and at 5.1 s there are two. The next is
// absent at 9.9 s and present at 10.2 s, so a failing read is repeated at the same pace and not in
// a tight loop.
void VillageScreenTest::clockAtZeroRereadsAfterFiveSeconds()
{
    Fix f;
    f.Open();
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    f.Settle(3000);
    auto *label = new Label;
    Element::Add(f.W(QStringLiteral("village-top")), label);
    // Zero seconds remaining makes the clock expired as soon as it is registered.
    f.screen->Clock(label, 0, QString(), QString());
    f.replies.insert(QStringLiteral("villages/1001"), HttpReply { 503, "{}" }); // the clock stays
    f.Settle(1900);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    f.Settle(200);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
    f.Settle(4800);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
    f.Settle(300);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 3);
}

// Brackets the slow pace: nothing at 59.8 s, one re-read by 60.1 s. Other tests rely on this
// minute of quiet when they count reads.
void VillageScreenTest::withoutClocksTheRereadComesAfterSixtySeconds()
{
    Fix f;
    f.Open();
    f.Settle(59800);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    f.Settle(300);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
}

// Opening a tab re-reads only when the overview is old enough. At about 1 s the click opens the
// drawer on the data held; at about 3 s the same click reads again. The limit lies between the
// two.
void VillageScreenTest::drawerTabsRereadOnOldData()
{
    Fix f;
    f.Open();
    auto *tab = qobject_cast<QAbstractButton *>(f.W(QStringLiteral("tab-troops")));
    f.Settle(1000);
    tab->click();
    f.Settle();
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    QVERIFY(Element::Displayed(f.W(QStringLiteral("village-panel"))));
    // A second click on the open tab shuts the drawer and must not read. The two seconds that
    // follow age the data for the next click.
    tab->click(); // closes
    f.Settle(2000);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    tab->click();
    f.Settle();
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
    // The drawer takes its title from the tab, also when it is reopened.
    QCOMPARE(f.Text(QStringLiteral("drawer-title")), QStringLiteral("الوحدات"));
}

// Words arrive at 0, 50 and 100 ms. At 250 ms nothing has been sent, and by 350 ms one read has
// gone out for all three. Three more seconds bring no second one, so the later words were folded
// in and not queued.
void VillageScreenTest::liveWordsFoldIntoOneRead()
{
    Fix f;
    f.Open();
    f.screen->Live().OnLive(QStringLiteral("village"));
    f.Settle(50);
    f.screen->Live().OnLive(QStringLiteral("reports"));
    f.Settle(50);
    f.screen->Live().OnLive(QStringLiteral("messages"));
    f.Settle(150);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    f.Settle(100);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
    f.Settle(3000);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
    // "broadcast" and "chat" never read the overview.
    f.screen->Live().OnLive(QStringLiteral("broadcast"));
    f.screen->Live().OnLive(QStringLiteral("chat"));
    f.Settle(2000);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 2);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// A burst of words must cost a bounded number of requests while it lasts, and the final words must
// still be honoured after it stops.
void VillageScreenTest::liveFloodCostsAFewRequests()
{
    Fix f;
    f.Open();
    // Lets the requests caused by opening go out before the starting index is taken, so they don't
    // count against the first second.
    f.Settle(3000);
    const QStringList words = { "village", "reports", "messages", "chat", "broadcast", "news" };
    // Lists the requests sent from an index onwards. It drops the first seven characters of the
    // path and cuts the query, so that chat reads with different queries all become "GET chat" and
    // can be counted together.
    auto since = [&](qsizetype from) {
        QStringList out;
        for (qsizetype i = from; i < f.http.Requests.size(); ++i)
            out << f.http.Requests[i].Method + u' ' + f.http.Requests[i].Path.mid(7).section(u'?', 0, 0);
        return out;
    };
    // 10,000 words a second for 5 s, every kind mixed.
    qsizetype at = f.http.Requests.size();
    // Five seconds of 100 steps, 10 ms apart, with 100 words a step. Cycling through six kinds
    // gives the first four 17 words a step and the last two 16, so no kind falls silent.
    for (int second = 0; second < 5; ++second) {
        for (int step = 0; step < 100; ++step) {
            for (int i = 0; i < 100; ++i)
                f.screen->Live().OnLive(words[i % words.size()]);
            f.Settle(10);
        }
        // The index moves forward after each second, so the limit of five applies to every second
        // separately and not to the whole flood.
        const QStringList sent = since(at);
        QVERIFY2(sent.size() <= 5, qPrintable(sent.join(u',')));
        at = f.http.Requests.size();
    }
    // The last words of the flood are not lost: each kind reads once more after it.
    f.Settle(3000);
    // Exactly one of each is required: none would mean the last words were dropped, two would mean
    // they were not folded. The village, reports and messages words share the overview read.
    const QStringList after = since(at);
    for (const char *read : { "GET villages/1001", "GET notify", "GET broadcasts", "GET chat" })
        QVERIFY2(after.count(QString::fromLatin1(read)) == 1, qPrintable(after.join(u',')));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Covers a word already waiting when the view goes and a word that arrives afterwards. The screen
// object is still held by the rig, so both calls reach a live object whose widgets are gone.
void VillageScreenTest::wordsAfterTheViewLeftDoNothing()
{
    Fix f;
    f.Open();
    f.screen->Live().OnLive(QStringLiteral("village")); // pending when the view leaves
    Element::Clear(&f.root);
    // Shorter than the folding delay, so the first word is still waiting when the second comes.
    // The three seconds below give both ample time to fire if they were going to.
    f.Settle(100);
    f.screen->Live().OnLive(QStringLiteral("village"));
    f.Settle(3000);
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), 1);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Amounts are projected on the client from the last read: amount plus perHour / 3600 for each
// second passed, held between 0 and the capacity. Expected texts go through UiKit::Short, so the
// rows test the number and not its format.
void VillageScreenTest::counters_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<double>("perHour");
    QTest::addColumn<qint64>("afterSeconds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("full");
    // Within the minute before the next read replaces the amounts.
    QTest::newRow("no production") << qint64(740) << qint64(1200) << 0.0 << qint64(50) << UiKit::Short(740)
                                   << false;
    // 3600 an hour is one a second, so 740 becomes 790 after 50 s.
    QTest::newRow("grows") << qint64(740) << qint64(1200) << 3600.0 << qint64(50) << UiKit::Short(790)
                           << false;
    // With no capacity the limit is 0, so production of 100 an hour must not lift the amount, and
    // the counter is not marked full either.
    QTest::newRow("no capacity") << qint64(0) << qint64(0) << 100.0 << qint64(50) << UiKit::Short(0) << false;
    QTest::newRow("just under full") << qint64(998) << qint64(1000) << 0.0 << qint64(0) << UiKit::Short(998)
                                     << false;
    // 999 / 1000 is exactly 0.999 and counts as full; the row above, at 0.998, does not. The mark
    // therefore appears slightly before the store is truly full.
    QTest::newRow("full from 0.999") << qint64(999) << qint64(1000) << 0.0 << qint64(0) << UiKit::Short(999)
                                     << true;
    // 990 plus 20 would be 1010, so the amount stops at the capacity of 1000 and is marked full.
    QTest::newRow("capped") << qint64(990) << qint64(1000) << 3600.0 << qint64(20) << UiKit::Short(1000)
                            << true;
    // 10 minus 20 would be -10; the display stops at 0.
    QTest::newRow("never below 0") << qint64(10) << qint64(1000) << -3600.0 << qint64(20) << UiKit::Short(0)
                                   << false;
}

void VillageScreenTest::counters()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, capacity);
    QFETCH(double, perHour);
    QFETCH(qint64, afterSeconds);
    QFETCH(QString, text);
    QFETCH(bool, full);
    Fix f;
    // The resource list is replaced by a single entry, so the lookups by class below can find only
    // the one under test.
    QJsonObject v = VillageOf(1001);
    v[QStringLiteral("resources")]
        = QJsonArray { QJsonObject { { QStringLiteral("id"), 1 }, { QStringLiteral("amount"), amount },
            { QStringLiteral("capacity"), capacity }, { QStringLiteral("perHour"), perHour } } };
    f.replies.insert(QStringLiteral("villages/1001"), HttpReply { 200, Bytes(v) });
    f.Open();
    f.Settle(afterSeconds * 1000);
    auto *label = qobject_cast<QLabel *>(
        Element::QClass(f.W(QStringLiteral("resources")), QStringLiteral("res-amount")));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(Classes::Has(label, QStringLiteral("res-full")), full);
    QWidget *fill = Element::QClass(f.W(QStringLiteral("resources")), QStringLiteral("res-fill"));
    QVERIFY(fill);
    // A share of a zero capacity has no value, so the bar's width must be set to exactly 0 instead
    // of coming from a division.
    if (capacity == 0)
        QCOMPARE(Placement::Of(fill)->Current().width->value, 0.0);
}

// The rows sit on both sides of each limit: three bars up to 150 ms, two up to 400 ms, and one
// with the slow mark from 401 ms. No value means no connection, with no bars lit.
void VillageScreenTest::signal_data()
{
    QTest::addColumn<std::optional<qint64>>("ms");
    QTest::addColumn<int>("lit");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<QString>("tip");
    QTest::newRow("150") << std::optional<qint64>(150) << 3 << false << "سرعة الخادم: 150 ms";
    QTest::newRow("151") << std::optional<qint64>(151) << 2 << false << "سرعة الخادم: 151 ms";
    QTest::newRow("400") << std::optional<qint64>(400) << 2 << false << "سرعة الخادم: 400 ms";
    QTest::newRow("401") << std::optional<qint64>(401) << 1 << true << "سرعة الخادم: 401 ms";
    QTest::newRow("none") << std::optional<qint64>() << 0 << false << "لا اتّصال بالخادم";
}

void VillageScreenTest::signal()
{
    QFETCH(std::optional<qint64>, ms);
    QFETCH(int, lit);
    QFETCH(bool, slow);
    QFETCH(QString, tip);
    Fix f;
    f.Open();
    // 1000 ms leaves the slow mark and one bar behind. The 150 row must then remove the mark, and
    // the row without a value must put the bar out.
    f.screen->Live().ShowSignal(std::optional<qint64>(1000)); // every result sets its classes afresh
    f.screen->Live().ShowSignal(ms);
    QWidget *signal = f.W(QStringLiteral("signal"));
    QCOMPARE(Classes::Has(signal, QStringLiteral("signal-gone")), !ms);
    QCOMPARE(Classes::Has(signal, QStringLiteral("signal-slow")), slow);
    QCOMPARE(signal->toolTip(), tip);
    // Bars fill from the first: with lit at 2, bars 1 and 2 have the class and bar 3 does not.
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(Classes::Has(f.W(QStringLiteral("signal-bar-%1").arg(i)), QStringLiteral("lit")), lit >= i);
}

// Stepping back from the first village, 1001, lands on the last, 1003, and stepping forward from
// there returns to 1001. Both moves are also posted to the server as selections, in that order.
void VillageScreenTest::stepVillageWraps()
{
    Fix f;
    f.Open();
    QVERIFY(f.screen->Navigation().StepVillage(-1));
    f.Settle();
    QCOMPARE(f.screen->VillageId(), 1003);
    QVERIFY(f.screen->Navigation().StepVillage(1));
    f.Settle();
    QCOMPARE(f.screen->VillageId(), 1001);
    QCOMPARE(f.Paths().filter(QStringLiteral("select")),
        (QStringList {
            QStringLiteral("POST villages/1003/select"), QStringLiteral("POST villages/1001/select") }));

    // The account still lists three villages here; what differs is the overview, built with 1 as
    // its second argument. StepVillage then refuses, and the request count shows that it sends
    // nothing.
    Fix one;
    one.replies.insert(QStringLiteral("villages/1001"), HttpReply { 200, Bytes(VillageOf(1001, 1)) });
    one.Open();
    const int sent = int(one.http.Requests.size());
    QVERIFY(!one.screen->Navigation().StepVillage(1));
    one.Settle();
    QCOMPARE(int(one.http.Requests.size()), sent);
}

// The answer for the old village arrives after the player has chosen another. It must not be drawn
// over the new one, and it must not leave the screen marked as reading.
void VillageScreenTest::switchWhileAReadRunsDrawsTheNewVillage()
{
    Fix f;
    f.Open();
    // Has to be called before the word: it holds back the answer to the next request sent, and
    // that must be the re-read of 1001.
    auto held = f.http.HoldNext();
    f.screen->Live().OnLive(QStringLiteral("village"));
    f.Settle(350); // the old village's read is out and held
    QVERIFY(f.screen->Reading());
    // The switch starts while that read is still unanswered. The lambda refers to f, so f must
    // outlive the run.
    f.screen->Run([&f]() -> QCoro::Task<void> { co_await f.screen->SelectVillageAsync(1002); });
    f.Settle();
    // The late answer is valid and carries village 1001, so only the screen's own check can keep
    // it from being shown.
    held.Set(HttpReply { 200, Bytes(VillageOf(1001)) });
    f.Settle();
    // The first two entries, the account and the first overview, belong to opening and are
    // skipped.
    QCOMPARE(f.Reads().mid(2),
        (QStringList { QStringLiteral("GET villages/1001"), QStringLiteral("POST villages/1002/select"),
            QStringLiteral("GET villages/1002") }));
    QCOMPARE(f.screen->Village()->Id, 1002);
    QCOMPARE(f.Text(QStringLiteral("village-name")), QStringLiteral("قرية 1002"));
    QVERIFY(!f.screen->Reading());
}

// request is the path the panel must ask for, empty when it asks for nothing. after tells how it
// ends: "drawn" in the work sheet, "waiting" with the loading text, "no ban" for the ban panel, or
// "sheet" or "overlay" followed by the name of the screen that takes the sheet's place.
void VillageScreenTest::routerReachesEachLoader_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("after");
    const QString none;
    QTest::newRow("troops") << "troops"
                            << "villages/1001/buildings/30/troops"
                            << "drawn";
    QTest::newRow("hospital") << "hospital"
                              << "villages/1001/buildings/30/hospital"
                              << "drawn";
    QTest::newRow("academy") << "academy"
                             << "villages/1001/buildings/30/research"
                             << "drawn";
    QTest::newRow("smithy") << "smithy"
                            << "villages/1001/buildings/30/smithy"
                            << "drawn";
    QTest::newRow("celebrations") << "celebrations"
                                  << "villages/1001/buildings/30/celebrations"
                                  << "drawn";
    QTest::newRow("brewery") << "brewery"
                             << "villages/1001/buildings/30/brewery"
                             << "drawn";
    QTest::newRow("demolish") << "demolish"
                              << "villages/1001/buildings/30/demolish"
                              << "drawn";
    QTest::newRow("help") << "help"
                          << "help"
                          << "sheet codex";
    QTest::newRow("news") << "news"
                          << "news"
                          << "drawn";
    QTest::newRow("guide") << "guide"
                           << "POST guide"
                           << "sheet quests";
    QTest::newRow("statistics") << "statistics"
                                << "statistics?t=0&p=-1&tb=0&rank=0&name="
                                << "drawn";
    // The slot passed in is 30, but the profile is asked for under 0: this panel does not use the
    // slot as its id.
    QTest::newRow("profile-edit") << "profile-edit"
                                  << "profile/0"
                                  << "drawn";
    QTest::newRow("plus") << "plus"
                          << "plus?villageId=1001"
                          << "overlay store-screen";
    QTest::newRow("chat") << "chat"
                          << "chat?since=0&channel=world"
                          << "overlay chat-screen";
    QTest::newRow("messages") << "messages"
                              << "messages?box=in&page=0"
                              << "drawn";
    QTest::newRow("notify") << "notify"
                            << "notify"
                            << "drawn";
    QTest::newRow("broadcasts") << "broadcasts"
                                << "broadcasts"
                                << "drawn";
    // Drawn without a request of its own, so the text it shows must come from what the client
    // already holds.
    QTest::newRow("banned") << "banned" << none << "no ban";
    // A name the router has no loader for opens the sheet and leaves it waiting, with no request
    // and no failure.
    QTest::newRow("unknown") << "dragons" << none << "waiting";
    QTest::newRow("market") << "market"
                            << "villages/1001/buildings/30/market"
                            << "drawn";
    QTest::newRow("treasury-artefact") << "treasury-artefact"
                                       << "villages/1001/buildings/30/treasury/artefacts/0"
                                       << "drawn";
    QTest::newRow("rally") << "rally"
                           << "villages/1001/buildings/30/rally"
                           << "drawn";
    QTest::newRow("send") << "send"
                          << "villages/1001/send"
                          << "drawn";
    QTest::newRow("residence") << "residence"
                               << "villages/1001/buildings/30/residence"
                               << "drawn";
    // For this panel the slot number is a map cell's id, not a building's place.
    QTest::newRow("cell") << "cell"
                          << "villages/1001/map/cells/30"
                          << "drawn";
    for (const char *seam : { "alliance-role" })
        QTest::newRow(seam) << seam << none << "waiting";
}

void VillageScreenTest::routerReachesEachLoader()
{
    QFETCH(QString, panel);
    QFETCH(QString, request);
    QFETCH(QString, after);
    Fix f;
    f.Open();
    // Drops the requests made by opening, so what remains was caused by OpenWork.
    f.http.Requests.clear();
    f.screen->OpenWork(panel, 30, QStringLiteral("عنوان"));
    f.Settle();
    // Uses Paths and not Reads: the notify, broadcasts and chat rows expect exactly the requests
    // that Reads filters out.
    QStringList paths = f.Paths();
    // The chat overlay's first poll reads the same page as its load.
    if (panel == QLatin1String("chat"))
        paths.removeDuplicates();
    // A request given without its method is a read.
    const QString expected
        = request.startsWith(QLatin1String("POST ")) ? request : QStringLiteral("GET ") + request;
    QCOMPARE(paths, request.isEmpty() ? QStringList() : QStringList { expected });
    const bool sheetOpen = Element::Displayed(f.W(QStringLiteral("work-sheet")));
    if (after == QLatin1String("drawn") || after == QLatin1String("no ban")) {
        QVERIFY(sheetOpen);
        QVERIFY(!Element::Displayed(f.W(QStringLiteral("work-loading"))));
        if (after == QLatin1String("no ban"))
            QCOMPARE(qobject_cast<QLabel *>(
                         Element::QClass(f.W(QStringLiteral("work-list")), QStringLiteral("empty")))
                         ->text(),
                QStringLiteral("لا حظر على حسابك."));
    } else if (after == QLatin1String("waiting")) {
        QVERIFY(sheetOpen);
        QCOMPARE(f.Text(QStringLiteral("work-loading")), Wait);
        QVERIFY(Element::Displayed(f.W(QStringLiteral("work-loading"))));
    } else {
        // The screen has replaced the work sheet, so the sheet must be closed and its panel name
        // cleared, or later steps would still act on it.
        QVERIFY(!sheetOpen);
        QCOMPARE(f.screen->WorkPanel(), QString());
        // Everything after the first space: "overlay chat-screen" gives "chat-screen". Overlays
        // are only looked up by name, while sheets must also be the current sheet screen.
        const QString name = after.section(QLatin1Char(' '), 1);
        QVERIFY(f.W(name));
        if (after.startsWith(QLatin1String("sheet")))
            QCOMPARE(f.screen->SheetScreenName(), std::make_optional(name));
    }
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Back goes up one level: to the parent panel, to the building's own card, or to nothing. A
// sub-panel keeps its slot on the way, as with "farms" 39 returning to "rally 39".
void VillageScreenTest::backButton_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("slot");
    QTest::addColumn<qint64>("cellBack");
    QTest::addColumn<QString>("open"); // the panel and slot open after the step, or "" when closed
    QTest::addColumn<int>("card"); // the field sheet's slot, 0 when it stays closed
    // The send form has two possible parents. Having come from cell 5, it returns there, although
    // its slot is 39; without a cell, the next row returns to the rally point.
    QTest::newRow("send form from a cell") << "send" << 39 << qint64(5) << "cell 5" << 0;
    QTest::newRow("send form from the rally point") << "send" << 39 << qint64(0) << "rally 39" << 0;
    QTest::newRow("farms from the rally point") << "farms" << 39 << qint64(0) << "rally 39" << 0;
    QTest::newRow("treasury-artefact") << "treasury-artefact" << 27 << qint64(0) << "treasury 27" << 0;
    // Panels opened straight from a building close the work sheet and show that building's card
    // again, here for slot 23. The rows below with slot 0 have no building and simply close.
    QTest::newRow("market") << "market" << 23 << qint64(0) << "" << 23;
    QTest::newRow("market panel") << "market-npc" << 23 << qint64(0) << "" << 23;
    QTest::newRow("building panel, a field") << "troops" << 3 << qint64(0) << "" << 3;
    QTest::newRow("broadcasts") << "broadcasts" << 0 << qint64(0) << "" << 0;
    QTest::newRow("cell") << "cell" << 5 << qint64(0) << "" << 0;
    QTest::newRow("news") << "news" << 0 << qint64(0) << "" << 0;
    QTest::newRow("messages") << "messages" << 0 << qint64(0) << "" << 0;
    QTest::newRow("message") << "message" << 0 << qint64(0) << "messages 0" << 0;
    QTest::newRow("alliance-role") << "alliance-role" << 0 << qint64(0) << "alliance 0" << 0;
    QTest::newRow("alliance") << "alliance" << 0 << qint64(0) << "" << 0;
    QTest::newRow("profile-edit") << "profile-edit" << 0 << qint64(0) << "profile 0" << 0;
}

void VillageScreenTest::backButton()
{
    QFETCH(QString, panel);
    QFETCH(int, slot);
    QFETCH(qint64, cellBack);
    QFETCH(QString, open);
    QFETCH(int, card);
    Fix f;
    f.Open();
    f.screen->OpenWork(panel, slot, QStringLiteral("المبنى"));
    // Goes through the cell's own send action, which is how the screen learns which cell to return
    // to. Opening the panel by name alone would not tell it.
    if (cellBack > 0) {
        CellCardResponse cell;
        cell.Id = cellBack;
        f.screen->Act(cell, QStringLiteral("send"));
        f.screen->OpenWar(panel);
    }
    qobject_cast<QAbstractButton *>(f.W(QStringLiteral("work-back")))->click();
    f.Settle();
    // Joins panel and slot as "cell 5" and stays empty when nothing is open, so one comparison
    // covers both.
    const QString now = f.screen->WorkPanel().isEmpty()
        ? QString()
        : f.screen->WorkPanel() + QLatin1Char(' ') + QString::number(f.screen->WorkSlot());
    QCOMPARE(now, open);
    QCOMPARE(Element::Displayed(f.W(QStringLiteral("work-sheet"))), !open.isEmpty());
    QCOMPARE(Element::Displayed(f.W(QStringLiteral("field-sheet"))), card > 0);
    // The parent panel must keep the building's name given to OpenWork, since stepping back
    // supplies no new one.
    if (panel == QLatin1String("treasury-artefact"))
        QCOMPARE(f.screen->WorkName(), QStringLiteral("المبنى"));
}

// A press on the shade closes the sheet, so presses on its contents must not get through to the
// shade as well.
void VillageScreenTest::pressesInsideTheSheetLeaveItOpen()
{
    Fix f;
    f.Open();
    // Real mouse events are sent here, which need a shown window; the other tests call click or
    // the screen directly.
    f.root.show();
    f.screen->OpenWork(QStringLiteral("troops"), 30, QStringLiteral("الثكنة"));
    f.Settle();
    QWidget *title = f.W(QStringLiteral("work-title"));
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(Element::Displayed(f.W(QStringLiteral("work-sheet"))));
    QWidget *shade = f.W(QStringLiteral("work-sheet"));
    // Top centre, 4 pixels down, where the shade is not covered by the sheet's card. Closing is
    // checked before any release, so the press alone must do it.
    QTest::mousePress(shade, Qt::LeftButton, {}, QPoint(shade->width() / 2, 4));
    QVERIFY(!Element::Displayed(shade));
    QCOMPARE(f.screen->WorkPanel(), QString());
}

// An order is followed by a re-read of its panel whether it succeeds or is refused. The overview
// is read as well only after success, when the village may have changed.
void VillageScreenTest::orderOnTheVillageScreenReadsTheOverviewAfterSuccess()
{
    for (const int status : { 200, 409 }) {
        Fix f;
        f.Open();
        f.screen->OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
        f.Settle();
        // The panel's first load is forgotten, so the list below starts with the order.
        f.http.Requests.clear();
        // This one reply answers both the order and the panel's re-read, as they share a path.
        f.replies.insert(QStringLiteral("villages/1001/buildings/22/research"),
            HttpReply { status, QByteArrayLiteral(R"({"code":"busy","message":"مشغول"})") });
        auto *button = new Button(QStringLiteral("بحث"));
        Element::Add(f.W(QStringLiteral("work-list")), button);
        f.screen->Run([&f, button]() -> QCoro::Task<void> {
            co_await f.screen->WorkOrderAsync(
                button,
                [&f]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await f.api.ResearchAsync(1001, 22, 3, {});
                },
                QStringLiteral("بدأ البحث."));
        });
        f.Settle();
        QStringList expected { QStringLiteral("POST villages/1001/buildings/22/research"),
            QStringLiteral("GET villages/1001/buildings/22/research") };
        if (status == 200)
            expected << QStringLiteral("GET villages/1001");
        QCOMPARE(f.Paths(), expected);
        // On 409 the toast is the client's own sentence for the code "busy", not the "مشغول" sent
        // as the message.
        QCOMPARE(f.Text(QStringLiteral("toast")),
            status == 200 ? QStringLiteral("بدأ البحث.")
                          : QStringLiteral("أمر من هذا النوع جارٍ، انتظر حتى ينتهي."));
    }
}

// A run in progress must keep its screen alive after the owner lets go, and the screen must be
// destroyed once that run ends. Too early would leave the run with a dead object, never would be a
// leak.
void VillageScreenTest::replacedScreenLivesUntilItsWorkEnds()
{
    Fix f;
    f.Open();
    f.screen->OpenWork(QStringLiteral("troops"), 30, QStringLiteral("الثكنة"));
    // The overview read is held so that a run is certain to be unfinished when the screen is
    // replaced.
    auto read = f.http.HoldNext();
    f.screen->Live().OnLive(QStringLiteral("village"));
    f.Settle(350);
    // A QPointer does not keep the object alive and turns null when it is destroyed, so it can
    // watch the screen without affecting the result.
    QPointer<VillageScreen> old(f.screen.get());
    f.screen.reset(); // replaced: only its running work holds it now
    Element::Clear(&f.root); // the login view took the UI
    // Carries out deletions already queued with deleteLater. Without it the next check could pass
    // merely because a deletion was still waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old);
    read.Set(HttpReply { 200, Bytes(VillageOf(1001)) });
    // The answer lets the run finish. Five seconds also give leftover timers the chance to fire on
    // the departed screen.
    f.Settle(5000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    QCOMPARE(f.runs.Escaped(), QStringList());
    QVERIFY(f.runs.Idle());
}

// Each row starts with the academy panel open, so an empty panel column means that Follow has
// closed it, and "academy" means that it was left alone.
void VillageScreenTest::follow_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("panel"); // the work panel open afterwards
    QTest::addColumn<QString>("tab");
    QTest::newRow("village") << "village"
                             << ""
                             << "movements";
    QTest::newRow("centre") << "centre"
                            << ""
                            << "";
    QTest::newRow("fields") << "fields"
                            << ""
                            << "";
    QTest::newRow("reports") << "reports"
                             << "reports"
                             << "";
    QTest::newRow("messages") << "messages"
                              << "messages"
                              << "";
    QTest::newRow("profile") << "profile"
                             << "profile"
                             << "";
    // An unrecognised target changes nothing: the open panel stays.
    QTest::newRow("anything else") << "elsewhere"
                                   << "academy"
                                   << "";
}

void VillageScreenTest::follow()
{
    QFETCH(QString, target);
    QFETCH(QString, panel);
    QFETCH(QString, tab);
    Fix f;
    f.Open();
    f.screen->OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    f.screen->Follow(target);
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), panel);
    // The drawer may be open only for the target that names a tab.
    QCOMPARE(Element::Displayed(f.W(QStringLiteral("village-panel"))), !tab.isEmpty());
    if (!tab.isEmpty())
        QVERIFY(Classes::Has(f.W(QStringLiteral("tab-") + tab), QStringLiteral("active")));
    if (panel == QLatin1String("messages"))
        QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("الوارد"));
}

// Registered 30 s after opening with 100 s left, the clock must show 0:01:40. Counting from the
// opening, or from the last read, would give 70 s, or 0:01:10. The 100 ms wait lets it draw and is
// too short to take a second off.
void VillageScreenTest::clockRegisteredLateCountsFromItsRegistration()
{
    Fix f;
    f.Open();
    f.Settle(30000);
    auto *label = new Label;
    Element::Add(f.W(QStringLiteral("village-top")), label);
    f.screen->Clock(label, 100, QString(), QString());
    f.Settle(100);
    QCOMPARE(label->text(), QStringLiteral("0:01:40"));
}

// Builds the sheet without waiting for a reply: its name and contents are checked straight after
// the call.
void VillageScreenTest::creditsSheet()
{
    Fix f;
    f.Open();
    f.screen->OpenCredits();
    QCOMPARE(f.screen->SheetScreenName(), std::make_optional(QStringLiteral("credits")));
    QWidget *body = f.W(QStringLiteral("credits-body"));
    QVERIFY(body);
    // Five cards, all unfolded.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(Element::Q(body, QStringLiteral("credits-%1").arg(i)));
        QVERIFY(Element::Displayed(Element::Q(body, QStringLiteral("credits-%1-body").arg(i))));
    }
    // Together with the loop above this fixes the number of cards at five; adding one means
    // changing both.
    QVERIFY(!Element::Q(body, QStringLiteral("credits-5")));
    QCOMPARE(f.Text(QStringLiteral("credits-subtitle")), QStringLiteral("من صنع ما تراه في اللعبة"));
    QStringList texts;
    for (QLabel *l : body->findChildren<QLabel *>())
        texts << l->text();
    // Checks the table's first values against every label text, so an entry that reaches no card
    // fails with its own text as the message.
    for (const auto &row : VillageTables::Credits)
        QVERIFY2(texts.contains(row.first), qPrintable(row.first));
    f.Settle();
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, QStringLiteral("village-credits")));
}

void VillageScreenTest::villageViewScreenshot()
{
    // The village as the player finds it, on its stages with its builds and movements, at each
    // window shape; the ban panel in a picture of its own.
    for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
        VillageScreenOptions options = OnStages(size);
        options.village.reset();
        // The plain rig is used with the staged options, without the three-village account that
        // Fix sets up.
        VillageScreenRig f(options);
        f.Open();
        // Raised before the picture so that it is part of it; the wait that follows lets the view
        // come to rest.
        f.screen->Toast(QStringLiteral("انطلق التجار."));
        f.Settle(600);
        // A null result means that no picture was saved, and fails the test.
        QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("village-view"), size).isNull());
    }
    Fix f;
    f.Open();
    f.screen->OpenWork(QStringLiteral("banned"), 0, QStringLiteral("حساب موقوف"));
    f.Settle();
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, QStringLiteral("village-banned")));
}

// Provides main with an application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(VillageScreenTest)
#include "tst_village_screen.moc"
