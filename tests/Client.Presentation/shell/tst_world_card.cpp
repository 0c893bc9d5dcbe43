/*
 * Checks the world card of the login view by feeding it scripted server replies and moving a
 * virtual clock. Card builds a root with the loaded login view, and its HTTP handler answers from
 * the reply field at the moment of each request. A test therefore sets reply, calls Open, and then
 * reads labels and classes through Text, El and Kind. Later changes to reply show only after time
 * has been advanced to the next reload, 60 seconds after the last. The card recounts its times
 * between reloads, so the handler makes the server's time move with the same clock.
 */
#include "ApiRig.h"
#include "RunRecorder.h"
#include "ScreenRig.h"
#include "TestAssets.h"
#include "kit/AppKit.h"
#include "kit/FailureText.h"
#include "shell/WorldCardView.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Loader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {

// Kind() looks for these names alone, so a status class that is added to the card has to be added
// here to be noticed.
const char *const Kinds[]
    = { "status-open", "status-closed", "status-soon", "status-over", "status-offline" };

// With no overrides the world started at 1000, the server's time is 5000 and registration is shut,
// so the card reads as closed. Tests pass only the fields that matter to them.
QByteArray WorldJson(QJsonObject fields)
{
    QJsonObject o { { "name", "Aurora" }, { "speed", 3 }, { "startedAt", 1000 }, { "day", 12 },
        { "players", 12345 }, { "online", 321 }, { "registrationOpen", false }, { "registrationClosesAt", 0 },
        { "gameOver", false }, { "serverTime", 5000 } };
    // QJsonObject::insert replaces the value of a key that is already there, so an override never
    // leaves a duplicate key.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    // The compact form puts no space after a colon. The byte search for serverTime in Card's
    // handler depends on that.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The api, http and time members come from ApiRig. As a base it is destroyed after the members
// declared here, so the root and its widgets go first.
struct Card : ApiRig {
    Box root;
    QWidget *view = nullptr;
    // Read at each request and not copied at the start, so a test changes what the next reload
    // gets by assigning to it.
    HttpReply reply { 200, WorldJson({}) };
    WorldCardView *card = nullptr;
    std::stop_source life; // the application's lifetime token: loads in flight end with it

    Card()
    {
        Element::MarkRoot(&root);
        view = Loader::Load(QStringLiteral("Kavrolin/LoginView"));
        Element::Add(&root, view);
        // The server's clock moves with the virtual one.
        http.SetHandler([this](const RecordedRequest &) {
            // Works on a copy: reply keeps its 5000, and the next request computes the time anew
            // from that base instead of from an already moved value.
            HttpReply r = reply;
            // Failures and bodies with another server time pass through unchanged. With NowMs() at
            // 60000 the default body goes out with 5060.
            if (r.Status == 200 && r.Body.contains("\"serverTime\":5000"))
                r.Body.replace("\"serverTime\":5000",
                    "\"serverTime\":" + QByteArray::number(5000 + time.NowMs() / 1000));
            return r;
        });
    }
    // Stops the loads, lets them finish, and only then takes the widgets away, so that no load
    // resumes while the tree is being torn down.
    ~Card()
    {
        life.request_stop();
        Settle();
        Element::Clear(&root);
        // No event loop runs after this point, so deferred deletes have to be sent by hand while
        // the rig is still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The runner starts the work at once and drops the task it returns. The coroutine starts
    // without being awaited, so with a reply at hand the card is filled when this returns.
    void Open()
    {
        card = WorldCardView::Open(
            &api, &root, [](std::function<QCoro::Task<void>()> work) { work(); }, life.get_token());
        QVERIFY(card);
    }
    QString Text(const char *name) const
    {
        return Probe::Text(const_cast<Box *>(&root), QString::fromLatin1(name));
    }
    QWidget *El(const char *name) const
    {
        return Element::Q(const_cast<Box *>(&root), QString::fromLatin1(name));
    }
    // The one status class on the status label.
    QString Kind() const
    {
        QStringList on;
        for (const char *k : Kinds)
            if (Classes::Has(El("world-status"), QString::fromLatin1(k)))
                on.append(QString::fromLatin1(k));
        // Two classes at once would read as "status-open+status-soon" and none as an empty string,
        // so a comparison with a single name also proves that it is the only one.
        return on.join(QLatin1Char('+'));
    }
    int WorldRequests() const { return Sent(QStringLiteral("world")); }
};

} // namespace

class TestWorldCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Spans are given in the largest whole unit with the rest dropped, and never as less than one
    // minute.
    void spans_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("words");
        // 30 s holds no whole minute and is raised to one, like the 0 s row at the end.
        QTest::newRow("30 s") << 30LL << QStringLiteral("دقيقة واحدة");
        QTest::newRow("90 s") << 90LL << QStringLiteral("دقيقة واحدة");
        QTest::newRow("150 s") << 150LL << QStringLiteral("دقيقتين");
        QTest::newRow("300 s") << 300LL << QStringLiteral("5 دقائق");
        // 3599 / 60 is 59 with 59 s left over, which are dropped and not rounded up.
        QTest::newRow("59 min") << 3599LL << QStringLiteral("59 دقيقة");
        // The noun changes its form with the number: 11 takes the singular form, 2 takes the dual
        // without a digit, and 3 to 10 take the plural.
        QTest::newRow("11 h") << 11 * 3600LL << QStringLiteral("11 ساعة");
        QTest::newRow("2 h") << 7200LL << QStringLiteral("ساعتين");
        QTest::newRow("3 days") << 3 * 86400LL << QStringLiteral("3 أيّام");
        QTest::newRow("2 days") << 2 * 86400LL << QStringLiteral("يومين");
        // 169200 s is one day and 82800 s. The 23 hours do not turn it into two days.
        QTest::newRow("1 day 23 h") << 86400LL + 23 * 3600 << QStringLiteral("يوم واحد");
        QTest::newRow("0 s") << 0LL << QStringLiteral("دقيقة واحدة");
    }
    void spans()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, words);
        QCOMPARE(WorldCardView::Span(seconds), words);
    }

    // The Arabic forms follow the last two digits: 3 to 10 take "few", the rest take "many".
    // Exactly 1 and exactly 2 have words of their own and show no number.
    void countForms()
    {
        const auto form = [](qint64 n) {
            return WorldCardView::Count(n, QStringLiteral("one"), QStringLiteral("two"),
                QStringLiteral("few"), QStringLiteral("many"));
        };
        QCOMPARE(form(1), QStringLiteral("one"));
        QCOMPARE(form(2), QStringLiteral("two"));
        QCOMPARE(form(0), QStringLiteral("0 many"));
        for (qint64 n = 3; n <= 10; ++n)
            QCOMPARE(form(n), QString::number(n) + QStringLiteral(" few"));
        // The range runs past 100 on purpose: 101 and 102 end in 01 and 02 but still take the
        // number with "many", because "one" and "two" hold for the exact values alone.
        for (qint64 n = 11; n <= 102; ++n)
            QCOMPARE(form(n), QString::number(n) + QStringLiteral(" many"));
        // 103 to 110 leave 3 to 10 after division by 100, so "few" comes back.
        for (qint64 n = 103; n <= 110; ++n)
            QCOMPARE(form(n), QString::number(n) + QStringLiteral(" few"));
        for (qint64 n = 111; n <= 199; ++n)
            QCOMPARE(form(n), QString::number(n) + QStringLiteral(" many"));
        QCOMPARE(form(1234), QStringLiteral("1234 many")); // no group separators
    }

    void factsFromTheReply()
    {
        Card c;
        c.reply.Body = WorldJson({ { "name", "<b>Aurora</b>" } });
        c.Open();
        QCOMPARE(c.Text("world-name"), QStringLiteral("<b>Aurora</b>"));
        // In plain-text format the label shows the tags of the name as characters; QLabel's
        // automatic format would take them for markup.
        QCOMPARE(c.El("world-name")->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(c.Text("world-speed"), QStringLiteral("×3"));
        QCOMPARE(c.Text("world-day"), QStringLiteral("12"));
        QCOMPARE(c.Text("world-players"), QStringLiteral("12,345"));
        QCOMPARE(c.Text("world-online"), QStringLiteral("321"));
        QVERIFY(!Classes::Has(c.El("world"), QStringLiteral("loading")));
        QVERIFY(!Classes::Has(c.El("world"), QStringLiteral("offline")));
        QCOMPARE(c.card->World()->Name, QStringLiteral("<b>Aurora</b>"));

        // Day 0 is shown as a dash and not as a number. The new body is seen only after the
        // reload.
        c.reply.Body = WorldJson({ { "day", 0 }, { "players", 1234567 } });
        c.time.Advance(60000);
        QCOMPARE(c.Text("world-day"), QStringLiteral("—"));
        QCOMPARE(c.Text("world-players"), QStringLiteral("1,234,567"));
        // One request from opening and one from the reload at 60 s.
        QCOMPARE(c.WorldRequests(), 2);
    }

    // The rows fix the order in which the states are tried: game over, then not yet started, then
    // the registration flag. The times are measured against the default server time of 5000.
    void statusCases_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("note");
        // A start at 9000 would also fit "soon" and the flag would also fit "open", so this row
        // shows that gameOver is decided first.
        QTest::newRow("over beats everything")
            << R"({"gameOver":true,"startedAt":9000,"registrationOpen":true})"
            << "انتهت الجولة"
            << "status-over"
            << "انتهت هذه الجولة. انتظر العالم القادم.";
        // 5090 - 5000 leaves 90 s, which reads as one minute. Open registration does not hide that
        // the world has yet to start.
        QTest::newRow("soon") << R"({"startedAt":5090,"registrationOpen":true})"
                              << "يبدأ قريبًا"
                              << "status-soon"
                              << "تبدأ الحرب بعد دقيقة واحدة. سجّل الآن واستعدّ.";
        // 44600 - 5000 is 39600 s, exactly 11 hours.
        QTest::newRow("open, closes in 11 h") << R"({"registrationOpen":true,"registrationClosesAt":44600})"
                                              << "مفتوح للتسجيل"
                                              << "status-open"
                                              << "يُغلق التسجيل بعد 11 ساعة.";
        // The closing time lies 1000 s back, yet the flag alone decides that registration is open.
        // The note then leaves the time out.
        QTest::newRow("open, close already past")
            << R"({"registrationOpen":true,"registrationClosesAt":4000})"
            << "مفتوح للتسجيل"
            << "status-open"
            << "التسجيل مفتوح.";
        // Uses the defaults as they are: started, not over, registration shut.
        QTest::newRow("closed") << R"({})"
                                << "التسجيل مغلق"
                                << "status-closed"
                                << "العالم في أوج الحرب. الدخول لأصحاب الحسابات فقط.";
    }
    void statusCases()
    {
        QFETCH(QString, fields);
        QFETCH(QString, status);
        QFETCH(QString, kind);
        QFETCH(QString, note);
        Card c;
        c.reply.Body = WorldJson(QJsonDocument::fromJson(fields.toUtf8()).object());
        c.Open();
        QCOMPARE(c.Text("world-status"), status);
        QCOMPARE(c.Kind(), kind);
        QCOMPARE(c.Text("world-note"), note);
    }

    // Times near the limits of 64 bits: the count stops at the limit and reads in days.
    void timesAtTheLimits_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        // 9223372036854775807 / 86400, cut to whole days. It ends in 00, so the noun takes the
        // "many" form.
        const QString farthest = QStringLiteral("106751991167300 يومًا");
        // The true distance is 2^64 - 1 seconds, which does not fit in a signed 64-bit number. The
        // result is held at the largest one.
        QTest::newRow("start at the end of time, server at its beginning")
            << R"({"startedAt":9223372036854775807,"serverTime":-9223372036854775808})"
            << "يبدأ قريبًا"
            << "تبدأ الحرب بعد " + farthest + ". سجّل الآن واستعدّ.";
        // The start equals the server's time, so the world counts as started and the closing time
        // is the one that is counted.
        QTest::newRow("close at the end of time, server at its beginning")
            << R"({"startedAt":-9223372036854775808,"registrationOpen":true,)"
               R"("registrationClosesAt":9223372036854775807,"serverTime":-9223372036854775808})"
            << "مفتوح للتسجيل"
            << "يُغلق التسجيل بعد " + farthest + ".";
        // Adding the seconds since the reply would pass the largest value. The closing time is
        // then not ahead, so the note has no countdown.
        QTest::newRow("server at the end of time, counting on")
            << R"({"startedAt":0,"registrationOpen":true,"registrationClosesAt":9223372036854775807,)"
               R"("serverTime":9223372036854775807})"
            << "مفتوح للتسجيل"
            << "التسجيل مفتوح.";
    }
    void timesAtTheLimits()
    {
        QFETCH(QString, fields);
        QFETCH(QString, status);
        QFETCH(QString, note);
        Card c;
        // Sent as written, without WorldJson's defaults, so this also shows that the card copes
        // with a reply that lacks the name and the counts.
        c.reply.Body = fields.toUtf8();
        c.Open();
        c.time.Advance(3000); // three recounts past the reply
        QCOMPARE(c.Text("world-status"), status);
        QCOMPARE(c.Text("world-note"), note);
    }

    void countsDownOnTheClock()
    {
        Card c;
        // The start is 300 s away and the closing time two days after the start, so one test
        // passes from the first countdown to the second.
        c.reply.Body = WorldJson({ { "startedAt", 5000 + 300 }, { "registrationOpen", true },
            { "registrationClosesAt", 5000 + 300 + 2 * 86400 } });
        c.Open();
        QCOMPARE(c.Text("world-note"), QStringLiteral("تبدأ الحرب بعد 5 دقائق. سجّل الآن واستعدّ."));
        // The count changes on whole seconds: at 999 ms it is still 300 s, and one millisecond
        // later 299 s, which cuts down to 4 minutes.
        c.time.Advance(999);
        QCOMPARE(c.Text("world-note"), QStringLiteral("تبدأ الحرب بعد 5 دقائق. سجّل الآن واستعدّ."));
        c.time.Advance(1); // 299 s left
        QCOMPARE(c.Text("world-note"), QStringLiteral("تبدأ الحرب بعد 4 دقائق. سجّل الآن واستعدّ."));
        // Reloads at 60 s and 120 s fall within this step. They bring a server time that has moved
        // along, so the count continues without a jump.
        c.time.Advance(150000); // 149 s left
        QCOMPARE(c.Text("world-note"), QStringLiteral("تبدأ الحرب بعد دقيقتين. سجّل الآن واستعدّ."));
        c.reply.Status = 0; // the reloads fail from now on: the count goes on from the last reply
        c.reply.Body.clear();
        // 299 s have now passed in all. The last second still reads as one minute.
        c.time.Advance(148000); // 1 s left
        QCOMPARE(c.Text("world-status"), QStringLiteral("يبدأ قريبًا"));
        QCOMPARE(c.Text("world-note"), QStringLiteral("تبدأ الحرب بعد دقيقة واحدة. سجّل الآن واستعدّ."));
        // At 300 s the closing time is exactly 172800 s away, which is two days. The state changes
        // without a new reply, while the offline class goes on telling that the reloads fail.
        c.time.Advance(1000); // started
        QCOMPARE(c.Text("world-status"), QStringLiteral("مفتوح للتسجيل"));
        QCOMPARE(c.Kind(), QStringLiteral("status-open"));
        QCOMPARE(c.Text("world-note"), QStringLiteral("يُغلق التسجيل بعد يومين."));
        QVERIFY(Classes::Has(c.El("world"), QStringLiteral("offline")));
    }

    void offlineThenRecovery()
    {
        Card c;
        c.reply = HttpReply { 0, QByteArray() };
        // Has to be set up before Open, which sends the first request.
        QSignalSpy lost(&c.api, &ApiClient::ConnectionLost);
        c.Open();
        c.time.Advance(3000); // the read's two retries
        QCOMPARE(c.Text("world-status"), QStringLiteral("لا اتّصال"));
        QCOMPARE(c.Kind(), QStringLiteral("status-offline"));
        QCOMPARE(c.Text("world-note"), QStringLiteral("تعذّر الوصول إلى الخادم. سنحاول ثانيةً تلقائيًّا."));
        QVERIFY(Classes::Has(c.El("world"), QStringLiteral("offline")));
        QVERIFY(!Classes::Has(c.El("world"), QStringLiteral("loading")));
        // One signal for the whole read and not one for each of its attempts.
        QCOMPARE(lost.count(), 1);
        QVERIFY(!c.card->World());
        // The countdown has nothing to count.
        c.time.Advance(5000);
        QCOMPARE(c.Kind(), QStringLiteral("status-offline"));

        // A server that answers with an error keeps the card in the same state as no answer,
        // because there is still no world to show.
        c.reply = HttpReply { 500, QByteArrayLiteral(R"({"code":"server_error"})") };
        c.time.Advance(52000); // 60 s since the start: reload, refused
        QCOMPARE(c.Kind(), QStringLiteral("status-offline"));

        c.reply = HttpReply { 200, WorldJson({}) };
        c.time.Advance(60000);
        QCOMPARE(c.Text("world-status"), QStringLiteral("التسجيل مغلق"));
        QCOMPARE(c.Kind(), QStringLiteral("status-closed"));
        QVERIFY(!Classes::Has(c.El("world"), QStringLiteral("offline")));
        QCOMPARE(c.Text("world-name"), QStringLiteral("Aurora"));
    }

    void failureAfterSuccessKeepsTheCard()
    {
        Card c;
        c.Open();
        // Unlike a failure at the first read, this one finds a world already shown: only the
        // offline class is added, and the name and status stay.
        c.reply = HttpReply { 503, QByteArray() };
        c.time.Advance(60000);
        QVERIFY(Classes::Has(c.El("world"), QStringLiteral("offline")));
        QCOMPARE(c.Text("world-name"), QStringLiteral("Aurora"));
        QCOMPARE(c.Text("world-status"), QStringLiteral("التسجيل مغلق"));
        QCOMPARE(c.Kind(), QStringLiteral("status-closed"));
    }

    void replyAfterTheCardLeftIsDropped()
    {
        Card c;
        // The hold applies to the next request, so it has to come before Open.
        auto hold = c.http.HoldNext();
        c.Open();
        QPointer<WorldCardView> card(c.card);
        // The login view is taken out of the UI while the reply is on its way.
        QWidget *view = c.view;
        // Taking the parent away does not delete the view. The test owns it from here on and
        // deletes it below.
        view->setParent(nullptr);
        hold.Set(HttpReply { 200, WorldJson({}) });
        QTRY_VERIFY(c.WorldRequests() == 1);
        QCoreApplication::processEvents();
        // Looked up from the view, because a search from the root no longer reaches it.
        auto *name = Element::Q<QLabel>(view, QStringLiteral("world-name"));
        QCOMPARE(name->text(), QStringLiteral("…"));
        QVERIFY(Classes::Has(Element::Q(view, QStringLiteral("world")), QStringLiteral("loading")));
        QVERIFY(card && !card->World());
        // Its timers have stopped: no more reloads.
        c.time.Advance(120000);
        // 120 s would have brought two more reloads.
        QCOMPARE(c.WorldRequests(), 1);
        // The card lives inside the view and goes with it, which the guarded pointer shows.
        delete view;
        QVERIFY(!card);
    }

    void replyAfterTheCardWasDeletedIsDropped()
    {
        Card c;
        auto hold = c.http.HoldNext();
        c.Open();
        QPointer<WorldCardView> card(c.card);
        // Destroys the card while its load still waits for the held reply, so the reply below
        // arrives for an object that no longer exists.
        Element::Clear(&c.root);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!card);
        hold.Set(HttpReply { 200, WorldJson({}) });
        QCoreApplication::processEvents();
        QCOMPARE(c.WorldRequests(), 1);
    }

    void crestPicture()
    {
        {
            Card c;
            c.Open();
            auto *crest = qobject_cast<Image *>(c.El("world-crest"));
            QVERIFY(crest && crest->HasPicture());
            QVERIFY(!Classes::Has(crest, QStringLiteral("world-crest-plain")));
        }
        {
            // An empty list leaves no pictures to find. It has to be in place before Card loads
            // the view, which is why the two cases have blocks of their own.
            TestAssets noPictures(QStringList {});
            Card c;
            c.Open();
            QVERIFY(Classes::Has(c.El("world-crest"), QStringLiteral("world-crest-plain")));
        }
    }

    void noCardNoView()
    {
        ApiRig rig;
        Box root;
        Element::MarkRoot(&root);
        // Without a login view under the root Open returns null. The flag shows that it also hands
        // no work to the runner.
        bool ran = false;
        QVERIFY(!WorldCardView::Open(&rig.api, &root, [&](auto) { ran = true; }, {}));
        QVERIFY(!ran);
        QVERIFY(rig.http.Requests.isEmpty());
    }

    // An unreadable success is the server's error: nothing escapes, the card tells it and tries again.
    void unreadableReplyIsTheServersError()
    {
        Card c;
        // The status says success but the JSON is cut off, so the failure comes from reading the
        // body.
        c.reply = HttpReply { 200, QByteArrayLiteral("{\"name\": 12, truncated") };
        RunRecorder runs;
        // Calls the view's Open directly, because Card::Open drops its tasks and an exception that
        // escaped would go unseen.
        c.card = WorldCardView::Open(&c.api, &c.root, runs.Run(), {});
        QVERIFY(c.card);
        QTRY_VERIFY(runs.Idle());
        QCOMPARE(runs.Escaped(), QStringList());
        QVERIFY(Classes::Has(c.El("world"), QStringLiteral("offline")));
        QCOMPARE(c.Kind(), QStringLiteral("status-offline"));
        QCOMPARE(c.Text("world-note"), FailureText::Describe(ApiFailure::Server, QString()));

        c.reply = HttpReply { 200, WorldJson({}) };
        c.time.Advance(60000);
        QCOMPARE(c.Text("world-name"), QStringLiteral("Aurora"));
    }

    // The card outlives its client after a restart: its timers then ask nothing.
    void theClientGoesBeforeTheCard()
    {
        auto rig = std::make_unique<ApiRig>();
        Box root;
        Element::MarkRoot(&root);
        QWidget *view = Loader::Load(QStringLiteral("Kavrolin/LoginView"));
        Element::Add(&root, view);
        RunRecorder runs;
        // Built from the rig's parts instead of using the rig's own client, so that it can be
        // deleted alone while the HTTP side lives on to count requests.
        auto *api = new ApiClient(&rig->http, &rig->json, &rig->tokens, &rig->clock);
        QVERIFY(WorldCardView::Open(api, &root, runs.Run(), {}));
        QTRY_VERIFY(runs.Idle());
        const int asked = rig->http.Requests.size();
        delete api;
        // Three reload periods: the timers still fire, but the count of requests must not move.
        rig->time.Advance(3 * 60000);
        QCOMPARE(rig->http.Requests.size(), asked);
        QCOMPARE(runs.Escaped(), QStringList());
        Element::Clear(&root);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestWorldCard)
#include "tst_world_card.moc"
