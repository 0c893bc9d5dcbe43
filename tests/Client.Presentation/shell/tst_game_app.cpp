/*
 * Drives the whole game client through its own widgets against a fake server, and checks which
 * requests arrive, which dialog shows and whether the village is entered. Start sends the first
 * requests, so replies, stored tokens and platform facts that matter at start-up have to be set on
 * the rig before it. QTRY macros poll the real event loop for things that must happen, while a
 * fixed qWait comes before a check that something did not. The client's own timeouts run on a
 * virtual clock, which moves when a test calls rig.time.Advance.
 */
#include "ApiClient.h"
#include "ClientRig.h"
#include "FakeGameServer.h"
#include "FakePlatform.h"
#include "LiveChannel.h"
#include "SampleWorld.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "TestAsync.h"
#include "kit/Dialogs.h"
#include "kit/FailureText.h"
#include "kit/SocialSignIn.h"
#include "platform/GameAudio.h"
#include "shell/GameApp.h"
#include "shell/PrefsTokenStore.h"
#include "ui/Assets.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Rig = ClientRig;

} // namespace

class TestGameApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no token kept, start-up is exactly two reads in this order. Comparing the whole list
    // fails on a swapped order or a third request, such as a refresh.
    void startWithoutStoredSession()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        QTest::qWait(50); // no other request follows
        QCOMPARE(rig.Paths(), (QStringList { "GET /api/v1/world", "GET /api/v1/info" }));
        QVERIFY(rig.Field("name"));
        QVERIFY(rig.Field("password"));
        QVERIFY(rig.Button("submit")->isEnabled());
        auto *edition = Element::Q<QLabel>(rig.root.get(), QStringLiteral("edition"));
        QVERIFY(edition);
        QCOMPARE(edition->text(), QStringLiteral("Kavrolin  ·  الإصدار 1.3.9"));
        QVERIFY(!rig.game->InGame());
    }

    void startWithStoredSessionResumes()
    {
        Rig rig;
        rig.StoreSession();
        rig.Start();
        QTRY_VERIFY(rig.InVillage());
        // One ticket request goes with one entry into the game; a second here would mean it had
        // been entered twice.
        QTRY_VERIFY(rig.server.To("/api/v1/live/ticket").size() == 1);
        const QStringList paths = rig.Paths();
        // Only the first three requests are compared, because entering the village sends more and
        // their order is not fixed here.
        QCOMPARE(paths.mid(0, 3),
            (QStringList { "GET /api/v1/world", "GET /api/v1/info", "POST /api/v1/auth/refresh" }));
        QVERIFY(rig.game->InGame());
        // The rotated refresh token is what is kept now.
        QVERIFY(rig.Stored() && *rig.Stored() != QLatin1String("kept"));
    }

    // A name of three blanks counts as empty, and so does the empty password. Both are caught
    // before anything is sent, and each field gets its own message from the same click.
    void signInChecksItsFields()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        rig.Type("name", QStringLiteral("   "));
        rig.Type("password", QString());
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        QTest::qWait(50); // no sign-in goes out
        QVERIFY(rig.server.To("/api/v1/auth/login").isEmpty());
        auto *nameError = Element::Q<QLabel>(rig.root.get(), QStringLiteral("name-error"));
        auto *passwordError = Element::Q<QLabel>(rig.root.get(), QStringLiteral("password-error"));
        QVERIFY(nameError && passwordError);
        QCOMPARE(nameError->text(), QStringLiteral("اكتب اسم اللاعب."));
        QCOMPARE(passwordError->text(), QStringLiteral("اكتب كلمة المرور."));
    }

    // The name is trimmed before it is sent, "  demo " becoming "demo", while the password goes
    // out exactly as typed. After the refusal the password field is emptied and the button can be
    // pressed again.
    void badCredentials()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        rig.Type("name", QStringLiteral("  demo "));
        rig.Type("password", QStringLiteral("wrong one"));
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        QTRY_COMPARE(rig.server.To("/api/v1/auth/login").size(), 1);
        // The size was checked just above, so index 0 exists here.
        const auto sent = QJsonDocument::fromJson(rig.server.To("/api/v1/auth/login")[0].Body).object();
        QCOMPARE(sent["name"].toString(), QStringLiteral("demo"));
        QCOMPARE(sent["password"].toString(), QStringLiteral("wrong one"));
        QCOMPARE(sent["device"].toString(), QStringLiteral("Test phone"));
        QTRY_VERIFY(Element::Q<QLabel>(rig.root.get(), QStringLiteral("password-error")));
        QCOMPARE(rig.Field("password")->Value(), QString());
        QTRY_VERIFY(rig.Button("submit")->isEnabled());
        QVERIFY(!rig.InVillage());
    }

    void signInWithEnterKeys()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        rig.Type("name", QString::fromLatin1(SampleWorld::DemoName));
        rig.Type("password", QString::fromLatin1(SampleWorld::DemoPassword));
        // Editor is the inner line edit. The key has to go to that widget, since keyClick delivers
        // to the widget it is given. The submit button is not touched.
        QTest::keyClick(rig.Field("password")->Editor(), Qt::Key_Return);
        QTRY_VERIFY(rig.InVillage());
        QVERIFY(rig.game->InGame());
        QTRY_COMPARE(rig.server.To("/api/v1/live/ticket").size(), 1);
    }

    void tooOldVersion()
    {
        Rig rig;
        // The client under test reports 1.3.9, which is below 1.4.0, so the info answer at
        // start-up is enough to raise the update dialog.
        rig.world.MinClientVersion = QStringLiteral("1.4.0");
        rig.Start();
        QTRY_VERIFY(rig.Veil());
        QVERIFY(rig.DialogText().contains(QStringLiteral("تحديث مطلوب")));
        QVERIFY(rig.DialogText().contains(
            QStringLiteral("نسختك 1.3.9 أقدم من أن تدخل هذا العالم (أقلّ نسخة: 1.4.0)")));
        // Escape does not close it.
        QTest::keyClick(rig.Veil(), Qt::Key_Escape);
        QVERIFY(rig.Veil());
        // Its button opens the site and shows the dialog again.
        auto *update = [&]() -> QAbstractButton * {
            // The button is looked up by its caption. The lambda runs at once and gives null when
            // nothing matches, which the next check catches before the click.
            for (auto *b : rig.Veil()->findChildren<QAbstractButton *>())
                if (b->text().contains(QStringLiteral("تحديث اللعبة")))
                    return b;
            return nullptr;
        }();
        QVERIFY(update);
        QTest::mouseClick(update, Qt::LeftButton);
        // Opened records what the client asked the platform to open. The site is the server
        // address without its path, as siteUrl checks.
        QCOMPARE(rig.facts.Opened.size(), 1);
        QCOMPARE(rig.facts.Opened[0], QUrl(rig.server.BaseUrl()));
        QTRY_VERIFY(rig.Veil());

        // A sign-in runs the check again instead.
        Dialogs::Close(rig.root.get());
        rig.Type("name", QString::fromLatin1(SampleWorld::DemoName));
        rig.Type("password", QString::fromLatin1(SampleWorld::DemoPassword));
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        // Start-up made the first info request and the sign-in makes the second. That one still
        // answers 1.4.0, so the dialog returns and no login request follows.
        QTRY_COMPARE(rig.server.To("/api/v1/info").size(), 2);
        QVERIFY(rig.server.To("/api/v1/auth/login").isEmpty());
        QTRY_VERIFY(rig.Veil());
    }

    // The info answer is held back 400 ms, so the resume wins the race and the village is entered
    // before the version is known to be too old.
    void resumeBeforeTheCheckAnswers()
    {
        Rig rig;
        rig.world.MinClientVersion = QStringLiteral("2.0");
        rig.server.On("GET", "/api/v1/info", [](const FakeGameServer::Request &) {
            return FakeGameServer::Reply { 200, R"({"minClientVersion":"2.0"})", {}, 400, false };
        });
        rig.StoreSession();
        rig.Start();
        QTRY_VERIFY(rig.InVillage());
        // Checked once, without polling: the village must already be in while the info answer is
        // still on its way.
        QVERIFY(!rig.Veil());
        QTRY_VERIFY(rig.Veil()); // the update dialog shows over the village view
        QVERIFY(rig.InVillage());
    }

    // The opposite race to resumeBeforeTheCheckAnswers: the version check answers first and the
    // refresh 400 ms later, with valid tokens. The late success must not lead into the game.
    void checkFlagsBeforeTheResumeEnds()
    {
        Rig rig;
        rig.world.MinClientVersion = QStringLiteral("2.0");
        rig.StoreSession();
        rig.server.On("POST", "/api/v1/auth/refresh", [&](const FakeGameServer::Request &) {
            FakeGameServer::Reply r { 200, {}, {}, 400, false };
            r.Body = QJsonDocument(QJsonObject { { "accessToken", "a" }, { "refreshToken", "b" } }).toJson();
            return r;
        });
        rig.Start();
        QTRY_VERIFY(rig.Veil());
        QTRY_VERIFY(rig.server.To("/api/v1/auth/refresh").size() == 1);
        // 600 ms outlasts the 400 ms delay, so the refresh answer has had time to arrive before
        // the next check.
        QTest::qWait(600); // the game is not entered
        QVERIFY(!rig.InVillage());
        QTRY_VERIFY(rig.Button("submit")->isEnabled()); // restored from busy
    }

    // A refused refresh deletes the kept token without a word to the player. This differs from
    // resumeWithoutAnswerOffersRetry, where no answer comes, the token stays and a dialog offers a
    // retry.
    void refusedStoredSessionClearsQuietly()
    {
        Rig rig;
        PrefsTokenStore store;
        // The token is written straight to the store instead of through StoreSession, so the
        // server has no session for it. The save has to finish before Start, which reads the
        // store.
        RunToEnd(rig.time, store.SaveAsync(QStringLiteral("unknown"), {}));
        rig.Start();
        QTRY_COMPARE(rig.server.To("/api/v1/auth/refresh").size(), 1);
        QTRY_VERIFY(!rig.Stored());
        QTest::qWait(50); // no dialog comes and the game is not entered
        QVERIFY(!rig.Veil());
        QVERIFY(!rig.InVillage());
        QVERIFY(rig.Button("submit")->isEnabled());
    }

    void resumeWithoutAnswerOffersRetry()
    {
        Rig rig;
        rig.StoreSession();
        rig.server.On("POST", "/api/v1/auth/refresh", [](const FakeGameServer::Request &) {
            FakeGameServer::Reply r;
            // A held reply is not sent, so the request stays open until the client gives up on it.
            r.Hold = true;
            return r;
        });
        rig.Start();
        QTRY_COMPARE(rig.server.To("/api/v1/auth/refresh").size(), 1);
        // This is virtual time, so the test does not really wait 15 seconds. The request has to
        // have reached the server first, as the line above ensures, or there would be no running
        // timeout to expire.
        rig.time.Advance(15000); // the transport gives up
        QTRY_VERIFY(rig.Veil());
        // Silence says nothing about the token, so it is kept for the retry.
        QVERIFY(rig.Stored());
        // The retry runs the whole resume again.
        rig.server.On("POST", "/api/v1/auth/refresh", [&](const FakeGameServer::Request &r) {
            return FakeGameServer::Reply { 200,
                QJsonDocument(QJsonObject { { "accessToken", "x" }, { "refreshToken", "y" } }).toJson(), {},
                0, false };
        });
        // The second refresh hands out access token "x". The fake world has to know it as the
        // player "demo", so that the requests made on entering the village are accepted.
        rig.world.Access.insert(QStringLiteral("x"), QStringLiteral("demo"));
        QAbstractButton *retry = nullptr;
        // The first button in child order is taken as the retry.
        for (auto *b : rig.Veil()->findChildren<QAbstractButton *>())
            if (!retry)
                retry = b;
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(rig.server.To("/api/v1/auth/refresh").size(), 2);
        QTRY_VERIFY(rig.InVillage());
    }

    // In a release build, a plain http address that the client does not count as local blocks
    // signing in. The address here is an IPv4-mapped IPv6 form of loopback, so the fake server
    // still receives whatever is sent.
    void unsafeReleaseBuildSendsNothing()
    {
        Rig rig;
        // An address that is not local by the rules, yet reaches only this machine.
        rig.Start(QStringLiteral("http://[::ffff:127.0.0.1]:%1/").arg(rig.server.Port()));
        // Checked straight after Start with no polling, so the block and its dialog have to be in
        // place before the event loop turns again.
        QVERIFY(rig.game->UnsafeBuild());
        QVERIFY(rig.Veil());
        QVERIFY(rig.DialogText().contains(QStringLiteral("نسخة غير آمنة")));
        QVERIFY(!rig.Button("submit")->isEnabled());
        QVERIFY(!rig.Button("register")->isEnabled());
        rig.Type("name", QString::fromLatin1(SampleWorld::DemoName));
        rig.Type("password", QString::fromLatin1(SampleWorld::DemoPassword));
        // Return in the password field does not pass through the disabled button, so the block has
        // to hold in the sign-in path as well.
        QTest::keyClick(rig.Field("password")->Editor(), Qt::Key_Return);
        // Only the world card's public read goes out, and the card fills.
        QTRY_VERIFY(Element::Q<QLabel>(rig.root.get(), QStringLiteral("world-status"))->text()
            != QStringLiteral("جارٍ التحميل…"));
        QTest::qWait(200); // nothing else goes out
        // Even the version check is left out here, unlike a normal start, which also reads the
        // info path.
        QCOMPARE(rig.Paths(), QStringList { QStringLiteral("GET /api/v1/world") });
        // Its button closes it.
        for (auto *b : rig.Veil()->findChildren<QAbstractButton *>())
            QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(!rig.Veil());
    }

    // The same address as in unsafeReleaseBuildSendsNothing is accepted once the platform reports
    // a debug build, and only then does the login argument get its turn in this test.
    void debugBuildIsSafeAndSignsInFromTheCommandLine()
    {
        Rig rig;
        rig.facts.Debug = true;
        // The first login argument has nothing before its colon and must be passed over; the
        // second, in the form name:password, is the one used. The single login request checked
        // below shows that the first was not tried.
        rig.facts.Args = { "kavrolin", "-login=:nothing",
            QStringLiteral("-login=%1:%2").arg(SampleWorld::DemoName, SampleWorld::DemoPassword) };
        rig.Start(QStringLiteral("http://[::ffff:127.0.0.1]:%1/").arg(rig.server.Port()));
        QVERIFY(!rig.game->UnsafeBuild());
        QTRY_VERIFY(rig.InVillage());
        QCOMPARE(rig.server.To("/api/v1/auth/login").size(), 1);
        // Once per process: a later login view does not sign in again.
        rig.game->ShowLogin();
        QTest::qWait(100); // no second sign-in
        QCOMPARE(rig.server.To("/api/v1/auth/login").size(), 1);
    }

    void connectionLossInTheGame()
    {
        Rig rig;
        rig.StoreSession();
        rig.Start();
        QTRY_VERIFY(rig.InVillage());
        // The signal is emitted by hand. The checks after it do not poll, so the client has to
        // leave the game and show the dialog before the emit returns.
        Q_EMIT rig.game->Api()->ConnectionLost();
        QVERIFY(!rig.game->InGame());
        QVERIFY(rig.Veil());
        QVERIFY(rig.DialogText().contains(QStringLiteral("انقطع الاتّصال")));
        QVERIFY(rig.Field("name"));
        // The first dialog is closed so that the next check for a veil can only find a new one.
        Dialogs::Close(rig.root.get());
        Q_EMIT rig.game->Api()->ConnectionLost(); // outside the game: nothing
        QVERIFY(!rig.Veil());
        // Losing the connection keeps the stored token, so the session can be resumed later;
        // signing out removes it.
        QVERIFY(rig.Stored());
    }

    // Disable as the application quits: the turns it leaves the client's teardown to never come,
    // and the dropped calls free what they held (a stopped channel is referenced by nothing else).
    void disableAtQuitFreesTheClient()
    {
        Rig rig;
        rig.StoreSession();
        rig.Start();
        QTRY_VERIFY(rig.InVillage());
        Q_EMIT rig.game->Api()->ConnectionLost();
        // A QPointer owns nothing and turns null when its object is destroyed, so these two watch
        // the lifetimes without prolonging them.
        const QPointer<LiveChannel> live = rig.game->Live();
        const QPointer<ApiClient> api = rig.game->Api();
        QVERIFY(live && api);
        rig.game->Disable();
        QVERIFY(live); // a turn later
        // What the application's end does with the calls still posted to it.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        QVERIFY(!live);
        QVERIFY(!api);
    }

    void signOutThenRestart()
    {
        Rig rig;
        rig.StoreSession();
        rig.Start();
        QTRY_VERIFY(rig.InVillage());
        RunReal(rig.game->SignOutAsync());
        QCOMPARE(rig.server.To("/api/v1/auth/logout").size(), 1);
        // The logout request still carries the access token, so it has to be built before the
        // client forgets its tokens.
        QVERIFY(rig.server.To("/api/v1/auth/logout")[0].Header("Authorization").startsWith("Bearer access-"));
        QVERIFY(!rig.InVillage());
        QVERIFY(!rig.Stored());
        // Clearing the log makes the wait for two requests count only those sent after the
        // restart, and makes the refresh check speak for the new start alone.
        rig.server.Received.clear();
        rig.Restart();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        QTest::qWait(100); // no refresh goes out
        QVERIFY2(rig.server.To("/api/v1/auth/refresh").isEmpty(), qPrintable(rig.Paths().join(", ")));
    }

    void reentryStopsTheChannelFirst()
    {
        Rig rig;
        rig.StoreSession();
        rig.Start();
        QTRY_VERIFY(rig.InVillage());
        // The first ticket is awaited before re-entering, so that the count of 2 at the end can
        // only come from the second entry.
        QTRY_COMPARE(rig.server.To("/api/v1/live/ticket").size(), 1);
        RunReal(rig.game->ReenterAsync());
        QVERIFY(rig.game->InGame());
        QTRY_COMPARE(rig.server.To("/api/v1/live/ticket").size(), 2);
    }

    // One rig goes through the outcomes in sequence, so each step starts from the view the
    // previous one left. Dialogs are closed between steps, or a leftover veil would satisfy the
    // next check.
    void providerOutcomes()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        using Outcome = ApiResult<SocialFinishResponse>;
        auto outcome = [](const char *kind) {
            SocialFinishResponse r;
            r.Kind = QString::fromLatin1(kind);
            r.Provider = QStringLiteral("google");
            // The address holds markup on purpose: the link view must show the tags as characters
            // and not turn them into bold text.
            r.Email = QStringLiteral("<b>p@example.com</b>");
            r.Ticket = QStringLiteral("t-1");
            // Only "signed_in" carries tokens; the other kinds lead to a view, not into the game.
            if (r.Kind == QLatin1String("signed_in"))
                r.Tokens = TokenResponse { QStringLiteral("a-1"), QStringLiteral("r-1"), 3600, 0 };
            return Outcome::Success(r);
        };

        // A failure: the login view and a dialog.
        RunReal(rig.game->SocialFinishedAsync(Outcome::Fail(ApiFailure::Refused, "x", 400, "", 0)));
        QVERIFY(rig.Veil());
        QVERIFY(rig.DialogText().contains(QStringLiteral("تعذّر الدخول")));
        Dialogs::Close(rig.root.get());

        // An unknown kind: the login view.
        RunReal(rig.game->SocialFinishedAsync(outcome("strange")));
        QVERIFY(rig.Field("name"));

        // Link with the password: its view, the e-mail shown as plain text.
        RunReal(rig.game->SocialFinishedAsync(outcome("link_password")));
        auto *explain = Element::Q<QLabel>(rig.root.get(), QStringLiteral("explain"));
        QVERIFY(explain);
        QCOMPARE(explain->textFormat(), Qt::PlainText);
        QVERIFY(explain->text().startsWith(QStringLiteral("البريد <b>p@example.com</b> مسجَّل")));
        QVERIFY(explain->text().endsWith(QStringLiteral("، ثمّ تدخل به وحده.")));
        rig.Type("name", QStringLiteral("demo"));
        // The password is still empty, so this click is stopped on the client, with one message
        // covering both fields. The 409 reply is set up only afterwards, for the click that does
        // reach the server.
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        QTRY_VERIFY(Element::Q<QLabel>(rig.root.get(), QStringLiteral("password-error")));
        QCOMPARE(Element::Q<QLabel>(rig.root.get(), QStringLiteral("password-error"))->text(),
            QStringLiteral("اكتب الاسم وكلمة المرور."));
        rig.server.On("POST", "/api/v1/auth/social/link-password", 409, R"({"code":"conflict"})");
        rig.Type("password", QStringLiteral("pw"));
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        QTRY_VERIFY(rig.Veil());
        QVERIFY(rig.DialogText().contains(QStringLiteral("تعذّر الربط")));
        // A refused link empties the password field, as a refused sign-in does.
        QCOMPARE(rig.Field("password")->Value(), QString());
        Dialogs::Close(rig.root.get());
        QTest::mouseClick(rig.Button("back"), Qt::LeftButton);
        // The register button serves as the mark of the login view, here by its presence and in
        // the next step by its absence.
        QVERIFY(rig.Button("register"));

        // Register: the wizard's first step.
        RunReal(rig.game->SocialFinishedAsync(outcome("register")));
        QVERIFY(!rig.Button("register"));

        // In the game, outcomes are ignored.
        RunReal(rig.game->SocialFinishedAsync(outcome("signed_in")));
        // This outcome arrives while the wizard is showing, so it is acted on and enters the game.
        // Only the one after it meets a running game.
        QTRY_VERIFY(rig.InVillage());
        RunReal(rig.game->SocialFinishedAsync(outcome("strange")));
        QVERIFY(rig.InVillage());
    }

    // An answer that cannot be used ends each entry step as the server's error: the busy button
    // comes back, what was typed stays, the login view stays.
    void unusableAnswersOnTheEntryPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        const QList<QPair<const char *, QByteArray>> bodies { { "not json", "not json" },
            { "truncated", "{\"accessToken\":\"a9\",\"refreshToken\":\"r" }, { "wrong kind", "[1,2,3]" } };
        // Five paths with three bodies each give 15 rows, named like "sign-in, truncated"; the
        // three rows without an access token below bring the table to 18.
        for (const char *path : { "sign-in", "registration", "link", "resume", "world card" })
            for (const auto &[name, body] : bodies)
                QTest::addRow("%s, %s", path, name) << QString::fromLatin1(path) << body;
        // A success without an access token is no sign-in.
        for (const char *path : { "sign-in", "registration", "link" })
            QTest::addRow("%s, no access token", path)
                << QString::fromLatin1(path) << QByteArray("{\"refreshToken\":\"r9\",\"serverTime\":5}");
    }
    // The replies all have status 200, so only the body can make the client report a failure. The
    // world card and the resume finish early in their own branches; the other three paths share
    // the steps below.
    void unusableAnswersOnTheEntryPaths()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // The expected text is taken from FailureText and not written out, so a change of wording
        // there does not break this test.
        const QString serverError = FailureText::Describe(ApiFailure::Server, QString());
        Rig rig;
        // The resume and world card requests leave during start-up, so their replies must be
        // replaced before Start. The other paths send theirs after a click and are set up later.
        if (path == QLatin1String("resume")) {
            rig.StoreSession();
            rig.server.On("POST", "/api/v1/auth/refresh", 200, body);
        }
        if (path == QLatin1String("world card"))
            rig.server.On("GET", "/api/v1/world", 200, body);
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);

        if (path == QLatin1String("world card")) {
            auto *note = Element::Q<QLabel>(rig.root.get(), QStringLiteral("world-note"));
            // The world card reports the failure in its own note, and the login form remains
            // usable beside it.
            QTRY_COMPARE(note->text(), serverError);
            QVERIFY(rig.Field("name"));
            return;
        }
        if (path == QLatin1String("resume")) {
            QTRY_VERIFY(rig.Veil());
            QVERIFY(rig.DialogText().contains(serverError));
            QVERIFY(rig.Button("submit")->isEnabled());
            QVERIFY(!rig.InVillage());
            return;
        }

        QString button = QStringLiteral("submit");
        // These are the fields whose content must survive the failure. Registration empties the
        // list, because its error comes on a later wizard step than the one holding these fields.
        QStringList kept { QStringLiteral("name"), QStringLiteral("password") };
        if (path == QLatin1String("sign-in")) {
            rig.server.On("POST", "/api/v1/auth/login", 200, body);
        } else if (path == QLatin1String("link")) {
            rig.server.On("POST", "/api/v1/auth/social/link-password", 200, body);
            SocialFinishResponse link;
            link.Kind = QStringLiteral("link_password");
            link.Provider = QStringLiteral("google");
            link.Ticket = QStringLiteral("t-1");
            // Delivering this outcome is what opens the link view, whose name, password and submit
            // button then go by the same names as those of the login view.
            RunReal(rig.game->SocialFinishedAsync(ApiResult<SocialFinishResponse>::Success(link)));
        } else {
            rig.server.On("POST", "/api/v1/registration", 200, body);
            QTest::mouseClick(rig.Button("register"), Qt::LeftButton);
            QTRY_VERIFY(rig.Field("email"));
            // A click on a disabled button does nothing, so the test waits until the step accepts
            // one.
            QTRY_VERIFY(rig.Button("next")->isEnabled());
            rig.Type("email", QStringLiteral("new@example.com"));
            kept = QStringList {};
            button = QStringLiteral("next");
        }
        rig.Type("name", QStringLiteral("newcomer"));
        rig.Type("password", QStringLiteral("secret123"));
        QTest::mouseClick(rig.Button(qPrintable(button)), Qt::LeftButton);
        // The click above only leaves the wizard's first step. Tribe and quarter each need a
        // choice and another "next" before the error dialog is expected.
        if (path == QLatin1String("registration")) {
            QTRY_VERIFY(rig.Button("tribe-1"));
            QTest::mouseClick(rig.Button("tribe-1"), Qt::LeftButton);
            QTest::mouseClick(rig.Button("next"), Qt::LeftButton);
            QTRY_VERIFY(rig.Button("quarter-1"));
            QTest::mouseClick(rig.Button("quarter-1"), Qt::LeftButton);
            QTest::mouseClick(rig.Button("next"), Qt::LeftButton);
        }
        QTRY_VERIFY(rig.Veil());
        QVERIFY2(rig.DialogText().contains(serverError), qPrintable(rig.DialogText()));
        // The button is looked up again, because in registration the wizard has moved on since the
        // first click.
        QAbstractButton *busy = rig.Button(qPrintable(button));
        QVERIFY(busy);
        QTRY_VERIFY(busy->isEnabled());
        QVERIFY(!busy->text().contains(QStringLiteral("جارٍ")));
        if (kept.contains(QStringLiteral("name"))) {
            QCOMPARE(rig.Field("name")->Value(), QStringLiteral("newcomer"));
            QCOMPARE(rig.Field("password")->Value(), QStringLiteral("secret123"));
        }
        QVERIFY(!rig.InVillage());
        // The truncated body begins with a complete accessToken field, "a9". Nothing of it may be
        // kept, since the answer as a whole could not be read.
        QVERIFY(!rig.game->Api()->HasAccessToken());
    }

    // A provider's sign-in whose answer holds no access token leaves the login view in place.
    void providerSignInWithoutAToken()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        // Tokens is left at its default, so the kind claims a finished sign-in while there is no
        // access token to enter with.
        SocialFinishResponse done;
        done.Kind = QStringLiteral("signed_in");
        done.Provider = QStringLiteral("google");
        RunReal(rig.game->SocialFinishedAsync(ApiResult<SocialFinishResponse>::Success(done)));
        QVERIFY(rig.Veil());
        QVERIFY(rig.DialogText().contains(FailureText::Describe(ApiFailure::Server, QString())));
        QVERIFY(rig.Field("name"));
        QVERIFY(!rig.InVillage());
        QVERIFY(!rig.game->InGame());
    }

    // After a restart the old login view's timers and the requests in flight find no client:
    // nothing of the freed one is touched, whatever time passes.
    void disableThenTimePasses_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enableAgain");
        QTest::newRow("login view") << false << false;
        QTest::newRow("login view, enabled again") << false << true;
        QTest::newRow("in the village") << true << false;
        QTest::newRow("in the village, enabled again") << true << true;
    }
    // Each row takes the client down with Disable and then lets virtual minutes pass, so that a
    // timer left over from the old views would fire and show itself as a request or a crash.
    void disableThenTimePasses()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, enableAgain);
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        if (signedIn) {
            rig.Type("name", QString::fromLatin1(SampleWorld::DemoName));
            rig.Type("password", QString::fromLatin1(SampleWorld::DemoPassword));
            QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
            QTRY_VERIFY(rig.InVillage());
        }
        // A sign-in in flight while the client goes.
        rig.server.On("POST", "/api/v1/auth/login", [](const FakeGameServer::Request &) {
            FakeGameServer::Reply r;
            r.DelayMs = 200;
            r.Body = "{\"accessToken\":\"late\",\"refreshToken\":\"late\"}";
            return r;
        });
        // Button gives null when no such button is found, for instance once the login form has
        // gone, and the row then carries on without a sign-in in flight.
        if (auto *submit = rig.Button("submit")) {
            rig.Type("name", QStringLiteral("demo"));
            rig.Type("password", QStringLiteral("demo1234"));
            QTest::mouseClick(submit, Qt::LeftButton);
        }
        rig.game->Disable();
        Settle();
        // Counted after Disable has settled, so any later rise comes from something that outlived
        // the client.
        const int before = rig.server.To("/api/v1/world").size();
        rig.root->hide(); // the backdrop's frames keep running, but unpainted
        // Time moves in three separate steps, with the event loop running between them, so a timer
        // that starts itself again would also be noticed.
        for (int i = 0; i < 3; ++i) {
            rig.time.Advance(61000);
            QTest::qWait(20); // real time for a read the card might start
        }
        QVERIFY(!rig.game->Enabled());
        QCOMPARE(rig.server.To("/api/v1/world").size(), before); // the old card asks nothing
        if (enableAgain) {
            rig.game->Enable();
            rig.root->show();
            QTRY_VERIFY(rig.Field("name"));
            // The comparison is "greater than", since it only matters that the new card reads at
            // all.
            QTRY_VERIFY(rig.server.To("/api/v1/world").size() > before); // the new card's first read
        }
    }

    void providerButtonsFollowTheServersList()
    {
        // The override is static and not part of the rig. It is set before Start, so that the
        // login view sees it when deciding whether to ask for the providers.
        SocialSignIn::ForceSupported(true);
        Rig rig;
        rig.server.On("GET", "/api/v1/auth/social/providers", 200, R"({"google":true,"facebook":false})");
        rig.Start();
        QTRY_COMPARE(rig.server.To("/api/v1/auth/social/providers").size(), 1);
        QTRY_VERIFY(Element::Displayed(Element::Q(rig.root.get(), QStringLiteral("social"))));
        // A provider's button needs both platform support and a true entry in the server's list:
        // google has both here, while facebook is listed as false and stays hidden.
        QVERIFY(Element::Displayed(rig.Button("social-google")));
        QVERIFY(!Element::Displayed(rig.Button("social-facebook")));
        // An empty optional lifts the override, so the tests that follow are not run with it.
        SocialSignIn::ForceSupported(std::nullopt);
    }

    // Without platform support the list is not even requested, and the whole group stays hidden
    // instead of single buttons.
    void providerButtonsStayHiddenWhereUnsupported()
    {
        SocialSignIn::ForceSupported(false);
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        QTest::qWait(50); // the providers are not asked for
        QVERIFY(rig.server.To("/api/v1/auth/social/providers").isEmpty());
        QVERIFY(!Element::Displayed(Element::Q(rig.root.get(), QStringLiteral("social"))));
        SocialSignIn::ForceSupported(std::nullopt);
    }

    // The site is the base address with its path cut back to the root, keeping scheme, host and
    // port: port 8765 with path "x" keeps the port and loses the "x". A base without a scheme
    // comes back unchanged.
    void siteUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("site");
        QTest::newRow("with path") << "https://game.example.com/api/"
                                   << "https://game.example.com/";
        QTest::newRow("with port") << "http://127.0.0.1:8765/x"
                                   << "http://127.0.0.1:8765/";
        QTest::newRow("not absolute") << "game/api"
                                      << "game/api";
    }
    void siteUrl()
    {
        QFETCH(QString, base);
        Rig rig;
        // Being a debug build lifts the unsafe-build block, so the odd bases in the table do not
        // bring it up.
        rig.facts.Debug = true;
        rig.Start(base);
        // QTEST compares with the "site" column of the current row, which is why only "base" is
        // fetched.
        QTEST(rig.game->SiteUrl(), "site");
    }

    void loginViewScreenshot()
    {
        Rig rig;
        rig.Start();
        QTRY_VERIFY(rig.server.Received.size() >= 2);
        // The splash ends on the virtual clock, so it has to be moved on by hand; the checks below
        // then wait for the splash widget to go.
        rig.time.Advance(3000); // past the splash
        QTRY_VERIFY(!Element::Q(rig.root.get(), QStringLiteral("splash")));
        // The picture is taken only after the world card's loading text has been replaced, or it
        // would depend on how fast the reply came.
        QTRY_VERIFY(Element::Q<QLabel>(rig.root.get(), QStringLiteral("world-status"))->text()
            != QStringLiteral("جارٍ التحميل…"));
        QVERIFY(Screenshot::SavePhoneSizes(rig.root.get(), QStringLiteral("login-view")));
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestGameApp)
#include "tst_game_app.moc"
