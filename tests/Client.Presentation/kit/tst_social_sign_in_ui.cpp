/*
 * Runs provider sign-in against a loopback server: an attempt is begun, its verifier is stored in
 * the preferences, and a deep link brings back a code that a finish request trades for an outcome.
 * Tests script the server's replies through Social, open the flow, begin an attempt and deliver
 * the link. The outcome then lands either with the handler given to that attempt or with the
 * shared SignInHandler. The flow's state is static, so the rig resets it at both ends, and links
 * are heard only between Open and Close. Later tests drive the widgets on top of the flow: the
 * confirm row beside a password field and the box of ways in.
 */
#include "ApiRig.h"
#include "FakePlatform.h"
#include "RunRecorder.h"
#include "ScreenRig.h"
#include "kit/FailureText.h"
#include "kit/SocialSignIn.h"
#include "platform/DeepLinks.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {

using Outcome = SocialSignIn::Outcome;

// A coroutine that ends at once, so a handler with nothing to await can still return the task its
// type asks for.
QCoro::Task<void> Done()
{
    // This statement is what makes the function a coroutine; without it there would be no task to
    // return.
    co_return;
}

// Handler outcomes, in arrival order.
struct Outcomes {
    // The lists' sizes matter as much as their contents: the tests check that the right handler
    // was called once and the other one not at all.
    QList<Outcome> got;
    // The handler keeps a pointer to this object, so the object must stay where it is for as long
    // as the flow may still call the handler.
    SocialSignIn::Handler Handler()
    {
        return [this](Outcome outcome) {
            got.append(std::move(outcome));
            return Done();
        };
    }
};

// Both start routes give this reply, so a test can begin either kind of attempt without scripting
// the start. Its url is the address the platform is expected to open.
const QByteArray StartReply = R"({"url":"https://accounts.example/sign-in?state=s1"})";

// The provider road over loopback: a fake server with the social routes, a fake platform.
struct Social : LoopbackRig {
    // Records in Opened the addresses handed to the browser, so a test can tell whether an attempt
    // got that far.
    FakePlatformFacts facts;
    // Holds the pending attempt under PendingKey. It can be filled before Open to play a run that
    // was restarted, or told to fail its reads and writes.
    FakePreferences prefs;
    // Gets the flow's background work. Idle is what the tests wait for before they look at
    // results.
    RunRecorder runner;
    // Outcomes that reach the shared SignInHandler, which serves links that find no waiting
    // attempt of this run.
    Outcomes signIns;

    // Reset comes before anything is set up, because the flow's static state would otherwise carry
    // over from the test before. The launch address is set explicitly so that Open does not take
    // one from the command line.
    Social()
    {
        SocialSignIn::Reset();
        DeepLinks::Instance().SetLaunchAddress(QString());
        Route("POST", "auth/social/start", 200, StartReply);
        Route("POST", "me/identities/start", 200, StartReply);
        SocialSignIn::SignInHandler = signIns.Handler();
    }
    // Waits for running work first, since that work may still use the members about to be
    // destroyed. Only then is the static state reset and the launch address given back to the
    // command line. The last call carries out pending deleteLater requests now, so no widget of
    // this test lives on into the next.
    ~Social()
    {
        QTRY_VERIFY_WITH_TIMEOUT(runner.Idle(), 5000);
        SocialSignIn::Reset();
        DeepLinks::Instance().SetLaunchAddress(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Takes the path without its common prefix. Setting the same method and path again replaces
    // the earlier reply, which the tests use to change the server's answer halfway through.
    void Route(const QString &method, const QString &path, int status, const QByteArray &body)
    {
        server.On(method, QStringLiteral("/api/v1/") + path, status, body);
    }
    // Must be called before a link is delivered. It is left to the tests and not done in the
    // constructor, because some of them need a stored attempt or a launch address in place
    // beforehand.
    void Open() { SocialSignIn::Open(&api, runner.Run(), {}); }
    // Runs the start to its end and returns its failure wording; an empty string means that the
    // browser was opened and the attempt is waiting.
    QString Begin(const QString &provider, const QString &purpose, SocialSignIn::Handler then)
    {
        return RunReal(SocialSignIn::BeginAsync(provider, purpose, std::move(then)));
    }
    // Returns once the work set off by the link has settled, so callers can check outcomes,
    // requests and widgets directly afterwards.
    void Link(const QString &url)
    {
        DeepLinks::Instance().Deliver(url);
        QTRY_VERIFY_WITH_TIMEOUT(runner.Idle(), 5000);
    }
    // Counts the exact path: a DELETE of me/identities/google or a POST to me/identities/start
    // adds nothing to the count for me/identities.
    int Requests(const QString &path) const { return Received(path); }
    // The stored form is the verifier, a bar and a flag: 0 for a plain sign-in, 1 for an attempt
    // made by a signed-in player. Gives an empty string when nothing is stored.
    QString Pending() const { return prefs.Values.value(SocialSignIn::PendingKey).toString(); }
    // Asks for the key itself, so a stored but empty value would still count as pending.
    bool HasPending() const { return prefs.Values.contains(SocialSignIn::PendingKey); }
};

// Takes a plain widget because that is what the Element lookups return; a widget that is no button
// becomes null in the cast.
QString Caption(QWidget *w)
{
    return Button::CaptionOf(qobject_cast<QAbstractButton *>(w));
}

QString Text(QWidget *scope, const QString &name)
{
    return Probe::Text(scope, name);
}

// Searches the whole tree below the scope, not just its direct children, so it can also show that
// a notice is absent.
QStringList Texts(QWidget *scope)
{
    QStringList out;
    for (QLabel *label : scope->findChildren<QLabel *>())
        out << label->text();
    return out;
}

} // namespace

// Tests that need the flow build their own Social, so server, preferences and recorded outcomes
// start afresh. A slot ending in _data supplies the rows for the slot of the same name, which then
// runs once per row.
class TestSocialSignInUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The purpose picks the road: empty is a plain sign-in through auth/social, while link and
    // confirm go through me/identities. Where finishPath is empty, the flow must settle the link
    // by itself, and the status and reply of that row are never served.
    void arrivedTable_data()
    {
        QTest::addColumn<QString>("purpose"); // "-": no attempt started in this run
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("status"); // of the finish reply
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("finishPath"); // "": no finish request
        QTest::addColumn<QString>("code"); // expected failure code, "" for success
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("toWaiting"); // the attempt's handler, else SignInHandler

        // The code is percent-encoded: c%2B1 must reach the server as c+1. Decoding it a second
        // time, as form data, would turn the plus into a space.
        const QString link = QStringLiteral("kavrolin://auth?code=c%2B1&state=s1");
        // The provider's error ends the attempt without a finish request, and the handler that was
        // waiting still hears of it.
        QTest::newRow("error in the link")
            << ""
            << "kavrolin://auth?error=social_failed" << 200 << QByteArray() << ""
            << "social_failed"
            << "" << true;
        // Nothing was begun, so there is no verifier to send with the code and no waiting handler;
        // the shared one is told that the attempt expired.
        QTest::newRow("no pending verifier") << "-" << link << 200 << QByteArray() << ""
                                             << "social_expired"
                                             << "" << false;
        QTest::newRow("signed in")
            << "" << link << 200
            << QByteArray(R"({"kind":"signed_in","provider":"google","tokens":)"
                          R"({"accessToken":"a","refreshToken":"r","accessExpiresInSeconds":60}})")
            << "auth/social/finish"
            << ""
            << "signed_in" << true;
        QTest::newRow("register")
            << "" << link << 200
            << QByteArray(R"({"kind":"register","provider":"google","ticket":"t","email":"e@x"})")
            << "auth/social/finish"
            << ""
            << "register" << true;
        QTest::newRow("link with password")
            << "" << link << 200
            << QByteArray(R"({"kind":"link_password","provider":"facebook","ticket":"t"})")
            << "auth/social/finish"
            << ""
            << "link_password" << true;
        // The link purpose moves the finish request to the signed-in route, although the deep link
        // looks the same as for a plain sign-in.
        QTest::newRow("linked (signed-in attempt)")
            << "link" << link << 200 << QByteArray(R"({"kind":"linked","provider":"google"})")
            << "me/identities/finish"
            << ""
            << "linked" << true;
        QTest::newRow("confirmed (signed-in attempt)")
            << "confirm" << link << 200
            << QByteArray(R"({"kind":"confirmed","provider":"google","proof":"p"})") << "me/identities/finish"
            << ""
            << "confirmed" << true;
        // The server's own code and status must come through unchanged, and the refused attempt is
        // used up just like a successful one.
        QTest::newRow("finish refused")
            << "" << link << 409 << QByteArray(R"({"code":"identity_taken"})") << "auth/social/finish"
            << "identity_taken"
            << "" << true;
        // The link carries both an error and a code. The error wins, so the code is not sent.
        QTest::newRow("error in the link of a signed-in attempt")
            << "link"
            << "kavrolin://auth?error=social_failed&code=c" << 200 << QByteArray() << ""
            << "social_failed"
            << "" << true;
    }
    // Delivers the same link twice. The first time must give one outcome to the right handler and
    // clear the stored attempt; the second shows that neither the verifier nor the handler can be
    // used again.
    void arrivedTable()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, finishPath);
        QFETCH(QString, code);
        QFETCH(QString, kind);
        QFETCH(bool, toWaiting);

        Social s;
        s.Route("POST", "auth/social/finish", status, reply);
        s.Route("POST", "me/identities/finish", status, reply);
        s.Open();
        Outcomes waiting;
        QString verifier;
        // The verifier has to be read here, since delivering the link removes the stored attempt.
        // In the row without an attempt it stays empty.
        if (purpose != QLatin1String("-")) {
            QCOMPARE(s.Begin(QStringLiteral("google"), purpose, waiting.Handler()), QString());
            verifier = s.Pending().section(u'|', 0, 0);
            QCOMPARE(verifier.size(), 43);
        }
        s.Link(link);

        // Waiting on the sum lets an outcome at the wrong handler end the wait too; the size check
        // below then tells which of the two was called.
        QTRY_COMPARE_WITH_TIMEOUT(waiting.got.size() + s.signIns.got.size(), 1, 5000);
        // value(0) gives a default outcome for an empty list, so a wrong handler shows up as a
        // failed comparison and not as an index out of range.
        const Outcome outcome = toWaiting ? waiting.got.value(0) : s.signIns.got.value(0);
        QCOMPARE((toWaiting ? waiting : s.signIns).got.size(), 1);
        QCOMPARE(outcome.Code(), code);
        if (code.isEmpty()) {
            QVERIFY(outcome.Ok());
            QVERIFY(outcome.Value());
            QCOMPARE(outcome.Value()->Kind, kind);
        } else {
            QCOMPARE(outcome.Failure(), ApiFailure::Refused);
            // A failure settled without a finish request carries 400; one from the server keeps
            // the server's status, such as 409 in the refused row.
            QCOMPARE(outcome.Status(), finishPath.isEmpty() ? 400 : status);
        }
        // Both finish routes are added up, so a request to the wrong one, or to both, fails the
        // count. Reading the body from finishPath then shows that the right one was used.
        const int finishes = s.Requests("auth/social/finish") + s.Requests("me/identities/finish");
        QCOMPARE(finishes, finishPath.isEmpty() ? 0 : 1);
        if (!finishPath.isEmpty()) {
            const QJsonObject body = s.LastBody(finishPath);
            QCOMPARE(body["code"].toString(), QStringLiteral("c+1"));
            QCOMPARE(body["verifier"].toString(), verifier);
            QCOMPARE(body["device"].toString(), QStringLiteral("Test phone"));
        }
        QVERIFY(!s.HasPending());

        // The attempt is over: the same link again finds no verifier.
        const int before = s.signIns.got.size();
        s.Link(link);
        // After a plain sign-in, or with no attempt at all, the repeated link goes to the shared
        // handler. For the signed-in row, before is 0 and one outcome follows, social_expired. For
        // the row without an attempt it goes from 1 to 2. An error link says social_failed again,
        // as it needs no verifier.
        if (purpose.isEmpty() || purpose == QLatin1String("-")) {
            QTRY_COMPARE_WITH_TIMEOUT(s.signIns.got.size(), before + 1, 5000);
            QCOMPARE(s.signIns.got.last().Code(),
                link.contains(QLatin1String("error=")) ? QStringLiteral("social_failed")
                                                       : QStringLiteral("social_expired"));
        } else {
            QCOMPARE(s.signIns.got.size(), before); // after a link or confirm attempt it is dropped
        }
        // The attempt's handler is let go after its one outcome, so the repeated link must not
        // reach it.
        QCOMPARE(waiting.got.size(), toWaiting ? 1 : 0);
    }

    // The first row has a code but a foreign scheme; the others lack both a code and an error,
    // which are the values that make a link an answer to an attempt.
    void linksThatAreNotOursAreIgnored_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("other scheme") << "https://kavrolin.example/auth?code=1";
        QTest::newRow("no values") << "kavrolin://auth?state=1";
        QTest::newRow("no query") << "kavrolin://auth";
        QTest::newRow("empty") << "";
    }
    // An attempt is left waiting on purpose: a foreign link must neither report anything nor use
    // up the stored verifier.
    void linksThatAreNotOursAreIgnored()
    {
        QFETCH(QString, link);
        Social s;
        s.Open();
        Outcomes waiting;
        QCOMPARE(s.Begin(QStringLiteral("google"), QString(), waiting.Handler()), QString());
        s.Link(link);
        QCOMPARE(waiting.got.size(), 0);
        QCOMPARE(s.signIns.got.size(), 0);
        QVERIFY(s.HasPending()); // still waiting for the real return
    }

    // Checks that no work was started at all, not merely that no outcome was reported.
    void aLinkBeforeOpenIsIgnored()
    {
        Social s;
        s.Link(QStringLiteral("kavrolin://auth?code=1"));
        QCOMPARE(s.signIns.got.size(), 0);
        QCOMPARE(s.runner.Started(), 0);
    }

    // Begins a plain sign-in and then a link attempt over it, and finally returns once from the
    // browser, following the stored value through being written, replaced and removed.
    void thePendingPreferenceIsWrittenAndCleared()
    {
        Social s;
        s.Open();
        Outcomes waiting;
        QCOMPARE(s.Begin(QStringLiteral("google"), QString(), waiting.Handler()), QString());
        QVERIFY(s.Pending().endsWith(QLatin1String("|0")));
        // Kept as the base for the later count. Replacing the attempt and clearing it must each
        // save again, so a base of 1 has to end at 3 or more.
        const int saves = s.prefs.Saves;
        QVERIFY(saves >= 1);
        QCOMPARE(s.facts.Opened.size(), 1);
        QCOMPARE(s.facts.Opened[0].toString(), QStringLiteral("https://accounts.example/sign-in?state=s1"));
        const QJsonObject start = s.LastBody("auth/social/start");
        QCOMPARE(start["provider"].toString(), QStringLiteral("google"));
        // The start request carries only the challenge derived from the verifier; the verifier
        // itself is sent with the finish request, where the server can match the two.
        QCOMPARE(start["challenge"].toString(), ApiClient::Challenge(s.Pending().section(u'|', 0, 0)));

        // A newer attempt replaces the older one, with its purpose.
        const QString older = s.Pending();
        // A purpose sends the start to the signed-in route and stores the flag 1 in place of 0.
        QCOMPARE(s.Begin(QStringLiteral("facebook"), QStringLiteral("link"), waiting.Handler()), QString());
        QVERIFY(s.Pending().endsWith(QLatin1String("|1")));
        QVERIFY(s.Pending() != older);
        const QString newer = s.Pending().section(u'|', 0, 0);
        QCOMPARE(s.Requests("me/identities/start"), 1);
        QCOMPARE(s.LastBody("me/identities/start")["purpose"].toString(), QStringLiteral("link"));

        s.Route("POST", "me/identities/finish", 200, R"({"kind":"linked","provider":"facebook"})");
        s.Link(QStringLiteral("kavrolin://auth?code=x"));
        QVERIFY(!s.HasPending());
        QVERIFY(s.prefs.Saves > saves + 1);
        // The finish must use the newer verifier, since the older one belongs to a start that has
        // been replaced.
        QCOMPARE(s.LastBody("me/identities/finish")["verifier"].toString(), newer);
        QCOMPARE(s.Requests("auth/social/finish"), 0);
        // Both attempts were given this handler, yet it hears once: the replaced attempt ends
        // without an outcome.
        QCOMPARE(waiting.got.size(), 1);
    }

    // A refused start must leave no trace: no stored verifier and no opened browser. A link that
    // arrives anyway is therefore treated as one without an attempt.
    void aFailedStartStoresNothing()
    {
        Social s;
        s.Open();
        s.Route("POST", "auth/social/start", 503, R"({"code":"provider_not_configured"})");
        Outcomes waiting;
        QCOMPARE(s.Begin(QStringLiteral("google"), QString(), waiting.Handler()),
            QStringLiteral("هذه الطريقة غير متاحة بعد."));
        QVERIFY(!s.HasPending());
        QCOMPARE(s.facts.Opened.size(), 0);
        s.Link(QStringLiteral("kavrolin://auth?code=1"));
        QCOMPARE(waiting.got.size(), 0); // not the waiting handler: nothing was started
        QTRY_COMPARE_WITH_TIMEOUT(s.signIns.got.size(), 1, 5000);
        QCOMPARE(s.signIns.got[0].Code(), QStringLiteral("social_expired"));
    }

    // Reads fail as well as writes, so the verifier sent at the end can only have come from
    // memory. The start must still succeed and open the browser.
    void aFailingPreferenceStoreLeavesTheAttemptInMemory()
    {
        Social s;
        s.Open();
        s.prefs.FailWrites = true;
        s.prefs.FailReads = true;
        s.Route("POST", "auth/social/finish", 200, R"({"kind":"register","provider":"google","ticket":"t"})");
        Outcomes waiting;
        QCOMPARE(s.Begin(QStringLiteral("google"), QString(), waiting.Handler()), QString());
        QCOMPARE(s.facts.Opened.size(), 1);
        s.Link(QStringLiteral("kavrolin://auth?code=1"));
        QTRY_COMPARE_WITH_TIMEOUT(waiting.got.size(), 1, 5000);
        QVERIFY(waiting.got[0].Ok());
        QVERIFY(!s.LastBody("auth/social/finish")["verifier"].toString().isEmpty());
    }

    // Plays an app that was closed while the player was in the browser: all that is left is the
    // stored attempt and the address that launched the app.
    void aFreshRunFinishesTheStoredSignIn()
    {
        Social s;
        s.prefs.Values.insert(SocialSignIn::PendingKey, QStringLiteral("stored-verifier|0"));
        s.Route("POST", "auth/social/finish", 200, R"({"kind":"register","provider":"google","ticket":"t"})");
        // The route, the stored attempt and the launch address must all be in place before Open,
        // which acts on them straight away.
        DeepLinks::Instance().SetLaunchAddress(QStringLiteral("kavrolin://auth?code=abc"));
        s.Open(); // the launch address is handled at once
        QTRY_COMPARE_WITH_TIMEOUT(s.signIns.got.size(), 1, 5000);
        QCOMPARE(s.signIns.got[0].Value()->Kind, QStringLiteral("register"));
        QCOMPARE(s.LastBody("auth/social/finish")["verifier"].toString(), QStringLiteral("stored-verifier"));
        QCOMPARE(s.LastBody("auth/social/finish")["code"].toString(), QStringLiteral("abc"));
        QVERIFY(!s.HasPending());
    }

    // The flag 1 marks an attempt of a signed-in player, whose handler was lost with the earlier
    // run. It is removed without a request and without an outcome.
    void aFreshRunDropsAStoredLinkAttempt()
    {
        Social s;
        s.prefs.Values.insert(SocialSignIn::PendingKey, QStringLiteral("stored-verifier|1"));
        s.Route("POST", "me/identities/finish", 200, R"({"kind":"linked","provider":"google"})");
        DeepLinks::Instance().SetLaunchAddress(QStringLiteral("kavrolin://auth?code=abc"));
        s.Open();
        // No outcome is expected, so the test waits for the work to end; checking at once could
        // pass before anything had happened.
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QCOMPARE(s.signIns.got.size(), 0);
        QCOMPARE(s.Requests("me/identities/finish") + s.Requests("auth/social/finish"), 0);
        QVERIFY(!s.HasPending());
    }

    // A stored value must have two parts. One with three is handled like a missing attempt and
    // removed, so it cannot get in the way of the next one.
    void aMalformedStoredAttemptReadsAsLost()
    {
        Social s;
        s.prefs.Values.insert(SocialSignIn::PendingKey, QStringLiteral("a|b|c"));
        DeepLinks::Instance().SetLaunchAddress(QStringLiteral("kavrolin://auth?code=abc"));
        s.Open();
        QTRY_COMPARE_WITH_TIMEOUT(s.signIns.got.size(), 1, 5000);
        QCOMPARE(s.signIns.got[0].Code(), QStringLiteral("social_expired"));
        QCOMPARE(FailureText::Provider(s.signIns.got[0].Failure(), s.signIns.got[0].Code()),
            QStringLiteral("انتهت مهلة الدخول. حاول مرّة أخرى."));
        QVERIFY(!s.HasPending());
    }

    // Close drops the listener that Open set, so the link reaches nobody, not even the shared
    // handler with its expired outcome.
    void closeStopsListening()
    {
        Social s;
        s.Open();
        SocialSignIn::Close();
        s.Link(QStringLiteral("kavrolin://auth?code=1"));
        QCOMPARE(s.signIns.got.size(), 0);
    }

    // The known codes are worded by the code alone, which is why two rows pair one with Server or
    // Offline instead of Refused. The last two rows have other codes and must fall back to the
    // general wording.
    void describeAndNames_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const int refused = int(ApiFailure::Refused);
        QTest::newRow("identity_taken") << refused << "identity_taken"
                                        << "هذا الحساب مربوط بلاعب آخر.";
        QTest::newRow("provider_linked") << int(ApiFailure::Server) << "provider_linked"
                                         << "لحسابك حساب آخر من المزوّد نفسه، فافكّه أوّلًا.";
        QTest::newRow("ticket_gone") << refused << "ticket_gone"
                                     << "انتهت مهلة التسجيل. ابدأ الدخول من جديد.";
        QTest::newRow("provider_not_configured") << refused << "provider_not_configured"
                                                 << "هذه الطريقة غير متاحة بعد.";
        QTest::newRow("social_failed") << int(ApiFailure::Offline) << "social_failed"
                                       << "لم يكتمل الدخول عند المزوّد، أو أُلغي.";
        QTest::newRow("identity_not_linked") << refused << "identity_not_linked"
                                             << "هذا ليس الحساب المربوط بلاعبك.";
        QTest::newRow("social_expired") << refused << "social_expired"
                                        << "انتهت مهلة الدخول. حاول مرّة أخرى.";
        QTest::newRow("last_sign_in_method") << refused << "last_sign_in_method"
                                             << "لا تفكّ آخر طريقة دخول: عيّن كلمة مرور أوّلًا.";
        QTest::newRow("other code, offline") << int(ApiFailure::Offline) << "whatever"
                                             << FailureText::Describe(ApiFailure::Offline, "whatever");
        QTest::newRow("other code, refused")
            << refused << "name_taken" << FailureText::Describe(ApiFailure::Refused, "name_taken");
    }
    // Provider names are matched exactly, case included; an unknown one such as Google with a
    // capital is given back as it came.
    void describeAndNames()
    {
        QFETCH(int, failure);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(FailureText::Provider(ApiFailure(failure), code), text);
        QCOMPARE(SocialSignIn::ProviderName("google"), QStringLiteral("قوقل"));
        QCOMPARE(SocialSignIn::ProviderName("facebook"), QStringLiteral("فيسبوك"));
        QCOMPARE(SocialSignIn::ProviderName("Google"), QStringLiteral("Google"));
        QCOMPARE(SocialSignIn::ProviderName("apple"), QStringLiteral("apple"));
    }

    // Goes through the cases in which no confirm row may stay: the flow not open, not on a phone,
    // no linked identity, and identities that could not be read.
    void confirmBesideNeedsAPhoneAndALinkedIdentity()
    {
        Social s;
        RootWindow root;
        auto *form = Box::Column();
        Element::Add(&root, form);
        auto *password = new TextField(QStringLiteral("password"), QStringLiteral("كلمة المرور"), QString());
        Element::Add(form, password);

        // Before Open, and off the phone, nothing is added.
        SocialSignIn::ForceSupported(true);
        SocialSignIn::ConfirmBeside(form, password);
        QVERIFY(!Element::Q(form, "password-social"));
        s.Open();
        SocialSignIn::ForceSupported(false);
        SocialSignIn::ConfirmBeside(form, password);
        QVERIFY(!Element::Q(form, "password-social"));

        // No linked identity: the row comes and goes.
        SocialSignIn::ForceSupported(true);
        s.Route("GET", "me/identities", 200, R"({"hasPassword":true,"linked":[]})");
        SocialSignIn::ConfirmBeside(form, password);
        // The row is there before the identities have been read and is taken away once the reply
        // shows nothing to confirm with, so it has to be looked up before waiting.
        QWidget *row = Element::Q(form, "password-social");
        QVERIFY(row);
        QVERIFY(Classes::Has(row, "social-confirm"));
        // The pointer turns null if the row is deleted. The check after the wait also accepts a
        // row that is already out of the tree but not yet deleted.
        QPointer<QWidget> guard(row);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QVERIFY(!guard || !Element::Attached(guard));

        // A failed read removes it too, and the next call reads again.
        s.Route("GET", "me/identities", 500, {});
        // Drops the empty list cached by the first read; otherwise the second call would be
        // answered from it and never meet the failing reply.
        SocialSignIn::Forgotten();
        SocialSignIn::ConfirmBeside(form, password);
        QPointer<QWidget> second(Element::Q(form, "password-social"));
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QVERIFY(!second || !Element::Attached(second));
        Element::Clear(&root);
    }

    // Follows one row through a confirmation that succeeds, one that the server refuses and a
    // start that fails, watching the button and the password field each time.
    void confirmPutsAProofInPlaceOfThePassword()
    {
        Social s;
        s.Open();
        SocialSignIn::ForceSupported(true);
        s.Route("GET", "me/identities", 200,
            R"({"hasPassword":true,"available":{"google":true,"facebook":true},)"
            R"("linked":[{"provider":"facebook"},{"provider":"google","email":"g@x"}]})");
        RootWindow root;
        auto *form = Box::Column();
        Element::Add(&root, form);
        auto *above = new Label(QStringLiteral("above"));
        auto *password
            = new TextField(QStringLiteral("old-password"), QStringLiteral("كلمة المرور"), QString());
        // Kept shorter than the proof below, so the test shows that the row raises the limit
        // before it puts the proof in.
        password->SetMaxLength(16);
        auto *below = new Label(QStringLiteral("below"));
        Element::Add(form, above);
        Element::Add(form, password);
        Element::Add(form, below);

        SocialSignIn::ConfirmBeside(form, password);
        QWidget *row = Element::Q(form, "old-password-social");
        QVERIFY(row);
        QCOMPARE(Element::IndexOf(row), Element::IndexOf(password) + 1);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        // The buttons follow the order of the linked list in the reply: facebook first, then
        // google.
        const QList<QWidget *> buttons = Element::QAllClass(row, "link");
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(Caption(buttons[0]), QStringLiteral("أو أكِّد بفيسبوك"));
        QCOMPARE(Caption(buttons[1]), QStringLiteral("أو أكِّد بقوقل"));

        // A second row on another screen serves the cached identities.
        SocialSignIn::ConfirmBeside(form, password);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        // Still one read after two rows. The buttons used from here on are those of the first row.
        QCOMPARE(s.Requests("me/identities"), 1);

        auto *google = qobject_cast<QAbstractButton *>(buttons[1]);
        google->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QVERIFY(!google->isEnabled()); // while the player is in the browser
        QCOMPARE(s.LastBody("me/identities/start")["purpose"].toString(), QStringLiteral("confirm"));
        QCOMPARE(s.LastBody("me/identities/start")["provider"].toString(), QStringLiteral("google"));
        QCOMPARE(s.facts.Opened.size(), 1);

        // 40 letters and the 6 characters of -proof make 46, well over the field's limit of 16, so
        // a limit left as it was could not hold the proof.
        const QString proof = QString(40, u'p') + QStringLiteral("-proof");
        s.Route("POST", "me/identities/finish", 200,
            QByteArray(R"({"kind":"confirmed","provider":"google","proof":")") + proof.toUtf8() + "\"}");
        s.Link(QStringLiteral("kavrolin://auth?code=ok"));
        QVERIFY(google->isEnabled());
        QCOMPARE(password->Value(), proof);
        QVERIFY(password->MaxLength() >= proof.size());
        QCOMPARE(Caption(google), QStringLiteral("أُكِّد بقوقل ✓"));
        // The outcome of a confirmation belongs to the row that asked for it and must not show up
        // as a sign-in.
        QCOMPARE(s.signIns.got.size(), 0);

        // A refused confirmation words the failure on the button and leaves the field alone.
        auto *facebook = qobject_cast<QAbstractButton *>(buttons[0]);
        facebook->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        s.Route("POST", "me/identities/finish", 403, R"({"code":"identity_not_linked"})");
        s.Link(QStringLiteral("kavrolin://auth?code=no"));
        QVERIFY(facebook->isEnabled());
        QCOMPARE(Caption(facebook), QStringLiteral("هذا ليس الحساب المربوط بلاعبك."));
        // The field still holds the proof from the earlier google confirmation; the refused one
        // must not clear or replace it.
        QCOMPARE(password->Value(), proof);

        // A start that fails puts its wording on the button, enabled again.
        s.Route("POST", "me/identities/start", 500, {});
        facebook->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QVERIFY(facebook->isEnabled());
        QCOMPARE(Caption(facebook), FailureText::Describe(ApiFailure::Server, QString()));
        Element::Clear(&root);
    }

    // The field sits in an inner column, so the row cannot be placed right after it among the
    // form's own children and goes to the form's end.
    void aRowForAFieldElsewhereGoesAtTheEnd()
    {
        Social s;
        s.Open();
        SocialSignIn::ForceSupported(true);
        s.Route("GET", "me/identities", 500, {});
        RootWindow root;
        auto *form = Box::Column();
        auto *inner = Box::Column();
        Element::Add(&root, form);
        Element::Add(form, inner);
        Element::Add(form, new Label(QStringLiteral("last")));
        auto *password = new TextField(QStringLiteral("pw"), QString(), QString());
        Element::Add(inner, password);
        SocialSignIn::ConfirmBeside(form, password);
        QWidget *row = Element::Q(form, "pw-social");
        QVERIFY(row);
        QCOMPARE(Element::ParentOf(row), form);
        // The inner column is 0 and the last label is 1, which leaves 2 for the row. This is
        // checked before waiting, because the failing read then removes the row.
        QCOMPARE(Element::IndexOf(row), 2);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        Element::Clear(&root);
    }

    // Starts off the phone, where an identity can be unlinked but not linked, then builds a second
    // box as on a phone and links through the browser.
    void waysInLinksAndUnlinks()
    {
        Social s;
        s.Open();
        QStringList said;
        auto say = [&said](const QString &text) { said << text; };
        s.Route("GET", "me/identities", 200,
            R"({"hasPassword":false,"available":{"google":true,"facebook":false},)"
            R"("linked":[{"provider":"google","email":"sahar@mail.example","linkedAt":5}]})");
        RootWindow root;
        QWidget *box = SocialSignIn::WaysIn(say);
        QCOMPARE(box->objectName(), QStringLiteral("ways-in"));
        Element::Add(&root, box);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);

        QCOMPARE(Text(box, "ways-in-password"),
            QStringLiteral("كلمة المرور: غير معيّنة — تدخل بقوقل أو فيسبوك فقط"));
        QCOMPARE(Text(box, "ways-in-google-state"), QStringLiteral("قوقل: مربوط (sahar@mail.example)"));
        QCOMPARE(Caption(Element::Q(box, "ways-in-google-button")), QStringLiteral("فكّ"));
        QVERIFY(Element::Q(box, "ways-in-google-button")->isEnabled());
        QVERIFY(!Element::Q(box, "ways-in-facebook")); // neither linked nor available
        QVERIFY(Texts(box).contains(QStringLiteral("الربط بقوقل وفيسبوك من نسخة الهاتف.")));
        // The label shows an e-mail address from the server. Left to itself, a QLabel guesses the
        // format and could render markup in such text.
        QCOMPARE(Element::Q<QLabel>(box, "ways-in-google-state")->textFormat(), Qt::PlainText);

        // Unlinking: the reply's tokens, the message, a fresh read.
        s.Route("DELETE", "me/identities/google", 200,
            R"({"accessToken":"a2","refreshToken":"r2","accessExpiresInSeconds":60})");
        // Set before the click, because the box reads the identities again as soon as the
        // unlinking is done.
        s.Route("GET", "me/identities", 200,
            R"({"hasPassword":true,"available":{"google":true,"facebook":true},"linked":[]})");
        qobject_cast<QAbstractButton *>(Element::Q(box, "ways-in-google-button"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QCOMPARE(said, QStringList { QStringLiteral("فُكّ قوقل. خرجت الأجهزة الأخرى من حسابك.") });
        // One read to fill the box and one after unlinking; the DELETE has a path of its own and
        // is not counted.
        QCOMPARE(s.Requests("me/identities"), 2);
        // The unlink reply brings new tokens, and the client must have taken them over for the
        // player to stay signed in here.
        QVERIFY(s.api.HasAccessToken());
        QCOMPARE(Text(box, "ways-in-password"), QStringLiteral("كلمة المرور: معيّنة"));
        QCOMPARE(Text(box, "ways-in-google-state"), QStringLiteral("قوقل: غير مربوط"));
        QCOMPARE(Text(box, "ways-in-facebook-state"), QStringLiteral("فيسبوك: غير مربوط"));
        QCOMPARE(Caption(Element::Q(box, "ways-in-facebook-button")), QStringLiteral("ربط"));
        QVERIFY(!Element::Q(box, "ways-in-facebook-button")->isEnabled()); // linking needs the phone

        // Linking, on the phone: the browser, then the deep link, then the message and a fresh read.
        SocialSignIn::ForceSupported(true);
        // Drops the identities read so far, so the phone box starts without a cached list.
        SocialSignIn::Forgotten();
        QWidget *phoneBox = SocialSignIn::WaysIn(say);
        Element::Add(&root, phoneBox);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QVERIFY(!Texts(phoneBox).contains(QStringLiteral("الربط بقوقل وفيسبوك من نسخة الهاتف.")));
        auto *link = qobject_cast<QAbstractButton *>(Element::Q(phoneBox, "ways-in-facebook-button"));
        QVERIFY(link->isEnabled());
        link->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QCOMPARE(s.LastBody("me/identities/start")["purpose"].toString(), QStringLiteral("link"));
        QCOMPARE(s.LastBody("me/identities/start")["provider"].toString(), QStringLiteral("facebook"));
        s.Route("POST", "me/identities/finish", 200, R"({"kind":"linked","provider":"facebook"})");
        s.Route("GET", "me/identities", 200,
            R"({"hasPassword":true,"available":{"google":true,"facebook":true},"linked":[{"provider":"facebook"}]})");
        // Taken just before the link is delivered, so the check below sees only the read caused by
        // the finished linking. One is enough, even with the first box still in the window.
        const int reads = s.Requests("me/identities");
        s.Link(QStringLiteral("kavrolin://auth?code=f"));
        QCOMPARE(said.last(), QStringLiteral("رُبط فيسبوك بحسابك."));
        QCOMPARE(s.Requests("me/identities"), reads + 1);
        QCOMPARE(Text(phoneBox, "ways-in-facebook-state"), QStringLiteral("فيسبوك: مربوط"));
        QCOMPARE(Caption(Element::Q(phoneBox, "ways-in-facebook-button")), QStringLiteral("فكّ"));
        Element::Clear(&root);
    }

    // Three boxes in turn meet a failed read, a refused unlink and a refused start. Each failure
    // must be put into words, and the buttons must stay usable.
    void waysInWordsFailures()
    {
        Social s;
        s.Open();
        SocialSignIn::ForceSupported(true);
        QStringList said;
        auto say = [&said](const QString &text) { said << text; };
        RootWindow root;

        s.Route("GET", "me/identities", 500, {});
        QWidget *unread = SocialSignIn::WaysIn(say);
        Element::Add(&root, unread);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        // Compares the complete list of labels, so the box must show this message and no
        // half-filled rows beside it.
        QCOMPARE(Texts(unread), QStringList { QStringLiteral("تعذّرت قراءة طرق الدخول.") });

        s.Route("GET", "me/identities", 200,
            R"({"hasPassword":false,"available":{"google":true},"linked":[{"provider":"google"}]})");
        // This box is expected to read again after the failure, with no call to Forgotten in
        // between.
        QWidget *box = SocialSignIn::WaysIn(say);
        Element::Add(&root, box);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QCOMPARE(Text(box, "ways-in-google-state"), QStringLiteral("قوقل: مربوط"));
        s.Route("DELETE", "me/identities/google", 409, R"({"code":"last_sign_in_method"})");
        qobject_cast<QAbstractButton *>(Element::Q(box, "ways-in-google-button"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QCOMPARE(said, QStringList { QStringLiteral("لا تفكّ آخر طريقة دخول: عيّن كلمة مرور أوّلًا.") });
        QVERIFY(Element::Q(box, "ways-in-google-button")->isEnabled()); // the box was filled again

        // A start that fails is said, and the link button comes back.
        s.Route(
            "GET", "me/identities", 200, R"({"hasPassword":true,"available":{"google":true},"linked":[]})");
        s.Route("POST", "me/identities/start", 400, R"({"code":"provider_not_configured"})");
        // Must show the new reply, in which google is no longer linked, so that its button starts
        // a link instead of an unlink.
        QWidget *fresh = SocialSignIn::WaysIn(say);
        Element::Add(&root, fresh);
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        auto *link = qobject_cast<QAbstractButton *>(Element::Q(fresh, "ways-in-google-button"));
        link->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.runner.Idle(), 5000);
        QCOMPARE(said.last(), QStringLiteral("هذه الطريقة غير متاحة بعد."));
        QVERIFY(link->isEnabled());
        Element::Clear(&root);
    }

    // Counts the reads to tell when the cached identities are used. The argument true forces a
    // read; false accepts the cached list if there is one.
    void identitiesCacheIsDroppedByLinkingOutcomes()
    {
        Social s;
        s.Open();
        s.Route("GET", "me/identities", 200, R"({"hasPassword":true,"linked":[]})");
        QVERIFY(RunReal(SocialSignIn::IdentitiesAsync(false)));
        QVERIFY(RunReal(SocialSignIn::IdentitiesAsync(false)));
        QCOMPARE(s.Requests("me/identities"), 1);
        QVERIFY(RunReal(SocialSignIn::IdentitiesAsync(true)));
        QCOMPARE(s.Requests("me/identities"), 2);

        // A sign-in outcome with tokens drops the cache.
        s.Route("POST", "auth/social/finish", 200,
            R"({"kind":"signed_in","provider":"google","tokens":{"accessToken":"a","refreshToken":"r"}})");
        Outcomes waiting;
        s.Begin(QStringLiteral("google"), QString(), waiting.Handler());
        s.Link(QStringLiteral("kavrolin://auth?code=1"));
        // The cache held a list after the forced read, so this third request can only come from
        // the sign-in having dropped it.
        QVERIFY(RunReal(SocialSignIn::IdentitiesAsync(false)));
        QCOMPARE(s.Requests("me/identities"), 3);

        // A failed read empties it; Forgotten drops it.
        s.Route("GET", "me/identities", 500, {});
        QVERIFY(!RunReal(SocialSignIn::IdentitiesAsync(true)));
        s.Route("GET", "me/identities", 200, R"({"hasPassword":true,"linked":[]})");
        QVERIFY(RunReal(SocialSignIn::IdentitiesAsync(false)));
        // The failed read was the fourth. It must not leave the old list behind, so the unforced
        // call after it makes the fifth.
        QCOMPARE(s.Requests("me/identities"), 5);
        SocialSignIn::Forgotten();
        QVERIFY(RunReal(SocialSignIn::IdentitiesAsync(false)));
        QCOMPARE(s.Requests("me/identities"), 6);
    }

    // Reset comes first to undo a value forced by an earlier test, and again at the end so that
    // the one forced here does not stay.
    void supportedOnlyOnPhones()
    {
        SocialSignIn::Reset();
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
        QVERIFY(SocialSignIn::Supported());
#else
        QVERIFY(!SocialSignIn::Supported());
#endif
        SocialSignIn::ForceSupported(true);
        QVERIFY(SocialSignIn::Supported());
        SocialSignIn::Reset();
    }

    // An address set explicitly comes before the command line; with none set, the arguments are
    // searched for one.
    void launchAddressFromTheCommandLine()
    {
        // Constructing the fake is enough to put it in place: DeepLinks reads its Args without
        // being handed the object.
        FakePlatformFacts facts;
        DeepLinks::Instance().SetLaunchAddress(std::nullopt);
        // The flag is passed over, and the scheme is recognised in capitals too, while the address
        // is returned as it was written.
        facts.Args = { QStringLiteral("kavrolin-app"), QStringLiteral("--flag"),
            QStringLiteral("KAVROLIN://auth?code=1") };
        QCOMPARE(DeepLinks::Instance().LaunchAddress(), QStringLiteral("KAVROLIN://auth?code=1"));
        facts.Args = { QStringLiteral("kavrolin://auth?code=1") }; // the program itself is no address
        QCOMPARE(DeepLinks::Instance().LaunchAddress(), QString());
        // The arguments still hold an address at this point, so the result shows that the explicit
        // one wins.
        DeepLinks::Instance().SetLaunchAddress(QStringLiteral("kavrolin://auth?code=2"));
        QCOMPARE(DeepLinks::Instance().LaunchAddress(), QStringLiteral("kavrolin://auth?code=2"));
        // Undoes the explicit address, which would otherwise outlive this test in the shared
        // instance.
        DeepLinks::Instance().SetLaunchAddress(std::nullopt);
    }
};

// Supplies the main function and the application object that widgets and event loops need. The moc
// file is included after it because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestSocialSignInUi)
#include "tst_social_sign_in_ui.moc"
