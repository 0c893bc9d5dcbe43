/*
 * Runs ApiClient against scripted HTTP replies and virtual time, and checks what it sends, what it
 * returns and which tokens it keeps. A test queues a status and body, holds a reply to answer
 * later, or installs a handler, then starts a call and drives it to its end with RunToEnd. The
 * results are read from three places: the recorded requests, the token store, and the counts of
 * the two signals. Replies must be queued or held in the order the client will send its requests,
 * with a refresh falling between a refused read and its resend.
 */
#include "ApiRig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The pair differs from the a1 and r1 that a signed-in rig starts with, so a check for a2 or r2
// proves adoption. The serverTime of 1000 lets a test see that adopting the pair also sets the
// clock.
const QByteArray TokenPair
    = QByteArrayLiteral(R"({"accessToken":"a2","refreshToken":"r2","serverTime":1000})");

// A client over a scripted transport and an in-memory token store, on virtual time.
struct Rig : ApiRig {
    // The spies are members of the derived struct, so api in the base already exists when they
    // connect to it, and they are destroyed before it.
    QSignalSpy signedOut { &api, &ApiClient::SignedOut };
    QSignalSpy lost { &api, &ApiClient::ConnectionLost };

    int RefreshRequests() const { return Sent(QStringLiteral("auth/refresh")); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row. Tests that need a client build
// their own Rig, so no tokens, clock or recorded requests carry over from one test or row to the
// next.
class TestApiClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constructionNamesTheMissingArgument()
    {
        ScriptedTransport http;
        JsonTextCodec json;
        InMemoryTokenStore tokens;
        ServerClock clock([] { return 0.0; });
        // Yields true only when make throws invalid_argument whose text is exactly the name. No
        // throw gives false, and an exception of another type leaves the lambda and fails the
        // test.
        auto fails = [](auto make, const char *name) {
            try {
                make();
                return false;
            } catch (const std::invalid_argument &e) {
                return QByteArray(e.what()) == name;
            }
        };
        // Two arguments are null here and in the next two checks, and the earlier one must be
        // named. That pins the order of the checks as http, json, tokens, clock.
        QVERIFY(fails([&] { ApiClient(nullptr, nullptr, &tokens, &clock); }, "http"));
        QVERIFY(fails([&] { ApiClient(&http, nullptr, nullptr, &clock); }, "json"));
        QVERIFY(fails([&] { ApiClient(&http, &json, nullptr, nullptr); }, "tokens"));
        QVERIFY(fails([&] { ApiClient(&http, &json, &tokens, nullptr); }, "clock"));
        QVERIFY(fails([] { ServerClock(nullptr); }, "monotonicSeconds"));
    }

    // An unanswered read is tried again after 1 s and then after 2 s more, so the sends fall at 0,
    // 1000 and 3000 ms. ConnectionLost is raised once for the whole call, not once per attempt.
    void readWithoutAnswerIsSentThreeTimes()
    {
        Rig rig;
        rig.http.DefaultReply = HttpReply { 0, QByteArray() };
        QList<qint64> sentAt;
        // The handler notes the virtual time of each send. A default HttpReply stands for no
        // answer at all, which the result reports as status 0.
        rig.http.SetHandler([&](const RecordedRequest &) {
            sentAt.append(rig.time.NowMs());
            return HttpReply {};
        });
        const auto result = RunToEnd(rig.time, rig.api.MeAsync({}));
        QCOMPARE(sentAt, (QList<qint64> { 0, 1000, 3000 }));
        QCOMPARE(result.Failure(), ApiFailure::Offline);
        QCOMPARE(result.Status(), 0);
        QCOMPARE(rig.lost.count(), 1);
    }

    // Repeating a POST whose answer was lost could carry out the action twice, so both kinds must
    // go out once. Row 0 is a login with fields in its body, row 1 a sitting call whose body is an
    // empty object.
    void otherMethodsWithoutAnswerAreSentOnce_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("POST") << 0;
        QTest::newRow("POST with {}") << 1;
    }
    void otherMethodsWithoutAnswerAreSentOnce()
    {
        QFETCH(int, which);
        Rig rig;
        rig.SignIn();
        rig.http.SetHandler([](const RecordedRequest &) { return HttpReply {}; });
        const auto result = which == 0 ? RunToEnd(rig.time, rig.api.LoginAsync("n", "p", std::nullopt, {}))
                                       : RunToEnd(rig.time, rig.api.SitAsync(5, {}));
        QCOMPARE(rig.http.Requests.size(), 1);
        QCOMPARE(result.Failure(), ApiFailure::Offline);
        // One unanswered POST ends as Offline without raising ConnectionLost, unlike a read that
        // used up its attempts.
        QCOMPARE(rig.lost.count(), 0);
    }

    // The first attempt goes out bare, and a session is adopted while it is on the wire. The
    // second attempt must carry the new token, so the Authorization header has to be built for
    // each attempt and not once per call.
    void retryPicksUpATokenAdoptedMeanwhile()
    {
        Rig rig;
        int n = 0;
        rig.http.SetHandler([&](const RecordedRequest &) {
            if (++n == 1) {
                TokenResponse t;
                t.AccessToken = QStringLiteral("late");
                rig.api.UseSessionAsync(t, {});
                return HttpReply {};
            }
            return HttpReply { 200, QByteArrayLiteral("{}") };
        });
        QVERIFY(RunToEnd(rig.time, rig.api.SittingAsync({})).Ok());
        QCOMPARE(rig.http.Requests[0].Header("Authorization"), QByteArray());
        QCOMPARE(rig.http.Requests[1].Header("Authorization"), QByteArray("Bearer late"));
    }

    // The failure column holds the ApiFailure value as an int, because the table compares plain
    // numbers. By the rows, 2xx gives 0, 401 gives 2, other statuses below 500 give 3, and 5xx
    // gives 4.
    void readingReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("resultStatus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("retry");
        QTest::addColumn<bool>("hasValue");
        const QString err = QStringLiteral(R"({"code":"busy","message":"later","retryAfterSeconds":30})");
        QTest::newRow("200") << 200 << QStringLiteral(R"({"name":"w"})") << 0 << 200 << ""
                             << "" << 0 << true;
        // Success statuses are folded into 200, so callers cannot tell 201 or 204 from 200 by the
        // result's status.
        QTest::newRow("201 counts as 200") << 201 << QStringLiteral("{}") << 0 << 200 << ""
                                           << "" << 0 << true;
        // A success may come without a value, so a caller must test Value() even when Ok() is
        // true.
        QTest::newRow("204 empty") << 204 << QString() << 0 << 200 << ""
                                   << "" << 0 << false;
        QTest::newRow("100") << 100 << QString() << 3 << 100 << ""
                             << "" << 0 << false;
        QTest::newRow("302") << 302 << QString() << 3 << 302 << ""
                             << "" << 0 << false;
        // The message and the retry time are dropped on a 401. The server's code survives here,
        // while MeAsync without a stored token replaces it with "unauthorized", so this call does
        // not go through the refresh step.
        QTest::newRow("401 keeps only the code") << 401 << err << 2 << 401 << "busy"
                                                 << "" << 0 << false;
        QTest::newRow("409") << 409 << err << 3 << 409 << "busy"
                             << "later" << 30 << false;
        QTest::newRow("429 empty body") << 429 << QString() << 3 << 429 << ""
                                        << "" << 0 << false;
        QTest::newRow("500") << 500 << err << 4 << 500 << "busy"
                             << "later" << 30 << false;
        // An error body that is not JSON must not throw. The status alone decides the failure, and
        // the code, message and retry time stay at their defaults.
        QTest::newRow("503 not JSON") << 503 << QStringLiteral("<html>busy</html>") << 4 << 503 << ""
                                      << "" << 0 << false;
        QTest::newRow("400 null body") << 400 << QStringLiteral("null") << 3 << 400 << ""
                                       << "" << 0 << false;
        // A code of the wrong JSON kind is treated like a missing one, so the failure is still
        // reported by its status.
        QTest::newRow("422 wrong kinds") << 422 << QStringLiteral(R"({"code":5})") << 3 << 422 << ""
                                         << "" << 0 << false;
    }
    void readingReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        Rig rig;
        rig.http.Queue(status, body.toUtf8());
        const auto r = RunToEnd(rig.time, rig.api.WorldCardAsync({}));
        QTEST(int(r.Failure()), "failure");
        QTEST(r.Status(), "resultStatus");
        QTEST(r.Code(), "code");
        QTEST(r.Message(), "message");
        QTEST(r.RetryAfterSeconds(), "retry");
        QTEST(r.Value().has_value(), "hasValue");
        QCOMPARE(r.Ok(), r.Failure() == ApiFailure::None);
    }

    // A success body that cannot be read is thrown as JsonFormatError and not returned as a
    // failure, which is the reverse of how error bodies are treated. The first body has a number
    // where the name's text belongs, the second is cut off in the middle.
    void unreadableSuccessBodyThrows()
    {
        Rig rig;
        rig.http.Queue(200, QByteArrayLiteral(R"({"name":7})"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, RunToEnd(rig.time, rig.api.WorldCardAsync({})));
        rig.http.Queue(200, QByteArrayLiteral(R"({"name":"w","players":)"));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, RunToEnd(rig.time, rig.api.WorldCardAsync({})));
    }

    // Two reads refused at the same time must wait for one refresh. With one each, the second
    // would send r1 after the first had already exchanged it for r2.
    void concurrent401sShareOneRefresh()
    {
        Rig rig;
        rig.SignIn();
        // Held replies are handed out in the order requests are sent: the first to MeAsync, the
        // second to SittingAsync, the third to the refresh. Holding them keeps both reads in
        // flight together.
        AsyncValue<HttpReply> a = rig.http.HoldNext();
        AsyncValue<HttpReply> b = rig.http.HoldNext();
        AsyncValue<HttpReply> refresh = rig.http.HoldNext();
        auto t1 = rig.api.MeAsync({});
        auto t2 = rig.api.SittingAsync({});
        a.Set(HttpReply { 401, QByteArray() });
        b.Set(HttpReply { 401, QByteArray() });
        // Lets both refused reads reach the refresh while its reply is still held, otherwise the
        // count below would be taken too early.
        Settle();
        QCOMPARE(rig.RefreshRequests(), 1);
        QCOMPARE(rig.http.Requests[2].Header("Authorization"), QByteArray()); // the refresh goes bare
        QCOMPARE(rig.http.Requests[2].Json()["refreshToken"].toString(), QStringLiteral("r1"));
        refresh.Set(HttpReply { 200, TokenPair });
        QVERIFY(RunToEnd(rig.time, std::move(t1)).Ok());
        QVERIFY(RunToEnd(rig.time, std::move(t2)).Ok());
        // Two reads, one refresh and two resends make five requests. Both resends carry the new
        // access token a2.
        QCOMPARE(rig.http.Requests.size(), 5);
        QCOMPARE(rig.http.Requests[3].Header("Authorization"), QByteArray("Bearer a2"));
        QCOMPARE(rig.http.Requests[4].Header("Authorization"), QByteArray("Bearer a2"));
        QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r2")));

        // A 401 after that refresh ended starts a new one.
        rig.http.Queue(401);
        rig.http.Queue(200, TokenPair);
        QVERIFY(RunToEnd(rig.time, rig.api.MeAsync({})).Ok());
        QCOMPARE(rig.RefreshRequests(), 2);
    }

    // Only a 401 from the refresh itself proves that the stored token is dead, so only that row
    // clears the store and raises SignedOut. After the other outcomes the token stays, and a later
    // call can try it again.
    void refreshOutcomes_data()
    {
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<int>("signedOutEvents");
        QTest::newRow("refused with 401") << 401 << true << 1;
        QTest::newRow("no answer") << 0 << false << 0;
        QTest::newRow("server error") << 500 << false << 0;
        QTest::newRow("empty token reply") << 200 << false << 0;
    }
    void refreshOutcomes()
    {
        QFETCH(int, refreshStatus);
        Rig rig;
        rig.SignIn();
        rig.http.Queue(401);
        rig.http.Queue(
            refreshStatus, refreshStatus == 200 ? QByteArrayLiteral(R"({"accessToken":""})") : QByteArray());
        const auto r = RunToEnd(rig.time, rig.api.MeAsync({}));
        // The caller sees the same result for every row: signed out, 401, "unauthorized". Whether
        // the session is really over shows in the store and the signal, not in this result.
        QCOMPARE(r.Failure(), ApiFailure::SignedOut);
        QCOMPARE(r.Code(), QStringLiteral("unauthorized"));
        QCOMPARE(r.Status(), 401);
        // The refused read and one refresh, nothing more: an unanswered refresh is not repeated,
        // and the read is not sent again without a new token.
        QCOMPARE(rig.http.Requests.size(), 2);
        QTEST(!rig.Stored().has_value(), "cleared");
        QTEST(int(rig.signedOut.count()), "signedOutEvents");
        QCOMPARE(rig.lost.count(), 0);
    }

    // With no refresh token there is nothing to send, so the call ends after one request. The code
    // becomes "unauthorized" in place of the server's own, and SignedOut stays silent because no
    // session was lost.
    void noStoredTokenEndsSignedOutQuietly()
    {
        Rig rig;
        rig.http.Queue(401, QByteArrayLiteral(R"({"code":"session_revoked"})"));
        const auto r = RunToEnd(rig.time, rig.api.MeAsync({}));
        QCOMPARE(r.Failure(), ApiFailure::SignedOut);
        QCOMPARE(r.Code(), QStringLiteral("unauthorized"));
        QCOMPARE(rig.http.Requests.size(), 1);
        QCOMPARE(rig.signedOut.count(), 0);
    }

    // When the resend is refused too, the call ends there: a second refresh could otherwise go
    // round without end. The server's code is kept, the message and the 3 seconds are dropped, and
    // SignedOut is not raised.
    void resendAnswered401KeepsTheServersCode()
    {
        Rig rig;
        rig.SignIn();
        rig.http.Queue(401);
        rig.http.Queue(200, TokenPair);
        rig.http.Queue(
            401, QByteArrayLiteral(R"({"code":"session_revoked","message":"m","retryAfterSeconds":3})"));
        const auto r = RunToEnd(rig.time, rig.api.MeAsync({}));
        QCOMPARE(r.Failure(), ApiFailure::SignedOut);
        QCOMPARE(r.Code(), QStringLiteral("session_revoked"));
        QCOMPARE(r.Message(), QString());
        QCOMPARE(r.RetryAfterSeconds(), 0);
        QCOMPARE(rig.RefreshRequests(), 1);
        QCOMPARE(rig.http.Requests.size(), 3);
        QCOMPARE(rig.signedOut.count(), 0);
    }

    // The resend after a refresh is a single attempt. With no answer to it the total is three
    // requests, the read, the refresh and the resend, and ConnectionLost is not raised, although a
    // first-time read would be tried three times.
    void resendGetsNoRetries()
    {
        Rig rig;
        rig.SignIn();
        rig.http.Queue(401);
        rig.http.Queue(200, TokenPair);
        rig.http.Queue(0);
        const auto r = RunToEnd(rig.time, rig.api.MeAsync({}));
        QCOMPARE(r.Failure(), ApiFailure::Offline);
        QCOMPARE(rig.http.Requests.size(), 3);
        QCOMPARE(rig.lost.count(), 0);
    }

    // A 401 to a login means wrong credentials, not an expired token, so it starts no refresh even
    // though r1 is stored. The token at hand is still sent with the request.
    void callsThatNeverRefreshEndAtOnce()
    {
        Rig rig;
        rig.SignIn();
        rig.http.Queue(401, QByteArrayLiteral(R"({"code":"bad_credentials"})"));
        const auto r = RunToEnd(rig.time, rig.api.LoginAsync("n", "p", std::nullopt, {}));
        QCOMPARE(r.Failure(), ApiFailure::SignedOut);
        QCOMPARE(r.Code(), QStringLiteral("bad_credentials"));
        QCOMPARE(rig.http.Requests.size(), 1);
        QCOMPARE(rig.http.Requests[0].Header("Authorization"), QByteArray("Bearer a1"));
    }

    // The refresh belongs to all its waiters. Cancelling the first read ends that read alone, and
    // the second still gets the new pair and finishes.
    void cancelledFirstWaiterDoesNotCancelTheSharedRefresh()
    {
        Rig rig;
        rig.SignIn();
        AsyncValue<HttpReply> first = rig.http.HoldNext();
        AsyncValue<HttpReply> second = rig.http.HoldNext();
        AsyncValue<HttpReply> refresh = rig.http.HoldNext();
        std::stop_source stopFirst;
        auto t1 = rig.api.MeAsync(stopFirst.get_token());
        auto t2 = rig.api.SittingAsync({});
        first.Set(HttpReply { 401, QByteArray() });
        second.Set(HttpReply { 401, QByteArray() });
        Settle();
        stopFirst.request_stop();
        // The refresh is still unanswered here, so the cancelled read must end by its own stop
        // token and not wait for the shared work.
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, RunToEnd(rig.time, std::move(t1)));
        refresh.Set(HttpReply { 200, TokenPair });
        QVERIFY(RunToEnd(rig.time, std::move(t2)).Ok());
        QCOMPARE(rig.signedOut.count(), 0);
        QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r2")));
    }

    // The first attempt has already failed when the stop is requested, and virtual time has not
    // moved, so the call sits in its first wait of one second. It must end there with no second
    // request and no ConnectionLost, since the caller gave up and not the network.
    void cancellationDuringTheRetryWait()
    {
        Rig rig;
        rig.http.SetHandler([](const RecordedRequest &) { return HttpReply {}; });
        std::stop_source stop;
        auto task = rig.api.MeAsync(stop.get_token());
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, RunToEnd(rig.time, std::move(task)));
        QCOMPARE(rig.http.Requests.size(), 1);
        QCOMPARE(rig.lost.count(), 0);
    }

    void resumeAndSessionFlags()
    {
        Rig rig;
        // With nothing stored, both calls answer false without touching the network, which the
        // empty request list proves.
        QVERIFY(!RunToEnd(rig.time, rig.api.HasSessionAsync({})));
        QVERIFY(!RunToEnd(rig.time, rig.api.ResumeAsync({})));
        QVERIFY(rig.http.Requests.isEmpty());
        RunToEnd(rig.time, rig.tokens.SaveAsync(QStringLiteral(""), {}));
        QVERIFY(!RunToEnd(rig.time, rig.api.HasSessionAsync({})));
        RunToEnd(rig.time, rig.tokens.SaveAsync(QStringLiteral("r0"), {}));
        QVERIFY(RunToEnd(rig.time, rig.api.HasSessionAsync({})));
        // Resuming spends the stored r0 on a refresh. The reply replaces it with r2 in the store
        // and supplies an access token.
        rig.http.Queue(200, TokenPair);
        const bool resumed = RunToEnd(rig.time, rig.api.ResumeAsync({}));
        QVERIFY(resumed);
        QVERIFY(rig.api.HasAccessToken());
        QCOMPARE(rig.clock.Now(), 1000); // an adopted pair syncs the clock
        QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r2")));
    }

    // Ok() on a login says only that the server accepted the request. Whether a session began must
    // be read from HasAccessToken, since a reply without a usable pair, or a 204 without a body,
    // leaves the client as it was.
    void loginAdoptsOnlyARealPair()
    {
        Rig rig;
        rig.http.Queue(200, QByteArrayLiteral(R"({"accessToken":"","refreshToken":"x"})"));
        auto r = RunToEnd(rig.time, rig.api.LoginAsync("n", "p", QStringLiteral("dev"), {}));
        QVERIFY(r.Ok());
        QVERIFY(!rig.api.HasAccessToken());
        QVERIFY(!rig.Stored());
        rig.http.Queue(204);
        r = RunToEnd(rig.time, rig.api.LoginAsync("n", "p", std::nullopt, {}));
        QVERIFY(r.Ok());
        QVERIFY(!rig.api.HasAccessToken());
        // With no token held, no Authorization header goes out.
        QCOMPARE(rig.http.Requests[1].Header("Authorization"), QByteArray());

        rig.http.Queue(200, TokenPair);
        // The Arabic name and the space in the password must come back unchanged from the JSON
        // body, so neither may be escaped as an address would be.
        r = RunToEnd(rig.time, rig.api.LoginAsync(QStringLiteral("ليلى"), "p w", QStringLiteral("dev"), {}));
        QVERIFY(rig.api.HasAccessToken());
        QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r2")));
        const auto body = rig.http.Requests[2].Json();
        QCOMPARE(body["name"].toString(), QStringLiteral("ليلى"));
        QCOMPARE(body["password"].toString(), QStringLiteral("p w"));
        QCOMPARE(body["device"].toString(), QStringLiteral("dev"));
        QCOMPARE(rig.http.Requests[2].Path, QStringLiteral("api/v1/auth/login"));
    }

    void logout()
    {
        Rig rig;
        // Without an access token nothing is sent, and the store is still cleared.
        RunToEnd(rig.time, rig.tokens.SaveAsync(QStringLiteral("r0"), {}));
        RunToEnd(rig.time, rig.api.LogoutAsync({}));
        QVERIFY(rig.http.Requests.isEmpty());
        QVERIFY(!rig.Stored());

        // A refusal does not stop the sign-out.
        rig.SignIn();
        rig.http.Queue(500);
        RunToEnd(rig.time, rig.api.LogoutAsync({}));
        QCOMPARE(rig.http.Requests.size(), 1);
        QCOMPARE(rig.http.Requests[0].Method, QStringLiteral("POST"));
        QCOMPARE(rig.http.Requests[0].Path, QStringLiteral("api/v1/auth/logout"));
        // The logout carries no body at all, unlike the sitting call, which sends an empty object.
        QVERIFY(!rig.http.Requests[0].Body);
        QCOMPARE(rig.http.Requests[0].Header("Authorization"), QByteArray("Bearer a1"));
        QVERIFY(!rig.api.HasAccessToken());
        QVERIFY(!rig.Stored());
    }

    // A refresh finishing after the sign-out would put a new pair into the store that the sign-out
    // had just cleared. While a logout is in flight, a refused read must therefore end signed out
    // at once.
    void refreshDuringLogoutRestoresNothing()
    {
        // A read refused while the sign-out is on the wire sends no refresh.
        Rig rig;
        rig.SignIn();
        // The logout takes the held reply and stays on the wire, so the 401 queued next goes to
        // the read.
        AsyncValue<HttpReply> logoutReply = rig.http.HoldNext();
        auto logout = rig.api.LogoutAsync({});
        rig.http.Queue(401);
        const auto read = RunToEnd(rig.time, rig.api.MeAsync({}));
        QCOMPARE(read.Failure(), ApiFailure::SignedOut);
        logoutReply.Set(HttpReply { 200, QByteArrayLiteral("{}") });
        RunToEnd(rig.time, std::move(logout));
        QCOMPARE(rig.Sent(QStringLiteral("auth/refresh")), 0);
        QVERIFY(!rig.Stored());
    }

    // Cancelling abandons only the wait for the server. The exception still reaches the caller,
    // but both tokens must be gone by then, or a user who signed out would remain signed in on
    // this device.
    void cancelledLogoutStillSignsOutLocally()
    {
        Rig rig;
        rig.SignIn();
        AsyncValue<HttpReply> hold = rig.http.HoldNext();
        std::stop_source stop;
        auto task = rig.api.LogoutAsync(stop.get_token());
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, RunToEnd(rig.time, std::move(task)));
        QVERIFY(!rig.api.HasAccessToken());
        QVERIFY(!rig.Stored());
        Q_UNUSED(hold);
    }

    // The first attempt gets no answer and the second follows after the 1000 ms wait. The reported
    // time covers the whole call, hence at least 1000. A refusal such as 503 gives no number at
    // all.
    void pingReportsTheRoundTrip()
    {
        Rig rig;
        rig.http.Queue(0);
        rig.http.Queue(200, QByteArrayLiteral(R"({"serverTime":5})"));
        const auto ms = RunToEnd(rig.time, rig.api.PingAsync({}));
        QVERIFY(ms);
        QVERIFY(*ms >= 1000);
        QCOMPARE(rig.lost.count(), 0);

        rig.http.Queue(503);
        QVERIFY(!RunToEnd(rig.time, rig.api.PingAsync({})));
    }

    // Any reply that carries serverTime sets the clock, shown here for three different calls. The
    // last one sets it from 900 back to 50, so the clock may move backwards and callers must not
    // rely on it only growing.
    void repliesSyncTheServerClock()
    {
        Rig rig;
        rig.time.Advance(12900);
        QCOMPARE(rig.clock.Now(), 12); // before any sync: seconds since start
        rig.http.Queue(200, QByteArrayLiteral(R"({"serverTime":500})"));
        QVERIFY(RunToEnd(rig.time, rig.api.InfoAsync({})).Ok());
        // The sync came at 12.9 s and it is now 15.6 s, so 2.7 s have passed and 500 becomes 502.
        // Subtracting whole seconds, 15 less 12, would give 503.
        rig.time.Advance(2700);
        QCOMPARE(rig.clock.Now(), 502);
        QCOMPARE(rig.clock.SecondsUntil(510), 8);
        // A moment already past gives 0, not a negative count.
        QCOMPARE(rig.clock.SecondsUntil(10), 0);
        rig.http.Queue(200, QByteArrayLiteral(R"({"serverTime":900})"));
        QVERIFY(RunToEnd(rig.time, rig.api.MeAsync({})).Ok());
        QCOMPARE(rig.clock.Now(), 900);
        rig.http.Queue(200, QByteArrayLiteral(R"({"serverTime":50})"));
        QVERIFY(RunToEnd(rig.time, rig.api.WorldCardAsync({})).Ok());
        QCOMPARE(rig.clock.Now(), 50);
    }

    // Checks which calls take over the pair they receive. Sitting only returns it, so r1 stays
    // stored, while registering stores r2 and respawning stores r3. The steps share one rig, and
    // each expected token differs from the one before, so a missed adoption shows.
    void sessionOperations()
    {
        Rig rig;
        rig.SignIn();
        rig.http.Queue(200, TokenPair);
        const auto sat = RunToEnd(rig.time, rig.api.SitAsync(-42, {}));
        QVERIFY(sat.Ok());
        // A negative id keeps its minus sign in the path.
        QCOMPARE(rig.http.Requests.last().Path, QStringLiteral("api/v1/sitting/-42"));
        QCOMPARE(*rig.http.Requests.last().Body, QByteArray("{}"));
        QVERIFY(rig.Stored() == QStringLiteral("r1")); // returned, not adopted

        RegisterRequest reg;
        reg.Name = QStringLiteral("n");
        reg.TribeId = 3;
        rig.http.Queue(200, TokenPair);
        QVERIFY(RunToEnd(rig.time, rig.api.RegisterAsync(reg, {})).Ok());
        QCOMPARE(rig.http.Requests.last().Path, QStringLiteral("api/v1/registration"));
        QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r2")));

        rig.http.Queue(200, QByteArrayLiteral(R"({"open":true,"tribes":[{"id":1,"name":"t"}]})"));
        const auto options = RunToEnd(rig.time, rig.api.RegistrationOptionsAsync({}));
        QCOMPARE(options.Value()->Tribes.size(), 1);

        RespawnRequest respawn;
        respawn.Confirm = QStringLiteral("نعم");
        rig.http.Queue(200, QByteArrayLiteral(R"({"accessToken":"a3","refreshToken":"r3"})"));
        QVERIFY(RunToEnd(rig.time, rig.api.RespawnAsync(respawn, {})).Ok());
        QCOMPARE(rig.http.Requests.last().Path, QStringLiteral("api/v1/profile/respawn"));
        QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r3")));
    }

    // A token or ticket that cannot go into a header or an address as it is: the sign-in,
    // the refresh or the ticket fails as the server's fault, and the text reaches no header.
    void unusableTokensAreNeverSent_data()
    {
        QTest::addColumn<QString>("token");
        // A ticket is escaped into the address: only control characters and length refuse it.
        QTest::addColumn<bool>("ticket");
        QTest::newRow("CR") << QStringLiteral("at-1\rX-Injected: yes") << false;
        QTest::newRow("LF") << QStringLiteral("at-1\nX-Injected: yes") << false;
        QTest::newRow("CR LF") << QStringLiteral("at-1\r\nX-Injected: yes") << false;
        QTest::newRow("NUL") << (QStringLiteral("at-1") + QChar(0) + QStringLiteral("x")) << false;
        QTest::newRow("space") << QStringLiteral("at 1") << true;
        QTest::newRow("non-ASCII") << QStringLiteral("at-١٢") << true;
        // An equals sign is accepted only at the end of a token, so one in the middle is refused.
        // In a ticket it is escaped and does no harm.
        QTest::newRow("= inside") << QStringLiteral("at=1") << true;
        // 1 << 20 is 1,048,576 characters of an allowed letter, so length alone is the reason for
        // refusal.
        QTest::newRow("1 MB") << QString(1 << 20, u'a') << false;
    }
    void unusableTokensAreNeverSent()
    {
        QFETCH(QString, token);
        QFETCH(bool, ticket);
        // The JSON writer escapes control characters, so the reply stays valid JSON and the token
        // reaches the client's own check instead of failing as an unreadable body.
        auto pair = [](const QString &access, const QString &refresh) {
            return QJsonDocument(QJsonObject { { "accessToken", access }, { "refreshToken", refresh } })
                .toJson(QJsonDocument::Compact);
        };
        // Looks for the first four characters only. In the rows with a line break they stand
        // before it, "at-1", so a header cut or split at the break is still noticed, as is a
        // second header named by the injected text.
        auto carried = [&](const Rig &rig) {
            for (const RecordedRequest &r : rig.http.Requests)
                for (const auto &[name, value] : r.Headers)
                    if (value.contains(token.left(4).toUtf8()) || name.contains("Injected"))
                        return true;
            return false;
        };
        // As the access token of a sign-in: the sign-in fails and the next call goes bare.
        {
            Rig rig;
            rig.http.Queue(200, pair(token, QStringLiteral("r2")));
            const auto login = RunToEnd(rig.time, rig.api.LoginAsync("n", "p", std::nullopt, {}));
            QCOMPARE(login.Failure(), ApiFailure::Server);
            // The status stays 200 although the call failed, so a caller must judge by Failure()
            // and not by the status.
            QCOMPARE(login.Status(), 200);
            QVERIFY(!rig.api.HasAccessToken());
            QCOMPARE(rig.Stored(), std::nullopt);
            rig.http.Queue(200, "{}");
            RunToEnd(rig.time, rig.api.MeAsync({}));
            QVERIFY(rig.http.Requests.last().Header("Authorization").isEmpty());
            QVERIFY(!carried(rig));
        }
        // As the refresh token of a sign-in: nothing is adopted either.
        {
            Rig rig;
            // The access token is fine here and only the refresh token is bad. Both must be
            // checked before either is kept, or half a session would remain.
            rig.http.Queue(200, pair(QStringLiteral("a2"), token));
            QCOMPARE(RunToEnd(rig.time, rig.api.LoginAsync("n", "p", std::nullopt, {})).Failure(),
                ApiFailure::Server);
            QVERIFY(!rig.api.HasAccessToken());
            QCOMPARE(rig.Stored(), std::nullopt);
        }
        // As the answer of a refresh: the refresh fails, the call is not sent again.
        {
            Rig rig;
            rig.SignIn();
            rig.http.Queue(401);
            rig.http.Queue(200, pair(token, QStringLiteral("r2")));
            const auto me = RunToEnd(rig.time, rig.api.MeAsync({}));
            // The unusable pair makes the refresh fail, not the read, so the read ends as
            // SignedOut and not as Server. The old r1 stays stored because the server did not
            // refuse it.
            QCOMPARE(me.Failure(), ApiFailure::SignedOut);
            QCOMPARE(rig.Sent(QStringLiteral("me")), 1);
            QCOMPARE(rig.Stored(), std::optional<QString>(QStringLiteral("r1")));
            QVERIFY(!carried(rig));
        }
        // As a live ticket.
        {
            Rig rig;
            rig.SignIn();
            rig.http.Queue(200, QJsonDocument(QJsonObject { { "ticket", token } }).toJson());
            const auto got = RunToEnd(rig.time, rig.api.LiveTicketAsync({}));
            QCOMPARE(got.Ok(), ticket);
            QCOMPARE(got.Failure(), ticket ? ApiFailure::None : ApiFailure::Server);
        }
    }

    // The token uses the punctuation allowed besides letters and digits, with equals signs at the
    // end, and must go out unchanged. The ticket likewise comes back as the server wrote it, since
    // escaping belongs to building the address.
    void wellFormedTokensAreSent()
    {
        Rig rig;
        const QString token = QStringLiteral("eyJ0.aB-c_d~e+f/g==");
        rig.http.Queue(200,
            QJsonDocument(QJsonObject { { "accessToken", token }, { "refreshToken", "r-2" } })
                .toJson(QJsonDocument::Compact));
        QVERIFY(RunToEnd(rig.time, rig.api.LoginAsync("n", "p", std::nullopt, {})).Ok());
        rig.http.Queue(200, "{}");
        RunToEnd(rig.time, rig.api.MeAsync({}));
        QCOMPARE(rig.http.Requests.last().Header("Authorization"), "Bearer " + token.toLatin1());
        rig.http.Queue(200, R"({"ticket":"t+1/2="})");
        QCOMPARE(RunToEnd(rig.time, rig.api.LiveTicketAsync({})).Value()->Ticket, QStringLiteral("t+1/2="));
        QVERIFY(!ApiClient::IsToken(QString()));
        // Trailing equals signs need at least one other character before them. The next two checks
        // pin the length limit as inclusive.
        QVERIFY(!ApiClient::IsToken(QStringLiteral("==")));
        QVERIFY(ApiClient::IsToken(QString(ApiClient::MaxTokenLength, u'a')));
        QVERIFY(!ApiClient::IsToken(QString(ApiClient::MaxTokenLength + 1, u'a')));
    }

    // A slash inside a name must become %2F, or it would split one path piece into two. The Arabic
    // letter turns into its two UTF-8 bytes, D8 and AC, and the tilde is left alone.
    void escapesPathPieces()
    {
        QCOMPARE(ApiClient::Seg(QStringLiteral("a b/ج~")), QStringLiteral("a%20b%2F%D8%AC~"));
        // This number is one past 2^53 in size, which a double cannot hold: going through one
        // would give ...992. The next check rules out digit grouping and exponent form.
        QCOMPARE(ApiClient::Seg(qint64(-9007199254740993LL)), QStringLiteral("-9007199254740993"));
        QCOMPARE(ApiClient::Seg(qint64(1234567)), QStringLiteral("1234567"));
    }
};

// Runs the tests under a core application without a GUI. The moc output is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
