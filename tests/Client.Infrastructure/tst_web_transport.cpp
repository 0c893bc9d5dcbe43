#include "FakeGameServer.h"
#include "TestAsync.h"
#include "WebRequestTransport.h"

#include <QTcpServer>
#include <QTest>

namespace {

HttpHeaders Bearer()
{
    return { { QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer t") } };
}

} // namespace

class TestWebTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsToTheBaseWithItsOwnPath()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/api/v1/info", 200, R"({"apiVersion":"v1"})");
        WebRequestTransport http(server.BaseUrl() + "api"); // no final "/"
        const HttpReply reply = RunReal(http.SendAsync("GET", "api/v1/info", std::nullopt, Bearer(), {}));
        QCOMPARE(reply.Status, 200);
        QCOMPARE(reply.Body, QStringLiteral(R"({"apiVersion":"v1"})"));
        QCOMPARE(server.Received.size(), 1);
        QCOMPARE(server.Received[0].Header("Authorization"), QByteArray("Bearer t"));
        QVERIFY(!server.Received[0].HasHeader("Content-Type"));
    }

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

        r = RunReal(http.SendAsync("POST", "api/v1/auth/logout", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 204);
        QCOMPARE(r.Body, QString());
        QVERIFY(!server.Received[1].HasHeader("Content-Type"));

        const QByteArray arabic = QStringLiteral(R"({"name":"قرية"})").toUtf8();
        QCOMPARE(RunReal(http.SendAsync("PUT", "api/v1/x", arabic, {}, {})).Status, 200);
        QCOMPARE(server.Received[2].Method, QStringLiteral("PUT"));
        QCOMPARE(server.Received[2].Body, arabic);
        QCOMPARE(RunReal(http.SendAsync("DELETE", "api/v1/y", std::nullopt, {}, {})).Status, 200);
        QCOMPARE(server.Received[3].Method, QStringLiteral("DELETE"));
    }

    void errorStatusesAreReplies()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        WebRequestTransport http(server.BaseUrl());
        const auto r = RunReal(http.SendAsync("GET", "api/v1/nothing", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 404);
        QCOMPARE(r.Body, QStringLiteral(R"({"code":"not_found","message":"no route"})"));
        server.On("GET", "/api/v1/boom", 503, "<html>down</html>");
        const auto s = RunReal(http.SendAsync("GET", "api/v1/boom", std::nullopt, {}, {}));
        QCOMPARE(s.Status, 503);
        QCOMPARE(s.Body, QStringLiteral("<html>down</html>"));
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
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        WebRequestTransport http(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        const auto r = RunReal(http.SendAsync("GET", "api/v1/info", std::nullopt, {}, {}));
        QCOMPARE(r.Status, 0);
        QCOMPARE(r.Body, QString());
        QVERIFY(r.NoResponse());
    }

    void deadlineAndCancellationAbort()
    {
        VirtualClock time;
        FakeGameServer server;
        QVERIFY(server.Listen());
        server.On("GET", "/api/v1/slow", [](const FakeGameServer::Request &) {
            FakeGameServer::Reply r;
            r.Hold = true;
            return r;
        });
        WebRequestTransport http(server.BaseUrl());

        // The whole request gets 15 s.
        auto slow = http.SendAsync("GET", "api/v1/slow", std::nullopt, {}, {});
        QTRY_COMPARE(server.Received.size(), 1);
        time.Advance(14000);
        QTest::qWait(20);
        QVERIFY(!slow.isReady());
        time.Advance(1000);
        const auto r = RunReal(std::move(slow));
        QCOMPARE(r.Status, 0);

        // Cancellation aborts at once.
        std::stop_source stop;
        auto cancelled = http.SendAsync("GET", "api/v1/slow", std::nullopt, {}, stop.get_token());
        QTRY_COMPARE(server.Received.size(), 2);
        stop.request_stop();
        QCOMPARE(RunReal(std::move(cancelled)).Status, 0);

        // Already cancelled: nothing is sent.
        QCOMPARE(RunReal(http.SendAsync("GET", "api/v1/slow", std::nullopt, {}, stop.get_token())).Status, 0);
        QTest::qWait(20);
        QCOMPARE(server.Received.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestWebTransport)
#include "tst_web_transport.moc"
