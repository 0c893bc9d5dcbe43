/*
 * Drives WebRequestTransport against a FakeGameServer over real loopback TCP and checks what each
 * kind of answer becomes as an HttpReply. A whole answer keeps its status and body; a refused,
 * broken or aborted one becomes status 0 with an empty body; one with too large a body keeps its
 * status and is marked Unreadable. Tests create a VirtualClock before the transport and block on
 * the returned task with RunReal. Two times run side by side: sockets move in real time, while
 * deadlines and retry waits move when a test advances the VirtualClock. The last tests put an
 * ApiClient on top and destroy a transport with requests in flight.
 */
#include "ApiClient.h"
#include "FakeGameServer.h"
#include "JsonTextCodec.h"
#include "TestAsync.h"
#include "UiWatch.h"
#include "WebRequestTransport.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

HttpHeaders Bearer()
{
    return { { QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer t") } };
}

using Wire = FakeGameServer::Wire;

} // namespace

// Lets a Reply travel through a QVariant, which QTest columns and QFETCH need. The macro
// specializes a Qt template and has to stand at global scope, so the unnamed namespace closes
// before it and opens again after it.
Q_DECLARE_METATYPE(FakeGameServer::Reply)

namespace {

// Builds intact replies too: with Wire::Whole and a stream size, the server produces that many
// body bytes itself and body stays empty. announce says whether the length is declared in advance,
// which decides if the client can refuse at the headers or has to count as it reads.
FakeGameServer::Reply Broken(int status, QByteArray body, Wire mode, qint64 stream = 0, bool announce = true)
{
    FakeGameServer::Reply r;
    r.Status = status;
    r.Body = std::move(body);
    r.Mode = mode;
    r.StreamBytes = stream;
    r.Announce = announce;
    return r;
}

// A deflate body (a zlib stream) that decodes to bytes spaces.
QByteArray DeflateBomb(qint64 bytes)
{
    // qCompress writes a four-byte length before the zlib stream. HTTP's deflate coding is the
    // bare zlib stream, so those four bytes have to go or the client could not decode the body at
    // all.
    const QByteArray z = qCompress(QByteArray(bytes, ' '), 9);
    return z.mid(4);
}

} // namespace

// Each test has its own server, clock and transport, so indexes into Received start at 0 and no
// kept-alive connection passes from one test to the next.
class TestWebTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsToTheBaseWithItsOwnPath()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        // The doubled api is intended: the base path is /api and the request path adds
        // api/v1/info. Plain relative URL resolution against a base without its final slash would
        // replace the last segment and ask for /api/v1/info, which has no route here and would
        // give 404.
        server.On("GET", "/api/api/v1/info", 200, R"({"apiVersion":"v1"})");
        WebRequestTransport http(server.BaseUrl() + "api"); // no final "/"
        const HttpReply reply = RunReal(http.SendAsync("GET", "api/v1/info", std::nullopt, Bearer(), {}));
        QCOMPARE(reply.Status, 200);
        QCOMPARE(reply.Body, QByteArray(R"({"apiVersion":"v1"})"));
        QCOMPARE(server.Received.size(), 1);
        QCOMPARE(server.Received[0].Header("Authorization"), QByteArray("Bearer t"));
        QVERIFY(!server.Received[0].HasHeader("Content-Type"));
    }

    // Received is indexed in the order of sending: 0 sitting, 1 logout, 2 PUT, 3 DELETE. A request
    // added in between shifts the later indexes.
    void bodiesCarryTheirContentType()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("POST", "/api/v1/sitting/3", 200, "{}");
        server.On("POST", "/api/v1/auth/logout", 204);
        server.On("PUT", "/api/v1/x", 200, "{}");
        server.On("DELETE", "/api/v1/y", 200, "{}");
        WebRequestTransport http(server.BaseUrl());

        auto r = RunReal(http.SendAsync("POST", "api/v1/sitting/3", QByteArray("{}"), {}, {}));
        QCOMPARE(r.Status, 200);
        QCOMPARE(server.Received[0].Header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(server.Received[0].Body, QByteArray("{}"));

        // std::nullopt means no body at all, so even a POST then goes without a Content-Type.
        r = RunReal(http.SendAsync("POST", "api/v1/auth/logout", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 204);
        QCOMPARE(r.Body, QByteArray());
        QVERIFY(!server.Received[1].HasHeader("Content-Type"));

        // Four Arabic letters take eight bytes in UTF-8, so a body measured in characters or
        // encoded a second time would not arrive equal.
        const QByteArray arabic = QStringLiteral(R"({"name":"قرية"})").toUtf8();
        QCOMPARE(RunReal(http.SendAsync("PUT", "api/v1/x", arabic, {}, {})).Status, 200);
        QCOMPARE(server.Received[2].Method, QStringLiteral("PUT"));
        QCOMPARE(server.Received[2].Body, arabic);
        QCOMPARE(RunReal(http.SendAsync("DELETE", "api/v1/y", std::nullopt, {}, {})).Status, 200);
        QCOMPARE(server.Received[3].Method, QStringLiteral("DELETE"));
    }

    // Qt reports 4xx and 5xx as network errors although the server did answer. The transport has
    // to tell them from lost connections: status and body come through as sent, even when the body
    // is not JSON.
    void errorStatusesAreReplies()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        // No route is registered yet, so the first request gets the fake server's own 404 body.
        WebRequestTransport http(server.BaseUrl());
        const auto r = RunReal(http.SendAsync("GET", "api/v1/nothing", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 404);
        QCOMPARE(r.Body, QByteArray(R"({"code":"not_found","message":"no route"})"));
        server.On("GET", "/api/v1/boom", 503, "<html>down</html>");
        const auto s = RunReal(http.SendAsync("GET", "api/v1/boom", std::nullopt, {}, {}));
        QCOMPARE(s.Status, 503);
        QCOMPARE(s.Body, QByteArray("<html>down</html>"));
    }

    void redirectsAreNotFollowed()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/info", [&](const FakeGameServer::Request &) {
            return FakeGameServer::Reply { 302, {},
                { { "Location", (server.BaseUrl() + "api/v1/elsewhere").toUtf8() } } };
        });
        // The target exists, so a followed redirect would show up as status 200 and a second
        // received request. Qt 6 follows redirects by default, so the transport has to turn that
        // off.
        server.On("GET", "/api/v1/elsewhere", 200, "{}");
        WebRequestTransport http(server.BaseUrl());
        const auto r = RunReal(http.SendAsync("GET", "api/v1/info", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 302);
        QCOMPARE(server.Received.size(), 1);
    }

    void refusedConnectionHasNoAnswer()
    {
        VirtualClock time;
        QTcpServer probe;
        // With no port given the system picks a free one; closing the listener then leaves a port
        // number where a connect is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        WebRequestTransport http(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        const auto r = RunReal(http.SendAsync("GET", "api/v1/info", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 0);
        QCOMPARE(r.Body, QByteArray());
        QVERIFY(r.NoResponse());
    }

    // Whatever arrived before a failure, the reply is no answer: never a status with a part body.
    void brokenAnswersAreNoAnswer_data()
    {
        QTest::addColumn<FakeGameServer::Reply>("reply");
        const QByteArray token = R"({"accessToken":"a1","refreshToken":"r1"})";
        QTest::newRow("closed without an answer") << Broken(200, token, Wire::NoAnswer);
        QTest::newRow("closed mid-body") << Broken(200, token, Wire::CutBody);
        // Qt treats a complete 404 as an error as well, so this row checks that a cut error answer
        // is not passed on as a real 404.
        QTest::newRow("closed mid-body of an error") << Broken(404, R"({"code":"not_found"})", Wire::CutBody);
        QTest::newRow("not HTTP") << Broken(200, "\x01\xff garbage \x00\r\n\r\n", Wire::Garbage);
        // Begins like HTTP, but abc is no status number.
        QTest::newRow("bad status line") << Broken(200, "HTTP/1.1 abc\r\n\r\n{}", Wire::Garbage);
    }

    void brokenAnswersAreNoAnswer()
    {
        QFETCH(FakeGameServer::Reply, reply);
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/me", [&](const FakeGameServer::Request &) { return reply; });
        // The same reply sits behind a read and a sign-in, so the outcome cannot depend on the
        // method.
        server.On("POST", "/api/v1/auth/login", [&](const FakeGameServer::Request &) { return reply; });
        WebRequestTransport http(server.BaseUrl());
        for (const char *method : { "GET", "POST" }) {
            // Wrapping one side in QByteArray compares the text; two const char pointers would
            // compare addresses.
            const QString path = method == QByteArray("GET") ? "api/v1/me" : "api/v1/auth/login";
            const auto r = RunReal(http.SendAsync(method, path, std::nullopt, {}, {}));
            QCOMPARE(r.Status, 0);
            QCOMPARE(r.Body, QByteArray());
        }
    }

    // An answer whose body is more than the client takes, as sent or as it decodes, is an
    // answer that cannot be read: its status, no body.
    void oversizedAnswersAreUnreadable_data()
    {
        QTest::addColumn<FakeGameServer::Reply>("reply");
        const qint64 cap = WebRequestTransport::MaxBodyBytes;
        // One byte over: the smallest body that has to be refused. A body of exactly the cap is
        // accepted, as largeBodiesHoldNoMoreThanTheCap checks.
        QTest::newRow("announced above the cap") << Broken(200, {}, Wire::Whole, cap + 1);
        // With no declared length the client cannot know the size until it has read past the cap.
        QTest::newRow("unannounced above the cap") << Broken(200, {}, Wire::Whole, qint64(1) << 30, false);
        QTest::newRow("an error above the cap") << Broken(500, {}, Wire::Whole, cap + 1);
        // Decoded past the cap, and past the ratio Qt itself refuses.
        for (const qint64 mb : { 6, 64 }) {
            // Deflate shrinks a run of one byte about a thousandfold, so 6 MB of spaces travel as
            // roughly 6 KB. A limit on the bytes received would let that through; the decoded size
            // has to count.
            FakeGameServer::Reply bomb = Broken(200, DeflateBomb(mb * 1024 * 1024), Wire::Whole);
            // Qt decodes a deflate body by itself unless the request sets its own Accept-Encoding,
            // so the transport meets the expanded bytes.
            bomb.Headers = { { "Content-Encoding", "deflate" }, { "Content-Type", "application/json" } };
            QTest::newRow(qPrintable(QStringLiteral("%1 MB deflated into a few KB").arg(mb))) << bomb;
        }
    }
    void oversizedAnswersAreUnreadable()
    {
        QFETCH(FakeGameServer::Reply, reply);
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/villages/1", [&](const FakeGameServer::Request &) { return reply; });
        WebRequestTransport http(server.BaseUrl());
        UiWatch watch;
        const auto r = RunReal(http.SendAsync("GET", "api/v1/villages/1", std::nullopt, {}, {}), 60000);
        watch.Tick();
        // Unlike a broken answer, the status survives: the server did answer, and the caller can
        // tell this from having no connection.
        QCOMPARE(r.Status, reply.Status);
        QVERIFY(r.Unreadable);
        QCOMPARE(r.Body, QByteArray());
        // An unreadable answer is not asked for again by the transport.
        QCOMPARE(server.To("/api/v1/villages/1").size(), 1);
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
    }

    // What a large body costs while it comes: an announced one above the cap is refused at its
    // headers, an unannounced one is held up to the cap and let go, one at the cap is held
    // once. Qt holds its read buffer of an announced body; of one without a length its network
    // thread may take what the connection has waiting (the TCP receive window) at once.
    void largeBodiesHoldNoMoreThanTheCap_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("announce");
        QTest::addColumn<bool>("whole"); // else an answer that cannot be read
        // Upper bound, exclusive, on the memory growth the watch may report for the row.
        QTest::addColumn<qint64>("memory");
        const qint64 cap = WebRequestTransport::MaxBodyBytes;
        const qint64 buffer = 1024 * 1024;
        const qint64 window = 8 * 1024 * 1024;
        QTest::newRow("1 GB announced") << (qint64(1) << 30) << true << false << buffer;
        QTest::newRow("1 GB unannounced") << (qint64(1) << 30) << false << false << cap + window;
        // The cap is inclusive: these two rows expect the body whole, down to its size.
        QTest::newRow("the cap, announced") << cap << true << true << cap + buffer;
        QTest::newRow("the cap, unannounced") << cap << false << true << cap + window;
    }
    void largeBodiesHoldNoMoreThanTheCap()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, announce);
        QFETCH(bool, whole);
        QFETCH(qint64, memory);
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/map",
            [&](const FakeGameServer::Request &) { return Broken(200, {}, Wire::Whole, bytes, announce); });
        WebRequestTransport http(server.BaseUrl());
        UiWatch watch;
        const auto r = RunReal(http.SendAsync("GET", "api/v1/map", std::nullopt, {}, {}), 60000);
        watch.Tick();
        QCOMPARE(r.Status, 200);
        QCOMPARE(r.Unreadable, !whole);
        // A refused body leaves nothing behind, not even the part read before the cap was passed.
        QCOMPARE(r.Body.size(), whole ? bytes : 0);
        QVERIFY2(watch.PeakGrowth() < memory, qPrintable(watch.Report()));
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
    }

    void slowBodyMeetsTheDeadline()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        FakeGameServer::Reply slow = Broken(200, R"({"name":"w"})", Wire::Trickle);
        slow.TrickleMs = 5;
        // The handler captures slow by reference, so changing TrickleMs later alters the next
        // answer without a new route.
        server.On("GET", "/api/v1/world", [&](const FakeGameServer::Request &) { return slow; });
        WebRequestTransport http(server.BaseUrl());
        // Within the deadline a slow body is read whole...
        auto r = RunReal(http.SendAsync("GET", "api/v1/world", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 200);
        QCOMPARE(r.Body, slow.Body);
        // ...beyond it the request is aborted, whatever has come.
        slow.TrickleMs = 1000;
        auto late = http.SendAsync("GET", "api/v1/world", std::nullopt, {}, {});
        QTRY_COMPARE(server.Received.size(), 2);
        QTest::qWait(1100); // real time for the first of the body's bytes, one a second
        // The body has 12 bytes, so at one a second it needs about 12 real seconds and only about
        // one has passed. The virtual clock jumps the whole deadline in one step, and the abort
        // meets an answer still under way.
        time.Advance(WebRequestTransport::TimeoutSeconds * 1000);
        r = RunReal(std::move(late));
        QCOMPARE(r.Status, 0);
        QCOMPARE(r.Body, QByteArray());
    }

    // Qt would send a request again on a new connection when the server closes without
    // answering: an order must not reach the server twice, and a read is re-sent by its caller.
    void requestsGoOutOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<bool>("reused");
        // Four methods by body by connection make 16 combinations; GET with a body is left out for
        // both connections, which leaves 14 rows.
        for (const char *method : { "GET", "POST", "PUT", "DELETE" })
            for (const bool withBody : { true, false })
                for (const bool reused : { false, true })
                    if (method != QByteArray("GET") || !withBody)
                        QTest::addRow("%s %s, %s connection", method,
                            withBody ? "with a body" : "without one", reused ? "reused" : "fresh")
                            << QString::fromLatin1(method) << withBody << reused;
    }

    void requestsGoOutOnce()
    {
        QFETCH(QString, method);
        QFETCH(bool, withBody);
        QFETCH(bool, reused);
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/ping", 200, "{}");
        server.On(method, "/api/v1/order",
            [](const FakeGameServer::Request &) { return Broken(200, "{}", Wire::NoAnswer); });
        WebRequestTransport http(server.BaseUrl());
        // The ping is answered normally and leaves an idle connection for the order to take. A
        // close without an answer on such a reused connection is the usual case in which an HTTP
        // client resends by itself.
        if (reused)
            QCOMPARE(RunReal(http.SendAsync("GET", "api/v1/ping", std::nullopt, {}, {})).Status, 200);
        const std::optional<QByteArray> body
            = withBody ? std::optional(QByteArray(R"({"n":1})")) : std::nullopt;
        const auto r = RunReal(http.SendAsync(method, "api/v1/order", body, {}, {}));
        QCOMPARE(r.Status, 0);
        QTest::qWait(100); // no resend comes: one would follow within milliseconds
        const auto orders = server.To("/api/v1/order");
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].Body, body.value_or(QByteArray()));
        QCOMPARE(orders[0].HasHeader("Content-Type"), withBody);
        // The ping and one order, nothing else.
        if (reused)
            QCOMPARE(server.Received.size(), 2);
    }

    // Over the real transport, a reply cut short is no answer to the client: a read is sent
    // again and ends offline, a sign-in is sent once and adopts nothing.
    void cutRepliesAreRetriedAsNoAnswer()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        // The JSON in the cut reply holds a full token pair, so adopting anything from it would
        // show up in the checks below.
        const auto cut = [](const FakeGameServer::Request &) {
            return Broken(200, R"({"accessToken":"a1","refreshToken":"r1","serverTime":5})", Wire::CutBody);
        };
        server.On("GET", "/api/v1/me", cut);
        server.On("POST", "/api/v1/auth/login", cut);
        WebRequestTransport http(server.BaseUrl());
        JsonTextCodec json;
        InMemoryTokenStore tokens;
        ServerClock clock([&] { return time.MonotonicSeconds(); });
        // The client is given plain pointers; the objects they point to are declared before it and
        // so are destroyed after it.
        ApiClient api(&http, &json, &tokens, &clock);
        int lost = 0;
        connect(&api, &ApiClient::ConnectionLost, this, [&] { ++lost; });
        // Real time for the loopback, virtual time for the waits between sends.
        const auto drive = [&](auto task) {
            // Each round gives 20 ms of real time and 500 ms of virtual time, at most about 2 s
            // real and 50 s virtual. A 15 s deadline thus passes in 30 rounds, about 600 ms real,
            // so a loopback answer has to come sooner than that to count as cut rather than late.
            for (int i = 0; i < 100 && !task.isReady(); ++i) {
                QTest::qWait(20);
                time.Advance(500);
            }
            return RunReal(std::move(task));
        };

        const auto me = drive(api.MeAsync({}));
        QCOMPARE(me.Failure(), ApiFailure::Offline);
        // One send and two repeats, yet the loss is signalled once, not per attempt.
        QCOMPARE(server.To("/api/v1/me").size(), 3);
        QCOMPARE(lost, 1);

        const auto login = drive(api.LoginAsync("n", "p", std::nullopt, {}));
        QCOMPARE(login.Failure(), ApiFailure::Offline);
        QCOMPARE(server.To("/api/v1/auth/login").size(), 1);
        QVERIFY(!api.HasAccessToken());
        QCOMPARE(RunToEnd(time, tokens.LoadAsync({})), std::optional<QString>());
        // Still 1: the failed sign-in adds no second signal.
        QCOMPARE(lost, 1);
    }

    void deadlineAndCancellationAbort()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/slow", [](const FakeGameServer::Request &) {
            FakeGameServer::Reply r;
            // The server takes the request and leaves it unanswered, so only the deadline or a
            // cancellation can end it.
            r.Hold = true;
            return r;
        });
        WebRequestTransport http(server.BaseUrl());

        // The whole request gets 15 s.
        auto slow = http.SendAsync("GET", "api/v1/slow", std::nullopt, {}, {});
        QTRY_COMPARE(server.Received.size(), 1);
        time.Advance(14000);
        // Turns the event loop so that an abort fired too early would have finished the task by
        // now. The next 1000 ms then complete 14000 to 15000.
        QTest::qWait(20); // not aborted before its 15 s
        QVERIFY(!slow.isReady());
        time.Advance(1000);
        const auto r = RunReal(std::move(slow));
        QCOMPARE(r.Status, 0);

        // Cancellation aborts at once.
        std::stop_source stop;
        auto cancelled = http.SendAsync("GET", "api/v1/slow", std::nullopt, {}, stop.get_token());
        // Waits until the request has reached the server, so the stop hits one in flight rather
        // than one not yet sent.
        QTRY_COMPARE(server.Received.size(), 2);
        stop.request_stop();
        QCOMPARE(RunReal(std::move(cancelled)).Status, 0);

        // Already cancelled: nothing is sent.
        QCOMPARE(RunReal(http.SendAsync("GET", "api/v1/slow", std::nullopt, {}, stop.get_token())).Status, 0);
        QTest::qWait(20); // nothing more reaches the server
        // The two earlier requests; the one with the stopped token added none.
        QCOMPARE(server.Received.size(), 2);
    }

    void goingEndsWhatIsInFlight()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        FakeGameServer::Reply held;
        held.Hold = true;
        server.On("GET", "/api/v1/slow", [held](const FakeGameServer::Request &) { return held; });
        server.On("POST", "/api/v1/slow", [held](const FakeGameServer::Request &) { return held; });
        auto http = std::make_unique<WebRequestTransport>(server.BaseUrl());
        // The outcomes are declared before the tasks that write to them, so they outlive them.
        testasync::Outcome<HttpReply> read, order;
        auto readTask
            = testasync::Capture(http->SendAsync("GET", "api/v1/slow", std::nullopt, {}, {}), &read);
        auto orderTask
            = testasync::Capture(http->SendAsync("POST", "api/v1/slow", QByteArray("{}"), {}, {}), &order);
        QTRY_COMPARE(server.Received.size(), 2);

        // No caller is left waiting on a reply that goes with the transport.
        http.reset();
        // Checked straight after reset, with no turn of the event loop between: both tasks have to
        // finish inside the transport's destruction. A completion left for a later event would
        // fail here.
        QVERIFY(read.done && order.done);
        QCOMPARE(read.value->Status, 0);
        QCOMPARE(order.value->Status, 0);
        QVERIFY(read.value->Body.isEmpty() && order.value->Body.isEmpty());
    }
};

// Sets up a QCoreApplication, whose event loop the sockets and timers need, without asking for a
// display. The moc include follows because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestWebTransport)
#include "tst_web_transport.moc"
