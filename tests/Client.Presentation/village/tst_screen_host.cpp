// The host's shared routines on the test host: drawing gate, openers, order routines and their
// wording, countdown rows, clocks, toast, count slider, sheet screens.
#include "Clock.h"
#include "FakeScreenHost.h"
#include "ScreenRig.h"
#include "Screenshot.h"

#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "village/VillageScreen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSlider>
#include <QTest>

// Drives the screen host with canned HTTP replies and checks the named widgets together with the
// host's own records: Loads, Calls and Toasts. A test builds a Fix, registers a loader where it
// needs one, opens a panel, and starts orders as coroutines through host.Run. Settle then lets
// pending work finish and moves the timers on by the given milliseconds, so checks before it see
// the state while a request is in flight and checks after it see the result. Replies and order
// outcomes can be held back, which lets a test change the panel first and answer later.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// These texts are compared literally, so a change of wording in the host breaks the tests that use
// them. Wait is what work-loading shows from the opening of a panel until its load ends.
const QString Wait = QStringLiteral("لحظة…");
const QString OfflineText = QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");
const QString ServerText = QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل.");
const QString SessionText = QStringLiteral("انتهت الجلسة. ادخل من جديد.");

struct Fix : HostRig {
    bool Displayed(const QString &name) const { return Element::Displayed(W(name)); }
    // Counts the entries of the widget's layout. A missing widget or one without a layout gives
    // -1, so a check for 0 proves that the list exists and is empty.
    int Items(const QString &name) const
    {
        QWidget *w = W(name);
        return w && w->layout() ? w->layout()->count() : -1;
    }
    // A loader that reads the academy and draws one label "drawn" per success.
    void AcademyLoader()
    {
        // The host calls this on each load of "academy". The closure holds a pointer to the Fix,
        // so a load must not outlive the test's Fix.
        host.OnLoad(QStringLiteral("academy"), [this](QString panel, qint64 slot) -> QCoro::Task<void> {
            // Captures live in the lambda object, not in the coroutine's frame. The local copy is
            // in the frame and stays valid after the co_await, which is why the code below the
            // read goes through self.
            auto *self = this;
            const auto result = co_await api.AcademyAsync(host.VillageId(), qint32(slot), host.Ct());
            // Draw gets the panel and slot this load was started for, not the ones open now. The
            // host needs that pair to tell a late reply from a current one.
            co_await self->host.Draw(panel, slot, result, [self](const AcademyResponse &) {
                // The callback only adds and never clears, so the presence of "drawn" shows that a
                // success reached the list, and its absence that the reply was dropped.
                auto *label = new Label(QStringLiteral("drawn"));
                label->setObjectName(QStringLiteral("drawn"));
                Element::Add(self->W(QStringLiteral("work-list")), label);
            });
        });
    }
};

// An order whose outcome the test hands over when it likes.
struct HeldOrder {
    // Send captures a copy of this value while the test sets the original, so the two copies have
    // to share one state for the waiting order to wake up.
    AsyncValue<ApiOutcome> outcome;
    IScreenHost::Order Send()
    {
        // The value sits in the closure, so the Order has to live until its task ends. Passing
        // order.Send() straight into a co_await expression is enough: the temporary is kept until
        // that expression is finished.
        return [v = outcome]() mutable -> QCoro::Task<ApiOutcome> { co_return co_await v.Wait({}); };
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test of its own but fills the rows for the slot it is named after. The class has no
// fields, so nothing carries over from one test to the next.
class ScreenHostTest : public QObject {
    Q_OBJECT

private slots:
    void gateDropsRepliesForAPanelThatMovedOn_data();
    void gateDropsRepliesForAPanelThatMovedOn();
    void offlineFirstLoadShowsTheConnectionText();
    void failedReloadKeepsWhatWasDrawn();
    void reopeningTheOpenPanelEmptiesIt();
    void successWithoutBodyDrawsStartingValues();

    void orderFailureWording_data();
    void orderFailureWording();
    void orderSuccessToastsReloadsThenReadsTheVillage();
    void orderSuccessWithFollowUpOpensTheWarPanel();
    void orderRequestsGoOutInOrder();
    void orderOutcomeAfterThePanelMovedOnIsDropped_data();
    void orderOutcomeAfterThePanelMovedOnIsDropped();
    void orderSurvivesItsPanelBeingRedrawn();

    void countdownRowAtZeroReloadsOnce();
    void countdownRowCountsDownAndStopsAtZero();
    void zeroCountdownsReloadAtMostEveryFewSeconds();
    void toastsHideOnTheFirstTimer();
    void clockCountsFromItsRegistration();
    void countRow_data();
    void countRow();
    void reasonTable_data();
    void reasonTable();

    void openMarketSwitchesInPlaceOrOpensAfresh();
    void openWarKeepsSlotTitleAndCellBack();
    void takeSendToAndKindGiveTheirValueOnce();
    void sheetScreenBuildsPopsInAndCloses();
    void workSheetScreenshot();
};

// Crosses four ways of leaving the panel with two replies, eight rows in all. The 200 must not
// draw into the new state, and the 503 must not write its failure text there. The status is part
// of the row name to keep the names distinct.
void ScreenHostTest::gateDropsRepliesForAPanelThatMovedOn_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    for (const int status : { 200, 503 }) {
        const QByteArray s = QByteArray::number(status);
        QTest::newRow("other panel " + s) << "panel" << status;
        QTest::newRow("other slot " + s) << "slot" << status;
        QTest::newRow("sheet closed " + s) << "closed" << status;
        QTest::newRow("view left the UI " + s) << "left" << status;
    }
}

// Starts an academy load, moves the host on while the reply is still held, then delivers the reply
// and expects the screen to be exactly as the move left it.
void ScreenHostTest::gateDropsRepliesForAPanelThatMovedOn()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    Fix f;
    f.AcademyLoader();
    // The hold catches the next request, so it has to be in place before OpenWork starts the load.
    auto first = f.http.HoldNext();
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    // The "slot" row needs this one: it opens the academy again at slot 23, which starts a second
    // load. Were that load answered, it would draw its own "drawn" label and hide whether the
    // first reply had been dropped.
    auto second = f.http.HoldNext(); // a load the change starts never answers
    if (change == QLatin1String("panel"))
        f.host.OpenWork(QStringLiteral("smithy"), 22, QStringLiteral("الحدّاد"));
    else if (change == QLatin1String("slot"))
        f.host.OpenWork(QStringLiteral("academy"), 23, QStringLiteral("الأكاديميّة"));
    else if (change == QLatin1String("closed"))
        f.host.CloseWork();
    else
        f.host.LeaveView();
    // Taken after the change and before the reply. What the loading label shows depends on the way
    // the panel was left, so comparing before with after lets all four rows share the same checks.
    const QString loadingBefore = f.Text(QStringLiteral("work-loading"));
    const bool shownBefore = f.Displayed(QStringLiteral("work-loading"));

    first.Set(HttpReply { status, QByteArrayLiteral("{}") });
    f.Settle();

    QVERIFY(!f.W(QStringLiteral("drawn")));
    QCOMPARE(f.Text(QStringLiteral("work-loading")), loadingBefore);
    QCOMPARE(f.Displayed(QStringLiteral("work-loading")), shownBefore);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

// With nothing drawn yet, a failed load has to say so on the panel itself: the loading label stays
// visible and its text turns from the waiting text into the connection text.
void ScreenHostTest::offlineFirstLoadShowsTheConnectionText()
{
    Fix f;
    f.AcademyLoader();
    // Status 0 stands for no answer at all. It is set as the default reply and not queued once, so
    // a request that is sent again meets the same failure.
    f.http.DefaultReply = HttpReply { 0, QByteArray() };
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    QCOMPARE(f.Text(QStringLiteral("work-loading")), Wait);
    // Gives the load up to 50 steps of 200 ms, 10 seconds of timer time, and stops as soon as no
    // run is left. The check after the loop fails if the load is still going by then.
    for (int i = 0; i < 50 && !f.host.runs.Idle(); ++i)
        f.Settle(200);
    QVERIFY(f.host.runs.Idle());
    QCOMPARE(f.Text(QStringLiteral("work-loading")), OfflineText);
    QVERIFY(f.Displayed(QStringLiteral("work-loading")));
    QCOMPARE(f.Items(QStringLiteral("work-list")), 0);
}

// The counterpart of the offline first load: once something is drawn, a failed reload must not
// take it away or cover it.
void ScreenHostTest::failedReloadKeepsWhatWasDrawn()
{
    Fix f;
    f.AcademyLoader();
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    f.Settle();
    QVERIFY(f.W(QStringLiteral("drawn")));
    QVERIFY(!f.Displayed(QStringLiteral("work-loading")));

    f.http.Queue(503, QByteArrayLiteral(R"({"code":"","message":""})"));
    // ReloadWorkAsync reads the open panel again without emptying it first, unlike OpenWork, which
    // clears the lists even for the same panel and slot.
    f.host.Run(
        [&f]() -> QCoro::Task<void> { co_await f.host.ReloadWorkAsync(QStringLiteral("academy"), 22); });
    f.Settle();

    QVERIFY(f.W(QStringLiteral("drawn")));
    QCOMPARE(f.Items(QStringLiteral("work-list")), 1);
    // The failure text is written to the label, but the label stays hidden because the panel still
    // has its earlier content. Checking only the text would miss the difference from a first load.
    QCOMPARE(f.Text(QStringLiteral("work-loading")), ServerText);
    QVERIFY(!f.Displayed(QStringLiteral("work-loading")));
}

// Opening the panel that is already open counts as a fresh opening: lists emptied, the waiting
// text back, and a second load started.
void ScreenHostTest::reopeningTheOpenPanelEmptiesIt()
{
    Fix f;
    f.AcademyLoader();
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    f.Settle();
    QVERIFY(f.W(QStringLiteral("drawn")));
    // The loader fills only work-list, so the other two lists get a row by hand. work-soon is also
    // made visible, otherwise the later check that it is hidden would prove nothing.
    Element::Add(f.W(QStringLiteral("work-running")), new Label(QStringLiteral("row")));
    Element::Add(f.W(QStringLiteral("work-soon")), new Label(QStringLiteral("later")));
    Element::SetDisplayed(f.W(QStringLiteral("work-soon")), true);

    // Holding the reply keeps the panel between opening and drawing, which is the state all the
    // checks below look at. The reply is released only after them.
    auto held = f.http.HoldNext();
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));

    QCOMPARE(f.Items(QStringLiteral("work-list")), 0);
    QCOMPARE(f.Items(QStringLiteral("work-running")), 0);
    QCOMPARE(f.Items(QStringLiteral("work-soon")), 0);
    QVERIFY(!f.Displayed(QStringLiteral("work-soon")));
    QVERIFY(!f.Displayed(QStringLiteral("work-soon-toggle")));
    QCOMPARE(f.Text(QStringLiteral("work-loading")), Wait);
    QVERIFY(f.Displayed(QStringLiteral("work-loading")));
    // One load for each of the two openings.
    QCOMPARE(f.host.Loads.count(QStringLiteral("academy 22")), 2);
    held.Set(HttpReply { 200, QByteArrayLiteral("{}") });
    f.Settle();
}

void ScreenHostTest::successWithoutBodyDrawsStartingValues()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("x"), 0, QStringLiteral("x"));
    // Starts at -1 so that the final 0 shows two things: the callback ran, and the list it was
    // given was empty.
    int drawn = -1;
    // A success may carry no body; the callback then gets a response with its starting values in
    // place of a null. Draw is not awaited here. QCoro tasks start running when called, and the
    // check on the next line needs the callback to have run before the call returns.
    f.host.Draw(QStringLiteral("x"), 0, ApiResult<AcademyResponse>::Success(std::nullopt),
        [&](const AcademyResponse &a) { drawn = int(a.Available.size()); });
    QCOMPARE(drawn, 0);
    QVERIFY(!f.Displayed(QStringLiteral("work-loading")));
}

// The two order routines word a refusal differently. For "workers_busy" with a message, the war
// routine shows the message itself, while the work routine ignores it and shows the text that
// belongs to the code. The remaining rows expect the same toast from both.
void ScreenHostTest::orderFailureWording_data()
{
    QTest::addColumn<bool>("war");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("toast");
    // The enum travels through the int column and is cast back when the outcome is built, so the
    // column needs no metatype of its own.
    const auto refused = int(ApiFailure::Refused);
    const QString busy = QStringLiteral("العمّال مشغولون ببناء آخر.");
    const QString said = QStringLiteral("العمّال في القرية الأخرى.");
    for (const bool war : { true, false }) {
        const QByteArray r = war ? "war: " : "work: ";
        QTest::newRow(r + "refusal with a message")
            << war << refused << "workers_busy" << said << (war ? said : busy);
        QTest::newRow(r + "refusal without a message") << war << refused << "max_level"
                                                       << ""
                                                       << "بلغ أعلى مستوى.";
        // An exception to the war rule: for not_found the message "gone" is not shown, and both
        // routines fall back to the general refusal text.
        QTest::newRow(r + "not_found with a message") << war << refused << "not_found"
                                                      << "gone"
                                                      << "تعذّر الأمر الآن.";
        QTest::newRow(r + "unknown code") << war << refused << "odd_code"
                                          << ""
                                          << "تعذّر الأمر الآن.";
        QTest::newRow(r + "offline") << war << int(ApiFailure::Offline) << ""
                                     << "" << OfflineText;
        QTest::newRow(r + "signed out") << war << int(ApiFailure::SignedOut) << "unauthorized"
                                        << "" << SessionText;
        // A refusal with neither code nor message reads as a server error, whereas an unknown code
        // such as "odd_code" gives the general refusal text. An empty code is thus not treated as
        // an unknown one.
        QTest::newRow(r + "no code, no message") << war << refused << ""
                                                 << "" << ServerText;
        QTest::newRow(r + "server error, no code") << war << int(ApiFailure::Server) << ""
                                                   << "" << ServerText;
    }
}

void ScreenHostTest::orderFailureWording()
{
    QFETCH(bool, war);
    QFETCH(int, failure);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, toast);
    Fix f;
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    auto *button = new Button(QStringLiteral("بحث"));
    Element::Add(f.W(QStringLiteral("work-list")), button);
    // The status is 409 in every row, even the offline ones, so the toast can only come from the
    // failure kind, the code and the message.
    const ApiOutcome outcome = ApiOutcome::Failed(ApiFailure(failure), code, 409, message, 0);
    const IScreenHost::Order send = [outcome]() -> QCoro::Task<ApiOutcome> { co_return outcome; };

    // The lambda captures the test's locals by reference, so the run has to end inside this
    // function. Settle lets it do so before the checks.
    f.host.Run([&]() -> QCoro::Task<void> {
        if (war)
            co_await f.host.WarOrderAsync(button, send, QStringLiteral("تمّ."), std::nullopt);
        else
            co_await f.host.WorkOrderAsync(button, send, QStringLiteral("تمّ."));
    });
    f.Settle();

    QCOMPARE(f.host.Toasts, QStringList { toast });
    QCOMPARE(f.Text(QStringLiteral("toast")), toast);
    // The first load is the opening, the second the reload after the failure. A failed order
    // reloads its panel but does not read the village.
    QCOMPARE(f.host.Loads.count(QStringLiteral("academy 22")), 2); // the panel is drawn afresh
    QVERIFY(!f.host.Calls.contains(QStringLiteral("ReadVillageAsync")));
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

// Logs each step of a successful order into one list, for both routines: the order is sent, the
// panel is reloaded, and the village read has been asked for by the time the routine returns.
void ScreenHostTest::orderSuccessToastsReloadsThenReadsTheVillage()
{
    for (const bool war : { true, false }) {
        Fix f;
        QStringList steps;
        f.host.OnLoad(QStringLiteral("academy"), [&steps](QString, qint64) -> QCoro::Task<void> {
            steps << QStringLiteral("reload");
            co_return;
        });
        f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
        // Opening the panel has already logged a "reload"; clearing leaves only what the order
        // itself causes.
        steps.clear();
        auto *button = new Button(QStringLiteral("بحث"));
        Element::Add(f.W(QStringLiteral("work-list")), button);
        const IScreenHost::Order send = [&steps]() -> QCoro::Task<ApiOutcome> {
            steps << QStringLiteral("send");
            co_return ApiOutcome::Done();
        };
        f.host.Run([&]() -> QCoro::Task<void> {
            if (war)
                co_await f.host.WarOrderAsync(button, send, QStringLiteral("بدأ البحث."), std::nullopt);
            else
                co_await f.host.WorkOrderAsync(button, send, QStringLiteral("بدأ البحث."));
            // Runs once the order routine has returned, so the end of the list is what the host
            // had been asked to do by then, here the single village read.
            steps << f.host.Calls;
        });
        f.Settle();
        QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("بدأ البحث.") });
        QCOMPARE(steps,
            (QStringList {
                QStringLiteral("send"), QStringLiteral("reload"), QStringLiteral("ReadVillageAsync") }));
        // After a success the button stays disabled, so the same order cannot be pressed a second
        // time.
        QVERIFY(!button->isEnabled());
    }
}

// With a follow-up, a successful war order opens that panel in place of reloading the one it came
// from. Slot 39, the title and the cell to return to carry over, although the order names only
// "rally".
void ScreenHostTest::orderSuccessWithFollowUpOpensTheWarPanel()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("back"), 39, QStringLiteral("نقطة التجمّع"));
    // An arbitrary nonzero value: opening a panel afresh resets it to 0, so finding 77 afterwards
    // proves that the follow-up did not take that path.
    f.host.SetCellBack(77);
    auto *button = new Button(QStringLiteral("إرجاع"));
    Element::Add(f.W(QStringLiteral("work-list")), button);
    const IScreenHost::Order send = []() -> QCoro::Task<ApiOutcome> { co_return ApiOutcome::Done(); };
    f.host.Run([&]() -> QCoro::Task<void> {
        co_await f.host.WarOrderAsync(button, send, QStringLiteral("عادت القوات."), QStringLiteral("rally"));
    });
    f.Settle();
    QCOMPARE(f.host.WorkPanel(), QStringLiteral("rally"));
    QCOMPARE(f.host.WorkSlot(), 39);
    QCOMPARE(f.host.CellBack(), 77);
    QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("نقطة التجمّع"));
    QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("نقطة التجمّع"));
    // No second "back 39": the old panel is not read again before the new one opens.
    QCOMPARE(f.host.Loads, (QStringList { QStringLiteral("back 39"), QStringLiteral("rally 39") }));
    QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
}

void ScreenHostTest::orderRequestsGoOutInOrder()
{
    Fix f;
    f.AcademyLoader();
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    f.Settle();
    // Drops the read made by the opening, so that index 0 is the order's own request.
    f.http.Requests.clear();
    auto *button = new Button(QStringLiteral("بحث"));
    Element::Add(f.W(QStringLiteral("work-list")), button);
    const IScreenHost::Order send
        = [&f]() -> QCoro::Task<ApiOutcome> { co_return co_await f.api.ResearchAsync(1001, 22, 3, {}); };
    f.host.Run([&]() -> QCoro::Task<void> {
        co_await f.host.WarOrderAsync(button, send, QStringLiteral("بدأ البحث."), std::nullopt);
    });
    f.Settle();
    // The POST has to go out before the GET, since a reload sent first would show the state before
    // the order. Both use the same path, which also ties the 1001 given to ResearchAsync to the
    // village id the loader takes from the host.
    QCOMPARE(f.http.Requests.size(), 2);
    QCOMPARE(f.http.Requests[0].Method, QStringLiteral("POST"));
    QCOMPARE(f.http.Requests[1].Method, QStringLiteral("GET"));
    QCOMPARE(f.http.Requests[0].Path, QStringLiteral("api/v1/villages/1001/buildings/22/research"));
    QCOMPARE(f.http.Requests[1].Path, f.http.Requests[0].Path);
    QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
}

// The same four ways of leaving as for loads, here crossed with the outcome of an order still
// under way. A success is dropped just like a failure.
void ScreenHostTest::orderOutcomeAfterThePanelMovedOnIsDropped_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ok");
    for (const bool ok : { true, false }) {
        const QByteArray s = ok ? " (success)" : " (failure)";
        QTest::newRow("other panel" + s) << "panel" << ok;
        QTest::newRow("other slot" + s) << "slot" << ok;
        QTest::newRow("sheet closed" + s) << "closed" << ok;
        QTest::newRow("view left" + s) << "left" << ok;
    }
}

// Once the player has moved on, the outcome must leave no trace: no toast, no reload and no
// village read. Both routines are run in each row, each on a Fix of its own.
void ScreenHostTest::orderOutcomeAfterThePanelMovedOnIsDropped()
{
    QFETCH(QString, change);
    QFETCH(bool, ok);
    for (const bool war : { true, false }) {
        Fix f;
        f.host.OpenWork(QStringLiteral("market"), 25, QStringLiteral("السوق"));
        auto *button = new Button(QStringLiteral("إرسال"));
        Element::Add(f.W(QStringLiteral("work-list")), button);
        HeldOrder order;
        f.host.Run([&]() -> QCoro::Task<void> {
            if (war)
                co_await f.host.WarOrderAsync(
                    button, order.Send(), QStringLiteral("انطلق التجار."), std::nullopt);
            else
                co_await f.host.WorkOrderAsync(button, order.Send(), QStringLiteral("انطلق التجار."));
        });
        // Checked without a Settle in between: the button has to be disabled as soon as the order
        // starts, not when its answer arrives.
        QVERIFY(!button->isEnabled());
        if (change == QLatin1String("panel"))
            f.host.OpenWork(QStringLiteral("market-own"), 25, QStringLiteral("السوق"));
        else if (change == QLatin1String("slot"))
            f.host.OpenWork(QStringLiteral("market"), 26, QStringLiteral("السوق"));
        else if (change == QLatin1String("closed"))
            f.host.CloseWork();
        else
            f.host.LeaveView();
        // Copied after the change, because opening another panel or slot adds a load of its own.
        // Only loads caused by the late outcome would make the lists differ.
        const QStringList loads = f.host.Loads;
        order.outcome.Set(
            ok ? ApiOutcome::Done() : ApiOutcome::Failed(ApiFailure::Refused, "busy", 409, "", 0));
        f.Settle();
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.host.Loads, loads);
        QCOMPARE(f.host.Calls, QStringList());
        QVERIFY(f.host.runs.Idle());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
}

// Reopening the same panel at the same slot does not count as moving on. The outcome is still
// reported, although the button that started the order is no longer on the screen.
void ScreenHostTest::orderSurvivesItsPanelBeingRedrawn()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("market"), 25, QStringLiteral("السوق"));
    auto *button = new Button(QStringLiteral("إرسال"));
    Element::Add(f.W(QStringLiteral("work-list")), button);
    // The redraw may delete the button. A QPointer turns null when its object is destroyed, so the
    // check below is valid whether the button was deleted or only taken out of the tree.
    QPointer<QAbstractButton> pressed(button);
    HeldOrder order;
    f.host.Run([&]() -> QCoro::Task<void> {
        co_await f.host.WarOrderAsync(button, order.Send(), QStringLiteral("انطلق التجار."), std::nullopt);
    });
    f.host.OpenWork(QStringLiteral("market"), 25, QStringLiteral("السوق")); // same panel, drawn again
    f.Settle();
    QVERIFY(!pressed || !Element::Attached(pressed));
    order.outcome.Set(ApiOutcome::Done());
    f.Settle();
    QCOMPARE(f.host.Toasts, QStringList { QStringLiteral("انطلق التجار.") });
    QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

// A row that starts at zero, or below it, shows 0:00:00 and asks for one reload. A negative time
// must not be displayed as such.
void ScreenHostTest::countdownRowAtZeroReloadsOnce()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("troops"), 30, QStringLiteral("الثكنة"));
    for (const qint64 seconds : { qint64(0), qint64(-5) }) {
        QWidget *row = f.host.Running(QStringLiteral("تدريب"), seconds, nullptr);
        Element::Add(f.W(QStringLiteral("work-running")), row);
        // Counted anew for each row, because the first pass has already added a load to the list.
        const int before = int(f.host.Loads.size());
        f.Settle();
        auto *value = qobject_cast<QLabel *>(Element::QClass(row, QStringLiteral("line-value")));
        QCOMPARE(value->text(), QStringLiteral("0:00:00"));
        QCOMPARE(int(f.host.Loads.size()), before + 1);
        // The row is still there at zero, as the loader draws nothing new, and ten more seconds
        // must not bring another reload. The wait also separates the two rows, so the second one
        // gets its reload at once.
        f.Settle(10000);
        QCOMPARE(int(f.host.Loads.size()), before + 1);
    }
}

// Follows a row from 3: after 1000 ms it shows 0:00:02 and only the opening has loaded; after 2000
// ms more it shows 0:00:00 and the second load has been made.
void ScreenHostTest::countdownRowCountsDownAndStopsAtZero()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("troops"), 30, QStringLiteral("الثكنة"));
    auto *cancel = new Button(QStringLiteral("إلغاء"));
    QWidget *row = f.host.Running(QStringLiteral("تدريب"), 3, cancel);
    Element::Add(f.W(QStringLiteral("work-running")), row);
    auto *value = qobject_cast<QLabel *>(Element::QClass(row, QStringLiteral("line-value")));
    QVERIFY(Classes::Has(row, QStringLiteral("work-line")));
    // Running takes the cancel button into the row, so the row becomes its parent.
    QCOMPARE(cancel->parentWidget(), row);
    QCOMPARE(value->text(), QStringLiteral("0:00:03"));
    f.Settle(1000);
    QCOMPARE(value->text(), QStringLiteral("0:00:02"));
    QCOMPARE(f.host.Loads.size(), 1);
    f.Settle(2000);
    QCOMPARE(value->text(), QStringLiteral("0:00:00"));
    QCOMPARE(f.host.Loads.size(), 2);
    // Closed before it reaches zero: no reload.
    QWidget *late = f.host.Running(QStringLiteral("تدريب"), 2, nullptr);
    Element::Add(f.W(QStringLiteral("work-running")), late);
    // The row had 2 seconds left and 5 pass after the closing. The count stays at 2, so a
    // countdown must not reload a sheet that is no longer open.
    f.host.CloseWork();
    f.Settle(5000);
    QCOMPARE(f.host.Loads.size(), 2);
}

// A server that answers 0 s for ever: each redraw's row is at zero at once, yet the panel is
// read again only every CountdownReloadGap seconds, not every second.
void ScreenHostTest::zeroCountdownsReloadAtMostEveryFewSeconds()
{
    Fix f;
    QList<double> reads;
    f.host.OnLoad(QStringLiteral("troops"), [&f, &reads](QString, qint64) -> QCoro::Task<void> {
        // Notes the time of each read, so the test can check the gaps as well as the number of
        // reads.
        reads.append(Time().MonotonicSeconds());
        // Every read replaces the row with a new one already at zero. The limit therefore has to
        // be kept outside the row, or each fresh row would trigger its own reload.
        Element::Clear(f.W(QStringLiteral("work-running")));
        Element::Add(
            f.W(QStringLiteral("work-running")), f.host.Running(QStringLiteral("تدريب"), 0, nullptr));
        co_return;
    });
    f.host.OpenWork(QStringLiteral("troops"), 30, QStringLiteral("الثكنة"));
    f.Settle();
    for (int i = 0; i < 20; ++i)
        f.Settle(1000);
    // The opening read, the first zero row at once, then one every gap (a second apart: 21).
    QVERIFY2(reads.size() >= 5 && reads.size() <= 6, qPrintable(QString::number(reads.size())));
    // Starts at 2 because the gap between the opening and the first reload is exempt: the first
    // zero row reloads at once. The 1e-9 allows for rounding in the subtraction of doubles.
    for (qsizetype i = 2; i < reads.size(); ++i)
        QVERIFY(reads[i] - reads[i - 1] >= VillageTables::CountdownReloadGap - 1e-9);
    QCOMPARE(f.host.runs.Escaped(), QStringList());
}

// A second toast replaces the text but does not restart the hiding. The first comes at 0 ms and
// the second at 1000; at 2599 the toast is still shown, and at 2600 it is gone, only 1600 ms after
// the second.
void ScreenHostTest::toastsHideOnTheFirstTimer()
{
    Fix f;
    QWidget *toast = f.W(QStringLiteral("toast"));
    // Clear and hidden until a toast comes: nothing paints it over the moving stage.
    QVERIFY(toast->isHidden());
    f.host.Toast(QStringLiteral("الأوّل"));
    QVERIFY(!toast->isHidden());
    f.Settle(1000);
    f.host.Toast(QStringLiteral("الثاني"));
    QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("الثاني"));
    f.Settle(1599);
    QVERIFY(Classes::Has(toast, QStringLiteral("shown")));
    QVERIFY(!toast->isHidden());
    f.Settle(1);
    // The class and the widget's visibility have to go together: without the class but still
    // visible, the toast would go on being painted over the stage.
    QVERIFY(!Classes::Has(toast, QStringLiteral("shown")));
    QVERIFY(toast->isHidden());
}

// The 100 seconds run from the call to Clock, not from the last read 30 seconds earlier, so the
// label opens at 0:01:40. At 1.1 s after registration it shows 0:01:39, and at 101.1 s it rests at
// 0:00:00.
void ScreenHostTest::clockCountsFromItsRegistration()
{
    Fix f;
    f.Settle(30000); // 30 s after the last read
    auto *label = new Label;
    Element::Add(f.W(QStringLiteral("village-top")), label);
    f.host.Clock(label, 100, QStringLiteral("بعد "), QStringLiteral(" ث"));
    QCOMPARE(label->text(), QStringLiteral("بعد 0:01:40 ث"));
    f.Settle(100);
    // MoveClocks returns false while the clock still has time left and true once it has run out,
    // as the last call here checks.
    QVERIFY(!f.host.MoveClocks());
    QCOMPARE(label->text(), QStringLiteral("بعد 0:01:40 ث"));
    f.Settle(1000);
    f.host.MoveClocks();
    QCOMPARE(label->text(), QStringLiteral("بعد 0:01:39 ث"));
    f.Settle(100000);
    QVERIFY(f.host.MoveClocks());
    QCOMPARE(label->text(), QStringLiteral("بعد 0:00:00 ث"));
}

// The title shows the full 64-bit maximum, but QSlider holds an int. With 3,000,000,000 the title
// keeps that number while the slider's range and value stop at 2,147,483,647. With a maximum of 0,
// the start of 7 is brought down to 0.
void ScreenHostTest::countRow_data()
{
    QTest::addColumn<qint64>("max");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << qint64(1250) << qint64(3) << "الجنود  (1,250)" << 1250 << 3;
    QTest::newRow("above 32 bits") << qint64(3000000000) << qint64(3000000000) << "الجنود  (3,000,000,000)"
                                   << 2147483647 << 2147483647;
    QTest::newRow("none") << qint64(0) << qint64(7) << "الجنود  (0)" << 0 << 0;
}

void ScreenHostTest::countRow()
{
    QFETCH(qint64, max);
    QFETCH(qint64, start);
    QFETCH(QString, title);
    QFETCH(int, high);
    QFETCH(int, value);
    Box parent;
    // CountRow returns only the slider and puts the rest of the row into parent, where the test
    // finds the pieces by class. parent is on the stack and has to outlive these pointers.
    QSlider *slider
        = VillageTables::CountRow(&parent, QStringLiteral("count-5"), QStringLiteral("الجنود"), max, start);
    QCOMPARE(slider->objectName(), QStringLiteral("count-5"));
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), high);
    QCOMPARE(slider->value(), value);
    auto *head = qobject_cast<QLabel *>(Element::QClass(&parent, QStringLiteral("option-desc")));
    QCOMPARE(head->text(), title);
    auto *count = qobject_cast<QLabel *>(Element::QClass(&parent, QStringLiteral("train-count")));
    QCOMPARE(count->text(), UiKit::N(value));
    auto *all = qobject_cast<QAbstractButton *>(Element::QClass(&parent, QStringLiteral("link")));
    QCOMPARE(Button::CaptionOf(all), QStringLiteral("الكل"));
    // Moved to 0 first, since in two of the rows the slider already stands at its maximum and the
    // click would change nothing.
    slider->setValue(0);
    all->click();
    QCOMPARE(slider->value(), high);
    QCOMPARE(count->text(), UiKit::N(high));
    QWidget *row = Element::QClass(&parent, QStringLiteral("train-row"));
    // Fixes the order of the children: count, slider and the link for everything inside the row,
    // and the row itself in second place in the parent.
    QCOMPARE(Element::IndexOf(count), 0);
    QCOMPARE(Element::IndexOf(slider), 1);
    QCOMPARE(Element::IndexOf(all), 2);
    QCOMPARE(Element::IndexOf(row), 1);
}

void ScreenHostTest::reasonTable_data()
{
    // An optional column keeps a missing code apart from an empty one. Qt Test can store the type
    // only because it is declared as a metatype at the top.
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<qint64>("readyIn");
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, std::optional<QString> code, qint64 ready, const QString &text) {
        QTest::newRow(name) << code << ready << text;
    };
    // For not_enough_resources the sign of readyIn selects the wording: 3725 gives the wait of 1
    // hour, 2 minutes and 5 seconds, -1 says production will never cover it, and 0 says only that
    // the resources fall short.
    row("resources later", QStringLiteral("not_enough_resources"), 3725,
        QStringLiteral("تكفي الموارد بعد ") + UiKit::Duration(3725));
    row("resources never", QStringLiteral("not_enough_resources"), -1,
        QStringLiteral("لن تكفي الموارد بالإنتاج الحاليّ."));
    row("resources", QStringLiteral("not_enough_resources"), 0, QStringLiteral("الموارد لا تكفي."));
    row("workers_busy", QStringLiteral("workers_busy"), 0, QStringLiteral("العمّال مشغولون ببناء آخر."));
    row("max_level", QStringLiteral("max_level"), 0, QStringLiteral("بلغ أعلى مستوى."));
    row("store_too_small", QStringLiteral("store_too_small"), 0,
        QStringLiteral("المخزن أصغر من التكلفة: رقِّ المخزن أو مخزن الحبوب."));
    row("no_free_crop", QStringLiteral("no_free_crop"), 0,
        QStringLiteral("القمح الحرّ لا يكفي: رقِّ حقل قمح أو المطحنة أو المخبز أوّلًا."));
    row("needs_building_level", QStringLiteral("needs_building_level"), 0,
        QStringLiteral("ارفع مستوى المبنى أوّلًا."));
    row("cannot_build", QStringLiteral("cannot_build"), 0, QStringLiteral("لا يمكن بناء هذا هنا الآن."));
    row("busy", QStringLiteral("busy"), 0, QStringLiteral("أمر من هذا النوع جارٍ، انتظر حتى ينتهي."));
    row("conflict", QStringLiteral("conflict"), 0, QStringLiteral("تغيّرت القرية للتوّ، حاول ثانيةً."));
    row("not_enough_gold", QStringLiteral("not_enough_gold"), 0, QStringLiteral("الذهب لا يكفي."));
    row("nothing_to_finish", QStringLiteral("nothing_to_finish"), 0, QStringLiteral("لا شيء يُستكمل الآن."));
    row("special_village", QStringLiteral("special_village"), 0,
        QStringLiteral("لا ترقية بالذهب في قرية المعجزة."));
    row("needs_gold_club", QStringLiteral("needs_gold_club"), 0,
        QStringLiteral("البنّاء الماهر لأعضاء نادي الذهب."));
    row("needs_plans", QStringLiteral("needs_plans"), 0, QStringLiteral("تلزم مخطّطات البناء لرفع المعجزة."));
    row("over_limit", QStringLiteral("over_limit"), 0, QStringLiteral("لا مكان لأكثر من ذلك."));
    row("banned", QStringLiteral("banned"), 0, QStringLiteral("حسابك موقوف حتى يُرفع الحظر."));
    row("game_stopped", QStringLiteral("game_stopped"), 0, QStringLiteral("اللعبة متوقّفة مؤقّتًا."));
    row("not_started", QStringLiteral("not_started"), 0, QStringLiteral("لم يبدأ الخادم بعد."));
    row("game_over", QStringLiteral("game_over"), 0, QStringLiteral("انتهت الجولة."));
    // An empty code means there is nothing to explain and gives an empty text, while a missing or
    // unknown code gives the general refusal.
    row("empty code", QString(), 0, QString());
    row("no code", std::nullopt, 0, QStringLiteral("تعذّر الأمر الآن."));
    row("unknown code", QStringLiteral("dragons"), 0, QStringLiteral("تعذّر الأمر الآن."));
}

void ScreenHostTest::reasonTable()
{
    QFETCH(std::optional<QString>, code);
    QFETCH(qint64, readyIn);
    QFETCH(QString, text);
    QCOMPARE(FailureText::Reason(code, readyIn), text);
}

// The same call behaves in two ways. For the slot already open it switches the panel inside the
// sheet; for another slot it opens the sheet afresh. The title is the same for each market panel,
// and the subtitle follows the panel.
void ScreenHostTest::openMarketSwitchesInPlaceOrOpensAfresh()
{
    Fix f;
    f.host.OpenMarket(QStringLiteral("market-npc"), 25);
    QCOMPARE(f.host.WorkPanel(), QStringLiteral("market-npc"));
    QCOMPARE(f.host.WorkName(), QStringLiteral("السوق"));
    QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("السوق"));
    QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("مبادلة NPC"));
    QVERIFY(f.Displayed(QStringLiteral("work-sheet")));

    // In place: the slot of the open market keeps its title and map-return cell.
    f.host.SetCellBack(5);
    // A leftover row, to show that switching in place still empties the list and brings back the
    // waiting text, even though the cell to return to is kept.
    Element::Add(f.W(QStringLiteral("work-list")), new Label(QStringLiteral("old")));
    f.host.OpenMarket(QStringLiteral("market-offers"), 25);
    QCOMPARE(f.host.WorkPanel(), QStringLiteral("market-offers"));
    QCOMPARE(f.host.WorkSlot(), 25);
    QCOMPARE(f.host.CellBack(), 5);
    QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("شراء"));
    QCOMPARE(f.Items(QStringLiteral("work-list")), 0);
    QCOMPARE(f.Text(QStringLiteral("work-loading")), Wait);

    // Another slot: afresh.
    f.host.OpenMarket(QStringLiteral("market"), 26);
    // A different slot is a new opening, so the 5 set above is dropped.
    QCOMPARE(f.host.CellBack(), 0);
    QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("إرسال الموارد"));
    QCOMPARE(f.host.Loads,
        (QStringList { QStringLiteral("market-npc 25"), QStringLiteral("market-offers 25"),
            QStringLiteral("market 26") }));
}

// OpenWar takes only a panel name, so the slot, title and return cell come from the sheet already
// open, and only the subtitle changes.
void ScreenHostTest::openWarKeepsSlotTitleAndCellBack()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
    QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("نقطة التجمّع"));
    f.host.SetCellBack(9);
    f.host.OpenWar(QStringLiteral("farms"));
    QCOMPARE(f.host.WorkPanel(), QStringLiteral("farms"));
    QCOMPARE(f.host.WorkSlot(), 39);
    QCOMPARE(f.host.CellBack(), 9);
    QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("نقطة التجمّع"));
    QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QStringLiteral("قائمة المزارع"));
    // OpenWork resets the return cell. A caller that needs one has to set it after opening, as
    // this test does above.
    f.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
    QCOMPARE(f.host.CellBack(), 0);
    f.host.CloseWork();
    QCOMPARE(f.host.WorkPanel(), QString());
    QCOMPARE(f.host.WorkSlot(), 0);
    // Closing clears the panel and the slot but leaves the last name in place, so an empty panel
    // name, not an empty work name, is the sign that no sheet is open.
    QCOMPARE(f.host.WorkName(), QStringLiteral("نقطة التجمّع"));
    QVERIFY(!f.Displayed(QStringLiteral("work-sheet")));
}

// Taking a value also clears it, so a later panel does not pick up an old one. The two are held
// apart: the kind is still there after the target has been taken.
void ScreenHostTest::takeSendToAndKindGiveTheirValueOnce()
{
    Fix f;
    f.host.SetSendTo(12, -7);
    f.host.SetSendKind(4);
    QCOMPARE(f.host.Handed().TakeSendTo(), std::make_optional(std::make_pair(qint64(12), qint64(-7))));
    QCOMPARE(f.host.Handed().TakeSendTo(), std::nullopt);
    QCOMPARE(f.host.Handed().TakeSendKind(), std::make_optional(qint32(4)));
    QCOMPARE(f.host.Handed().TakeSendKind(), std::nullopt);
}

// Follows a sheet screen from opening to each way of closing it. Opening one closes the work
// sheet, and the parts are found by names built from the screen's own, such as "hero" and
// "hero-body".
void ScreenHostTest::sheetScreenBuildsPopsInAndCloses()
{
    Fix f;
    f.host.OpenWork(QStringLiteral("academy"), 22, QStringLiteral("الأكاديميّة"));
    const IScreenHost::Sheet sheet = f.host.OpenSheetScreen(
        QStringLiteral("hero"), QStringLiteral("البطل"), QStringLiteral("قائدك في المعارك والمغامرات"));
    QVERIFY(!f.Displayed(QStringLiteral("work-sheet")));
    QCOMPARE(f.host.WorkPanel(), QString());
    QCOMPARE(f.host.SheetScreenName(), std::make_optional(QStringLiteral("hero")));
    QCOMPARE(sheet.sheet, f.W(QStringLiteral("hero")));
    QCOMPARE(sheet.body, f.W(QStringLiteral("hero-body")));
    QCOMPARE(sheet.subtitle, f.W(QStringLiteral("hero-subtitle")));
    QCOMPARE(sheet.subtitle->text(), QStringLiteral("قائدك في المعارك والمغامرات"));
    QCOMPARE(Element::ParentOf(sheet.sheet), f.W(QStringLiteral("village")));
    QWidget *panel = f.W(QStringLiteral("hero-panel"));
    // The panel starts slightly reduced and reaches full size within the next 16 ms. Afterwards no
    // graphics effect may remain on it.
    QCOMPARE(panel->property("scale").toDouble(), 0.94);
    f.Settle(16);
    QCOMPARE(panel->property("scale").toDouble(), 1.0);
    QVERIFY(!panel->graphicsEffect());

    // A press on the panel leaves it open; the close button closes it.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, panel->height() / 2));
    QVERIFY(Element::Attached(sheet.sheet));
    qobject_cast<QAbstractButton *>(f.W(QStringLiteral("hero-close")))->click();
    QCOMPARE(f.host.SheetScreenName(), std::nullopt);
    QVERIFY(!f.W(QStringLiteral("hero")));

    // Another sheet replaces the open one; a tap on the veil closes it.
    f.host.OpenSheetScreen(QStringLiteral("quests"), QStringLiteral("المهامّ"), QString());
    f.host.OpenSheetScreen(QStringLiteral("codex"), QStringLiteral("دليل اللعبة"), QString());
    QVERIFY(!f.W(QStringLiteral("quests")));
    QWidget *veil = f.W(QStringLiteral("codex-veil"));
    // The root is shown and settled before the tap, and the tap goes to a corner of the veil and
    // not to its middle.
    f.host.RootBox()->show();
    f.Settle();
    QTest::mouseClick(veil, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(f.host.SheetScreenName(), std::nullopt);
    QVERIFY(!f.W(QStringLiteral("codex")));
}

void ScreenHostTest::workSheetScreenshot()
{
    Fix f;
    f.host.OnLoad(QStringLiteral("troops"), [&f](QString, qint64) -> QCoro::Task<void> {
        // The panel and slot are written out here, so they have to match the OpenWork call below;
        // otherwise Draw would drop the content and the picture would show an empty sheet. A bare
        // bool serves as the body, since the callback ignores it.
        co_await f.host.Draw(QStringLiteral("troops"), 30, ApiResult<bool>::Success(true), [&f](bool) {
            Element::Add(f.W(QStringLiteral("work-running")),
                f.host.Running(QStringLiteral("تدريب 12 جنديّ فأس"), 3725, nullptr));
            QWidget *card = UiKit::Card(QStringLiteral("train-1"), QStringLiteral("جنديّ الفأس"));
            Element::Add(card, UiKit::Note(QStringLiteral("في القرية 40  ·  تكلفة الجنديّ الواحد")));
            Element::Add(f.W(QStringLiteral("work-list")), card);
        });
    });
    f.host.OpenWork(QStringLiteral("troops"), 30, QStringLiteral("الثكنة"));
    // Raised before Settle and saved while still up, so the picture includes the toast above the
    // sheet.
    f.host.Toast(QStringLiteral("بدأ تدريب 12 جنديّ فأس."));
    f.Settle();
    // Fails only when SavePhoneSizes returns false; the test itself compares no pixels.
    QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("work-sheet")));
}

QTEST_MAIN(ScreenHostTest)
#include "tst_screen_host.moc"
