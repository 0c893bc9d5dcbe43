// The task guide on the test host over the real client and a scripted server.
#include "ScreenRig.h"
#include "FakeScreenHost.h"
#include "Screenshot.h"

#include "player/QuestsScreen.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

// Turns an object into the bytes of a reply body.
QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A task reply without input, choices, "continue" or "finished", so a test adds just the field it
// is about. Given fields replace defaults of the same name: { "task", 8 } turns task 7 into task
// 8.
QJsonObject Task(const QJsonObject &fields = {})
{
    QJsonObject g { { "status", "task" }, { "task", 7 }, { "title", "ابنِ حطّابًا" },
        { "text", "الخشب أساس كلّ بناء." }, { "order", "ارفع حقل خشب إلى المستوى 1." } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        g[it.key()] = it.value();
    return g;
}

// One row of the daily list. The seconds matter to the tests in "timer" rows, where they are the
// time left.
QJsonObject Step(int step, const QString &status, qint64 seconds = 0)
{
    return QJsonObject { { "step", step }, { "reward", QStringLiteral("٥٠٠ من كلّ مورد") },
        { "duration", "0:30:00" }, { "status", status }, { "seconds", seconds } };
}

QJsonObject List(const QJsonArray &rows)
{
    return QJsonObject { { "status", "list" }, { "title", "التوريدات اليوميّة" },
        { "text", "استلم كلّ توريد عند حلوله." }, { "rows", rows } };
}

// Runs the screen on the test host and reads its effects from the recorded requests and host
// calls. Replies are queued before the action that needs them, and Settle then lets the event loop
// deliver them.
struct Fix : HostRig {
    QuestsScreen quests { &host };

    // Without an answer the guide is merely asked and the request body is empty. An empty string
    // is different: it is sent as an answer.
    void Open(const QJsonObject &reply, std::optional<QString> answer = std::nullopt)
    {
        http.Queue(200, Json(reply));
        quests.Open(std::move(answer));
        Settle();
    }
    int Guides() const
    {
        int n = 0;
        // Adds the comparison as 0 or 1, which counts the requests with this path.
        for (const auto &r : http.Requests)
            n += r.Path == QLatin1String("api/v1/guide");
        return n;
    }
    // Searches from the newest request back. An empty object comes back for an empty body and also
    // when the guide was never asked, so tests that expect one should know from elsewhere that a
    // request was made.
    QJsonObject LastBody() const
    {
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (it->Path == QLatin1String("api/v1/guide"))
                return it->Json().object();
        return {};
    }
    int VillageReads() const { return int(host.Calls.count(QStringLiteral("ReadVillageAsync"))); }
    bool HasLabel(const QString &text) const
    {
        // Compares the full text and also asks Element::Attached, so a label that is found under
        // the root but no longer attached does not count.
        for (auto *l : host.RootBox()->findChildren<QLabel *>())
            if (l->text() == text && Element::Attached(l))
                return true;
        return false;
    }
};

} // namespace

class QuestsTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one opening from the loading line to the finished task page, with the reply held
    // back so that the first state can be seen.
    void taskPage()
    {
        Fix f;
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        auto held = f.http.HoldNext();
        f.quests.Open(std::nullopt);
        // The sheet is named before the reply has arrived; it opens at once and is filled later.
        QCOMPARE(f.host.SheetScreenName(), std::optional<QString>(QStringLiteral("quests")));
        QCOMPARE(f.Text(QStringLiteral("quests-loading")), QStringLiteral("لحظة…"));
        held.Set(HttpReply { 200,
            Json(
                Task({ { "reward", "50 ذهبًا" }, { "rewardResources", QJsonArray { 120, 100, 80, 40 } } })) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("quests-loading")));
        QCOMPARE(f.LastBody(), QJsonObject());
        QCOMPARE(f.Text(QStringLiteral("quests-subtitle")), QStringLiteral("المهمّة 7"));
        QCOMPARE(f.Text(QStringLiteral("guide-title")), QStringLiteral("ابنِ حطّابًا"));
        QCOMPARE(f.Text(QStringLiteral("guide-text")), QStringLiteral("الخشب أساس كلّ بناء."));
        QVERIFY(f.W(QStringLiteral("guide-goal")));
        QWidget *reward = f.W(QStringLiteral("guide-reward"));
        QVERIFY(reward && Classes::Has(reward, QStringLiteral("unread")));
        // Four amounts give one row of resources, so the wood icon appears exactly once.
        QCOMPARE(Element::QAllClass(reward, QStringLiteral("icon-wood")).size(), 1);
        QVERIFY(f.HasLabel(QStringLiteral("50 ذهبًا")));
        QVERIFY(f.HasLabel(QStringLiteral("الجوائز")));
        // This task has no input and no "continue", so there is neither an answer button nor a
        // button to go on.
        QVERIFY(!f.W(QStringLiteral("guide-answer")));
        QVERIFY(!f.W(QStringLiteral("guide-next")));
        // A plain opening that is neither met nor finished reads no village.
        QCOMPARE(f.VillageReads(), 0);
        f.Settle(20);
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("quests-task")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // In each case `row` says whether the resource icons are expected and `heading` whether the
    // reward block is there at all. Amounts count when there are exactly four: three or five are
    // ignored, and five with words keep the block because of the words.
    void rewardsNeedFourAmounts_data()
    {
        QTest::addColumn<QJsonArray>("amounts");
        QTest::addColumn<QString>("reward");
        QTest::addColumn<bool>("row");
        QTest::addColumn<bool>("heading");
        QTest::newRow("three") << QJsonArray { 1, 2, 3 } << QString() << false << false;
        QTest::newRow("five") << QJsonArray { 1, 2, 3, 4, 5 } << QString() << false << false;
        QTest::newRow("five with words")
            << QJsonArray { 1, 2, 3, 4, 5 } << QStringLiteral("وسام") << false << true;
        QTest::newRow("four") << QJsonArray { 1, 2, 3, 4 } << QString() << true << true;
    }
    void rewardsNeedFourAmounts()
    {
        QFETCH(QJsonArray, amounts);
        QFETCH(QString, reward);
        QFETCH(bool, row);
        QFETCH(bool, heading);
        Fix f;
        f.Open(Task({ { "rewardResources", amounts }, { "reward", reward } }));
        QCOMPARE(f.W(QStringLiteral("guide-reward")) != nullptr, heading);
        QCOMPARE(f.HasLabel(QStringLiteral("الجوائز")), heading);
        QCOMPARE(!Element::QAllClass(f.host.RootBox(), QStringLiteral("icon-wood")).isEmpty(), row);
    }

    // Goes through the ways of answering in one sitting: number, coordinates, choice, and going on
    // without an answer. VillageReads adds up over the whole test, so its expected values depend
    // on the order of the steps.
    void answers()
    {
        Fix f;
        f.Open(Task({ { "input", "number" } }));
        QCOMPARE(f.W<TextField>(QStringLiteral("guide-number"))->MaxLength(), 9);
        f.http.Queue(200, Json(Task({ { "input", "coords" }, { "task", 8 } })));
        f.Press(QStringLiteral("guide-answer"));
        // An empty answer is an answer.
        QCOMPARE(f.LastBody(), (QJsonObject { { "answer", "" } }));
        QCOMPARE(f.VillageReads(), 1);
        QCOMPARE(f.Text(QStringLiteral("quests-subtitle")), QStringLiteral("المهمّة 8"));

        // Arabic-Indic digits are turned into Latin ones and text that is no number becomes 0, so
        // "١٢" and "ab" are sent as "12|0".
        f.W<TextField>(QStringLiteral("guide-x"))->SetValue(QStringLiteral("١٢"));
        f.W<TextField>(QStringLiteral("guide-y"))->SetValue(QStringLiteral("ab"));
        f.http.Queue(200,
            Json(Task({ { "choices",
                QJsonArray { QJsonObject { { "value", "a" }, { "label", "الأولى" } },
                    QJsonObject { { "value", "b" }, { "label", "الثانية" } } } } })));
        f.Press(QStringLiteral("guide-answer"));
        QCOMPARE(f.LastBody(), (QJsonObject { { "answer", "12|0" } }));

        f.http.Queue(200, Json(Task({ { "continue", true } })));
        // The button is named after the choice's value, and that value is sent, not the label.
        f.Press(QStringLiteral("guide-choice-b"));
        QCOMPARE(f.LastBody(), (QJsonObject { { "answer", "b" } }));
        // Three answers, three village reads: the number, the coordinates and the choice. The last
        // reply also has "continue" set, yet it adds one read and not two.
        QCOMPARE(f.VillageReads(), 3);

        // Taking the reward sends no answer but reads the village, as the task was met.
        f.http.Queue(200, Json(Task()));
        f.Press(QStringLiteral("guide-next"));
        QCOMPARE(f.LastBody(), QJsonObject());
        // Still 3: the request carried no answer and the reply has no "continue" or "finished".
        QCOMPARE(f.VillageReads(), 3);
        f.http.Queue(200, Json(Task({ { "continue", true } })));
        f.quests.Open(std::nullopt);
        f.Settle();
        // No answer was sent this time either, but the reply says "continue", and that alone is
        // enough for a village read.
        QCOMPARE(f.VillageReads(), 4);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void statusesAndTheEnd()
    {
        Fix f;
        f.Open(List({ Step(1, "done") }));
        QCOMPARE(f.Text(QStringLiteral("quests-subtitle")), QStringLiteral("خطوة بخطوة نحو مملكة عظيمة"));
        QVERIFY(f.W(QStringLiteral("guide-row-1")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("guide-row-1")), QStringLiteral("unread")));
        QVERIFY(f.HasLabel(QStringLiteral("تمّت")));

        // A status the screen does not know still gives a page with a title. The subtitle falls
        // back to the general line although a task number is present.
        f.Open(Task({ { "status", "surprise" }, { "task", 3 } }));
        QVERIFY(f.W(QStringLiteral("guide-title")));
        QCOMPARE(f.Text(QStringLiteral("quests-subtitle")), QStringLiteral("خطوة بخطوة نحو مملكة عظيمة"));

        f.Open(QJsonObject { { "status", "hidden" } });
        QVERIFY(f.HasLabel(QStringLiteral("أُخفيت المهامّ")));
        // Covers the three openings so far: a list, an unknown status and hidden tasks read no
        // village.
        QCOMPARE(f.VillageReads(), 0);

        // "finished" brings both the toast and the village read, without an answer having been
        // sent.
        f.Open(QJsonObject { { "status", "done" }, { "finished", true } });
        QVERIFY(f.HasLabel(QStringLiteral("أنهيت كلّ المهامّ")));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أنهيت المهامّ كلّها. أحسنت!"));
        QCOMPARE(f.VillageReads(), 1);
    }

    // Rows of all four states, then a countdown that ticks on the screen, runs out, and turns into
    // a reward that is claimed.
    void claimAndCountdown()
    {
        Fix f;
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        f.Open(List({ Step(1, "claim"), Step(2, "timer", 3), Step(3, "done"), Step(4, "later") }));
        // A row that can be claimed and one that is counting down are both marked; a finished one
        // is not, as statusesAndTheEnd shows.
        QVERIFY(Classes::Has(f.W(QStringLiteral("guide-row-1")), QStringLiteral("unread")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("guide-row-2")), QStringLiteral("unread")));
        QVERIFY(f.HasLabel(QStringLiteral("في الانتظار")));
        QCOMPARE(f.Text(QStringLiteral("guide-timer-2")), QStringLiteral("متاح بعد 0:00:03"));
        f.Settle(20);
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("quests-list")));
        f.Settle(1000);
        QCOMPARE(f.Text(QStringLiteral("guide-timer-2")), QStringLiteral("متاح بعد 0:00:02"));
        // The seconds are counted on the device: the text moved from 3 to 2 without a new request.
        QCOMPARE(f.Guides(), 1);
        // At zero the guide is asked again, once.
        f.http.Queue(200, Json(List({ Step(2, "claim") })));
        // One of the three seconds has passed, so two more bring the timer to zero and use up the
        // reply queued above.
        f.Settle(2000);
        QCOMPARE(f.Guides(), 2);
        QCOMPARE(f.LastBody(), QJsonObject());
        f.http.Queue(200, Json(List({ Step(2, "done") })));
        f.Press(QStringLiteral("guide-claim"));
        // Claiming sends the fixed answer "y" and, being an answer, reads the village. The request
        // made at zero had no answer and read none.
        QCOMPARE(f.LastBody(), (QJsonObject { { "answer", "y" } }));
        QCOMPARE(f.VillageReads(), 1);
        QCOMPARE(f.Guides(), 3);
    }

    // A timer that arrives at zero must lead to one new request, made from the event loop and not
    // from inside the drawing of the page.
    void countdownAtZero()
    {
        Fix f;
        // The first timer run, from the event loop, asks again at once.
        f.http.Queue(200, Json(List({ Step(1, "timer", 0) })));
        f.http.Queue(200, Json(List({ Step(1, "later") })));
        f.quests.Open(std::nullopt);
        // Still one request here; the second needs the event loop to run.
        QCOMPARE(f.Guides(), 1);
        f.Settle();
        QCOMPARE(f.Guides(), 2);
        QCOMPARE(f.LastBody(), QJsonObject());
        QVERIFY(f.HasLabel(QStringLiteral("في الانتظار")));
        // The second reply has no timer row, so three more seconds bring no further request.
        f.Settle(3000);
        QCOMPARE(f.Guides(), 2);
    }

    // The timer would run out after one second, but another sheet has taken the place by then.
    // Asking again would push the guide over it, so the count has to stay at 1.
    void noReopeningUnderAnotherSheet()
    {
        Fix f;
        f.Open(List({ Step(1, "timer", 1) }));
        f.host.OpenSheetScreen(QStringLiteral("hero"), QStringLiteral("البطل"), QString());
        f.Settle(3000);
        QCOMPARE(f.Guides(), 1);
    }

    // Guards against a flood of requests when the server keeps sending timers that have already
    // run out. Two rows at zero in one reply must not double the requests either.
    void zeroRowsAgainAndAgain()
    {
        Fix f;
        // A server that keeps answering two rows at 0 s.
        const QByteArray zero = Json(List({ Step(1, "timer", 0), Step(2, "timer", 0) }));
        f.http.SetHandler([zero](const RecordedRequest &) { return HttpReply { 200, zero }; });
        f.quests.Open(std::nullopt);
        f.Settle();
        // 30 × 500 ms make the fifteen seconds that the bounds below are based on.
        for (int i = 0; i < 30; ++i)
            f.Settle(500);
        // Fifteen seconds: the opening, a reopening at once, then at most one per five seconds.
        QVERIFY2(f.Guides() <= 5, qPrintable(QString::number(f.Guides())));
        // Requests at 0 s, at once after it, and near 5, 10 and 15 s make five. The last may fall
        // just outside the wait, so four are accepted; fewer would mean the countdown had stopped
        // asking.
        QVERIFY(f.Guides() >= 4);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // Closing the sheet drops a reply on its way, and a failed request closes the sheet.
    void repliesAfterTheSheetClosed()
    {
        Fix f;
        auto held = f.http.HoldNext();
        // An answer and a "finished" reply would each cause a village read, and the latter a
        // toast, so their absence shows that the late reply was ignored.
        f.quests.Open(QStringLiteral("5"));
        f.Settle();
        f.host.CloseSheetScreen();
        held.Set(HttpReply { 200, Json(Task({ { "finished", true } })) });
        f.Settle();
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.VillageReads(), 0);

        f.http.Queue(500, "{}");
        f.quests.Open(std::nullopt);
        f.Settle();
        // The failure gives one toast and leaves no sheet open, so the player is not stuck at the
        // loading line.
        QCOMPARE(f.host.Toasts.size(), 1);
        QVERIFY(!f.host.SheetScreenName());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(QuestsTest)
#include "tst_quests.moc"
