/*
 * Checks the client's social sign-in calls against a scripted transport: the requests they send,
 * the replies they read, and when a returned token pair replaces the current one. Most tests build
 * a Session, queue replies, run one call to its end with Await, then look at the recorded
 * requests, the stored refresh token or the next bearer token. The remaining tests need no
 * transport and cover the verifier and challenge helpers, the reading of callback links and the
 * constant texts.
 */
#include "ApiRig.h"
#include "Conformance.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// QCoro::waitFor needs a default-constructible result; ApiResult has none.
template <class T> T Await(QCoro::Task<T> task)
{
    // Wraps the result in std::optional, which can be default-constructed. The task is moved in as
    // a parameter, so it lives in the coroutine's own frame until the wait ends.
    auto wrapped = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<T>> { co_return co_await std::move(t); };
    // The optional is filled once the task has finished, so it can be read directly; an exception
    // from the task leaves through waitFor instead.
    return *QCoro::waitFor(wrapped(std::move(task)));
}

// Takes ints so that byte values above 127 can be written plainly; a braced list of char would
// reject them as narrowing where char is signed.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// A client over a scripted transport, signed in with the pair a1/r1.
struct Session : ApiRig {
    Session() { SignIn(); }
    // Reads the saved refresh token back from the token store; an empty text stands for none.
    QString Stored() { return QCoro::waitFor(tokens.LoadAsync({})).value_or(QString()); }
    // The bearer token that the next call carries.
    QByteArray NextBearer()
    {
        // Empties the record first, so the request read below can only come from this call.
        http.Requests.clear();
        Await(api.IdentitiesAsync({}));
        return http.Requests.last().Header("Authorization");
    }
};

// Differs from the a1/r1 pair of SignIn(), so a test can tell whether the pair was adopted. Some
// tests also splice it into a larger reply as its tokens object.
const QByteArray NewPair = R"({"accessToken":"a9","refreshToken":"r9","serverTime":1767225600})";

// Lists each call with the method, path and body it must send. The closing flag is true for
// live/ticket and the me/ paths, and false for the auth/ paths. Both the row builder and the test
// call this function, so it must give the same list each time.
QList<OperationCase> Operations()
{
    SocialRegisterRequest reg;
    reg.Ticket = QStringLiteral("t1");
    reg.Name = QStringLiteral("علي");
    reg.Email = QStringLiteral("a@b.c");
    reg.TribeId = 2;
    reg.QuarterId = 3;
    SocialLinkPasswordRequest link;
    link.Ticket = QStringLiteral("t2");
    link.Name = QStringLiteral("n");
    link.Password = QStringLiteral("p");
    link.Device = QStringLiteral("Pixel 7");
    return {
        { "live ticket", Op([](ApiClient &a, auto ct) { return a.LiveTicketAsync(ct); }), "POST",
            "live/ticket", std::nullopt, true },
        { "providers", Op([](ApiClient &a, auto ct) { return a.SocialProvidersAsync(ct); }), "GET",
            "auth/social/providers", std::nullopt, false },
        { "finish signed out", Op([](ApiClient &a, auto ct) {
             // The third argument chooses the path: false sends to auth/social/finish, true to
             // me/identities/finish. The device is written into the body only when there is one,
             // as the next case shows.
             return a.SocialFinishAsync("c1", "v1", false, QStringLiteral("Pixel"), ct);
         }),
            "POST", "auth/social/finish", QByteArray(R"({"code":"c1","verifier":"v1","device":"Pixel"})"),
            false },
        { "finish signed in, no device",
            Op([](ApiClient &a, auto ct) { return a.SocialFinishAsync("c1", "v1", true, std::nullopt, ct); }),
            "POST", "me/identities/finish", QByteArray(R"({"code":"c1","verifier":"v1"})"), true },
        { "register", Op([reg](ApiClient &a, auto ct) { return a.SocialRegisterAsync(reg, ct); }), "POST",
            "auth/social/register",
            QByteArray(R"({"ticket":"t1","name":"علي","email":"a@b.c","tribeId":2,"quarterId":3})"), false },
        { "link with password",
            Op([link](ApiClient &a, auto ct) { return a.SocialLinkWithPasswordAsync(link, ct); }), "POST",
            "auth/social/link-password",
            QByteArray(R"({"ticket":"t2","name":"n","password":"p","device":"Pixel 7"})"), false },
        { "identities", Op([](ApiClient &a, auto ct) { return a.IdentitiesAsync(ct); }), "GET",
            "me/identities", std::nullopt, true },
        { "unlink", Op([](ApiClient &a, auto ct) { return a.UnlinkAsync("google", ct); }), "DELETE",
            "me/identities/google", std::nullopt, true },
        { "unlink escaped", Op([](ApiClient &a, auto ct) { return a.UnlinkAsync("a/b c?", ct); }), "DELETE",
            "me/identities/a%2Fb%20c%3F", std::nullopt, true },
    };
}

} // namespace

class TestSocialSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operations_data() { AddOperationRows(Operations()); }
    void operations() { CheckFetchedOperation(Operations()); }

    // The start carries a fresh challenge, so its body is checked against the attempt it gave.
    void start_data()
    {
        // A null purpose means sign-in and goes to the auth/ path; link and confirm go to the me/
        // path.
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("sign-in") << QString() << "api/v1/auth/social/start" << false;
        QTest::newRow("link") << "link"
                              << "api/v1/me/identities/start" << true;
        QTest::newRow("confirm") << "confirm"
                                 << "api/v1/me/identities/start" << true;
    }
    void start()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, path);
        QFETCH(bool, refreshes);
        PathReplies replies;
        // Answers the refresh request, so that a retry can go out with a9.
        replies.insert("auth/refresh", HttpReply { 200, QByteArray(NewPair) });
        Session s;
        // The first send meets this 401. With refreshes true the client then asks for a new pair
        // and sends again, which makes three requests; with false it stops after one.
        s.http.Queue(401, R"({"code":"unauthorized"})");
        s.http.SetHandler(replies.Handler(HttpReply { 200, "{\"url\":\"https://accounts.example/o?x=1\"}" }));
        const auto result = Await(s.api.SocialStartAsync("google", purpose, {}));

        // Copied, not referenced, and checked for both outcomes, since the first send looks the
        // same whether or not a retry follows.
        const RecordedRequest sent = s.http.Requests.first();
        QCOMPARE(sent.Method, QStringLiteral("POST"));
        QCOMPARE(sent.Path, path);
        // The bearer token goes along even on the sign-in path, although a 401 there does not lead
        // to a refresh.
        QCOMPARE(sent.Header("Authorization"), QByteArray("Bearer a1"));
        const QJsonObject body = sent.Json().object();
        // QJsonObject returns its keys in alphabetical order, so the list must be written that way
        // whatever order the client used.
        QCOMPARE(body.keys(), QStringList({ "challenge", "provider", "purpose" }));
        QCOMPARE(body["provider"].toString(), QStringLiteral("google"));
        // The fallback "-" tells a missing purpose from an empty one: a null purpose must still be
        // sent, as an empty text.
        QCOMPARE(body["purpose"].toString(QStringLiteral("-")), purpose.isNull() ? QString("") : purpose);

        if (!refreshes) {
            QCOMPARE(s.http.Requests.size(), 1);
            QCOMPARE(result.Failure(), ApiFailure::SignedOut);
            QVERIFY(!result.Value());
            return;
        }
        // The order is the start refused with 401, the refresh, then the start again with the new
        // token.
        QCOMPARE(s.http.Requests.size(), 3);
        QCOMPARE(s.http.Requests[2].Path, path);
        QCOMPARE(s.http.Requests[2].Header("Authorization"), QByteArray("Bearer a9"));
        QVERIFY(result.Ok());
        QCOMPARE(result.Value()->Url, QStringLiteral("https://accounts.example/o?x=1"));
        const QString verifier = result.Value()->Verifier;
        // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters without
        // padding.
        QCOMPARE(verifier.size(), 43);
        // Both sends of one attempt carry the challenge of the verifier it hands back.
        QCOMPARE(body["challenge"].toString(), ApiClient::Challenge(verifier));
        QCOMPARE(s.http.Requests[2].Json().object()["challenge"].toString(), ApiClient::Challenge(verifier));
    }

    void startWithAnAddressNotToOpen_data()
    {
        // Each reply arrives with status 200 but has no address fit to open: a script, a local
        // file, plain http to a public host, or none at all.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("script") << QByteArray("{\"url\":\"javascript:alert(1)\"}");
        QTest::newRow("file") << QByteArray("{\"url\":\"file:///etc/passwd\"}");
        QTest::newRow("plain http away") << QByteArray("{\"url\":\"http://accounts.example/o\"}");
        QTest::newRow("none") << QByteArray("{}");
    }
    void startWithAnAddressNotToOpen()
    {
        QFETCH(QByteArray, reply);
        Session s;
        s.http.Queue(200, reply);
        const auto result = Await(s.api.SocialStartAsync("google", "", {}));
        // Reported as a server failure although the status stays 200, so a caller cannot judge
        // success by the status alone.
        QCOMPARE(result.Failure(), ApiFailure::Server);
        QCOMPARE(result.Status(), 200);
        QVERIFY(!result.Value());
    }

    void startFailureKeepsItsKindWithoutRetrySeconds()
    {
        Session s;
        s.http.Queue(429, R"({"code":"too_many_requests","message":"later","retryAfterSeconds":12})");
        const auto result = Await(s.api.SocialStartAsync("facebook", "", {}));
        QCOMPARE(result.Failure(), ApiFailure::Refused);
        QCOMPARE(result.Code(), QStringLiteral("too_many_requests"));
        QCOMPARE(result.Status(), 429);
        QCOMPARE(result.Message(), QStringLiteral("later"));
        // The reply asks for 12 seconds, but this call does not pass the number on; kind, code,
        // status and message do come through.
        QCOMPARE(result.RetryAfterSeconds(), 0);
        QVERIFY(!result.Value());

        // A bare 503 is a Server failure, unlike the 429 above, which counts as Refused.
        s.http.Queue(503);
        const auto down = Await(s.api.SocialStartAsync("facebook", "", {}));
        QCOMPARE(down.Failure(), ApiFailure::Server);
        QCOMPARE(down.Status(), 503);
    }

    void finishAdoptsTokensOnlyWhenPresent()
    {
        {
            Session s;
            // Linking a provider to a signed-in account returns no tokens, so the stored r1 and
            // the bearer a1 must both stay.
            s.http.Queue(200, R"({"kind":"linked","provider":"google"})");
            const auto result = Await(s.api.SocialFinishAsync("c", "v", true, std::nullopt, {}));
            QVERIFY(result.Ok());
            QCOMPARE(result.Value()->Kind, QString(SocialFinishKinds::Linked));
            QVERIFY(!result.Value()->Tokens);
            QVERIFY(!result.Value()->Ticket);
            QCOMPARE(s.Stored(), QStringLiteral("r1"));
            QCOMPARE(s.NextBearer(), QByteArray("Bearer a1"));
        }
        {
            Session s;
            // Puts NewPair in as a nested object and closes the outer one with the last brace.
            s.http.Queue(
                200, QByteArray(R"({"kind":"signed_in","provider":"google","tokens":)") + NewPair + "}");
            const auto result = Await(s.api.SocialFinishAsync("c", "v", false, std::nullopt, {}));
            QVERIFY(result.Ok());
            QCOMPARE(result.Value()->Tokens->AccessToken, QStringLiteral("a9"));
            // Both halves of the pair must change: the stored refresh token here, and the bearer
            // token of the next call below.
            QCOMPARE(s.Stored(), QStringLiteral("r9"));
            QCOMPARE(s.NextBearer(), QByteArray("Bearer a9"));
        }
        {
            // A refused finish carrying a body with tokens is a failure and adopts nothing.
            Session s;
            s.http.Queue(400, QByteArray(R"({"code":"social_expired","tokens":)") + NewPair + "}");
            const auto result = Await(s.api.SocialFinishAsync("c", "v", false, std::nullopt, {}));
            QCOMPARE(result.Code(), QString(SocialErrorCodes::Expired));
            QCOMPARE(s.Stored(), QStringLiteral("r1"));
        }
    }

    void finishReadsEveryKindOfReply()
    {
        Session s;
        // Each kind of reply fills its own fields and leaves the others empty; here there is a
        // ticket and an e-mail but no proof.
        s.http.Queue(200, R"({"kind":"register","provider":"facebook","ticket":"tk","email":"x@y.z"})");
        auto reg = Await(s.api.SocialFinishAsync("c", "v", false, std::nullopt, {}));
        QCOMPARE(reg.Value()->Kind, QString(SocialFinishKinds::Register));
        QCOMPARE(reg.Value()->Ticket.value_or("-"), QStringLiteral("tk"));
        QCOMPARE(reg.Value()->Email.value_or("-"), QStringLiteral("x@y.z"));
        QVERIFY(!reg.Value()->Proof);
        // An explicit null ticket must read the same as a missing one.
        s.http.Queue(200, R"({"kind":"confirmed","provider":"google","proof":"pf","ticket":null})");
        auto confirmed = Await(s.api.SocialFinishAsync("c", "v", true, std::nullopt, {}));
        QCOMPARE(confirmed.Value()->Proof.value_or("-"), QStringLiteral("pf"));
        QVERIFY(!confirmed.Value()->Ticket);
        // A garbled reply is the codec's error, not a crash.
        s.http.Queue(200, R"({"kind":7})");
        // The exception has to be caught inside a coroutine around co_await. The lambda captures
        // by reference, so it is kept in a named variable that outlives the wait.
        auto garbled = [&]() -> QCoro::Task<bool> {
            try {
                co_await s.api.SocialFinishAsync("c", "v", true, std::nullopt, {});
            } catch (const JsonFormatError &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(QCoro::waitFor(garbled()));
    }

    void registerLinkAndUnlinkAdoptThePair_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("register") << 0;
        QTest::newRow("link with password") << 1;
        QTest::newRow("unlink") << 2;
    }
    void registerLinkAndUnlinkAdoptThePair()
    {
        QFETCH(int, which);
        // One lambda can serve all three calls because they return the same result type; branches
        // with different types would not compile.
        auto call = [which](ApiClient &api) {
            if (which == 0)
                return Await(api.SocialRegisterAsync({}, {}));
            if (which == 1)
                return Await(api.SocialLinkWithPasswordAsync({}, {}));
            return Await(api.UnlinkAsync("google", {}));
        };
        Session s;
        // The refusal comes first, while r1 is still stored, to show that a failed call changes
        // nothing. The same call is then repeated with a good reply and must adopt the pair.
        s.http.Queue(409, R"({"code":"last_sign_in_method"})");
        const auto refused = call(s.api);
        QCOMPARE(refused.Code(), QString(SocialErrorCodes::LastMethod));
        QCOMPARE(s.Stored(), QStringLiteral("r1"));
        s.http.Queue(200, QByteArray(NewPair));
        QVERIFY(call(s.api).Ok());
        QCOMPARE(s.Stored(), QStringLiteral("r9"));
        QCOMPARE(s.NextBearer(), QByteArray("Bearer a9"));
    }

    void identitiesStartWithAnEmptyAvailableRecord()
    {
        Session s;
        // Leaves out available, which must still give a record with both providers false, not a
        // failure to read. The linked entry has no e-mail, so that stays empty.
        s.http.Queue(200, R"({"hasPassword":true,"linked":[{"provider":"google","linkedAt":1700000000}]})");
        const auto bare = Await(s.api.IdentitiesAsync({}));
        QVERIFY(bare.Value()->HasPassword);
        QVERIFY(!bare.Value()->Available.Google && !bare.Value()->Available.Facebook);
        QCOMPARE(bare.Value()->Linked.size(), 1);
        QCOMPARE(bare.Value()->Linked[0].LinkedAt, 1700000000LL);
        QVERIFY(!bare.Value()->Linked[0].Email);
        // The reverse case: hasPassword and linkedAt are missing, and the reply must still be
        // readable.
        s.http.Queue(
            200, R"({"available":{"facebook":true},"linked":[{"provider":"facebook","email":"f@b.c"}]})");
        const auto full = Await(s.api.IdentitiesAsync({}));
        QVERIFY(full.Value()->Available.Facebook && !full.Value()->Available.Google);
        QCOMPARE(full.Value()->Linked[0].Email.value_or("-"), QStringLiteral("f@b.c"));
    }

    void challengeMatchesTheRfcVector()
    {
        // RFC 7636, appendix B.
        const QByteArray octets = Bytes({ 116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173,
            187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121 });
        const QString verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
        // The 32 octets encode to the 43-character verifier, which ties the encoder to the
        // published example before the hash is involved.
        QCOMPARE(ApiClient::Base64Url(octets), verifier);
        // The challenge is the SHA-256 of the verifier's ASCII text, encoded the same way; hashing
        // the 32 raw octets instead would give another value.
        QCOMPARE(
            ApiClient::Challenge(verifier), QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void base64Url_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The bits of 251, 255, 191 split into 62, 63, 62, 63, the two values that url-safe Base64
        // writes as - and _ in place of + and /.
        QTest::newRow("url-safe alphabet") << Bytes({ 251, 255, 191 }) << "-_-_";
        QTest::newRow("one pad dropped") << Bytes({ 1, 2 }) << "AQI";
        // One byte gives two characters: 255 splits into 63 and 48, which are _ and w, and the two
        // = signs are left off.
        QTest::newRow("two pads dropped") << Bytes({ 255 }) << "_w";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void base64Url()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ApiClient::Base64Url(bytes), text);
    }

    void verifiersAreFreshAndWellFormed()
    {
        const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString v = ApiClient::NewVerifier();
            QVERIFY2(shape.match(v).hasMatch(), qPrintable(v));
            // A SHA-256 hash is also 32 bytes, so the challenge has the same 43-character shape as
            // the verifier.
            QVERIFY2(shape.match(ApiClient::Challenge(v)).hasMatch(), qPrintable(v));
            seen.insert(v);
        }
        // The set drops repeats, so its size is 50 only if no verifier came twice.
        QCOMPARE(seen.size(), 50);
    }

    void tryReadCallback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        const QString link = QStringLiteral("kavrolin://auth");
        // The escape %2B must come out as a plus; unknown names such as state are ignored.
        QTest::newRow("code, escaped plus") << link + "?code=a%2Bb&state=1" << true << "a+b"
                                            << "";
        // Scheme and host match in any case, while parameter names do not, as the Code row below
        // shows.
        QTest::newRow("capitals, error") << "KAVROLIN://AUTH?error=social_failed" << true << ""
                                         << "social_failed";
        // Both values are handed over when both are present; choosing between them is left to the
        // caller.
        QTest::newRow("code and error") << link + "?error=x&code=y" << true << "y"
                                        << "x";
        QTest::newRow("no query") << link << false << ""
                                  << "";
        QTest::newRow("empty query") << link + "?" << false << ""
                                     << "";
        QTest::newRow("no name") << link + "?=x" << false << ""
                                 << "";
        QTest::newRow("empty value") << link + "?code=" << false << ""
                                     << "";
        QTest::newRow("missing =") << link + "?code&error" << false << ""
                                   << "";
        // A part without = is skipped, so it neither sets the code to empty nor hides the good one
        // after it.
        QTest::newRow("missing = then a value") << link + "?code&code=5" << true << "5"
                                                << "";
        QTest::newRow("repeated name, later wins") << link + "?code=1&code=2" << true << "2"
                                                   << "";
        // The later value replaces the earlier one even when empty, which leaves neither code nor
        // error, and the link is refused.
        QTest::newRow("later empty wins") << link + "?code=1&code=" << false << ""
                                          << "";
        QTest::newRow("name is case-sensitive") << link + "?Code=1" << false << ""
                                                << "";
        QTest::newRow("only the first = splits") << link + "?code=a=b" << true << "a=b"
                                                 << "";
        // Form decoding would turn the plus into a space and change the code, so only percent
        // escapes are decoded.
        QTest::newRow("plus stays") << link + "?code=a+b" << true << "a+b"
                                    << "";
        QTest::newRow("invalid escape stays") << link + "?code=a%zz" << true << "a%zz"
                                              << "";
        QTest::newRow("cut escape stays") << link + "?code=a%2" << true << "a%2"
                                          << "";
        QTest::newRow("lone percent") << link + "?code=%" << true << "%"
                                      << "";
        // Each escape is judged by itself: %41 becomes A, %g1 is not hex and stays, and %2f
        // becomes a slash.
        QTest::newRow("mixed escapes") << link + "?code=%41%g1%2f" << true << "A%g1/"
                                       << "";
        // The two escaped bytes D8 B9 form one letter, so bytes must be gathered before they are
        // read as UTF-8.
        QTest::newRow("utf-8 escapes") << link + "?error=%D8%B9" << true << "" << QStringLiteral("ع");
        QTest::newRow("path before query") << link + "/x/y?code=q" << true << "q"
                                           << "";
        QTest::newRow("other scheme") << "https://auth?code=1" << false << ""
                                      << "";
        QTest::newRow("other host") << "kavrolin://login?code=1" << false << ""
                                    << "";
        QTest::newRow("prefix inside") << "x-kavrolin://auth?code=1" << false << ""
                                       << "";
        QTest::newRow("empty") << QString("") << false << ""
                               << "";
        QTest::newRow("none") << QString() << false << ""
                              << "";
    }
    void tryReadCallback()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QFETCH(QString, code);
        QFETCH(QString, error);
        // Filled beforehand to show that both outputs are overwritten on every path; a refused
        // link must leave them empty, not stale.
        QString gotCode = QStringLiteral("stale");
        QString gotError = QStringLiteral("stale");
        QCOMPARE(ApiClient::TryReadCallback(url, gotCode, gotError), accepted);
        QCOMPARE(gotCode, code);
        QCOMPARE(gotError, error);
    }

    void constantTables()
    {
        // These texts are compared with what the server and the app link use, so changing a
        // constant must fail here.
        QCOMPARE(QString(SocialProviders::AppScheme) + "://" + SocialProviders::AppCallbackHost,
            QStringLiteral("kavrolin://auth"));
        QCOMPARE(QString(SocialFinishKinds::LinkWithPassword), QStringLiteral("link_password"));
        QCOMPARE(QString(SocialErrorCodes::NotConfigured), QStringLiteral("provider_not_configured"));
        QCOMPARE(QString(SocialErrorCodes::LastMethod), QStringLiteral("last_sign_in_method"));
    }
};

// Creates a QCoreApplication without a GUI, which gives QCoro::waitFor an application to run its
// event loop under.
QTEST_GUILESS_MAIN(TestSocialSignIn)
#include "tst_social_sign_in.moc"
