#include "ApiRig.h"
#include "LiveChannel.h"
#include "UiWatch.h"
#include "WebSocketConnection.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

namespace {

constexpr int Patience = 5000; // real ms for loopback traffic

// The channel as the application makes it: over the API's base address, with a ticket source
// that asks the API for a ticket.
struct Loopback : LoopbackRig {
    std::unique_ptr<LiveChannel> channel;
    QStringList words;
    QStringList tickets; // as the server saw them
    int ticketCalls = 0;
    bool offMainThread = false;

    explicit Loopback(const QString &base = {})
        : LoopbackRig(base)
    {
        server.On(
            QStringLiteral("POST"), QStringLiteral("/api/v1/live/ticket"), 200, R"({"ticket":"tk+/= 1"})");
        QObject::connect(&server, &FakeGameServer::LiveConnected, &server,
            [this](const QString &ticket) { tickets << ticket; });
        channel = std::make_unique<LiveChannel>(
            Address, [this](std::stop_token ct) -> QCoro::Task<std::optional<QString>> {
                ++ticketCalls;
                const auto result = co_await api.LiveTicketAsync(ct);
                if (result.Ok() && result.Value())
                    co_return result.Value()->Ticket;
                co_return std::nullopt;
            });
        channel->Handler = [this](const QString &word) {
            offMainThread
                = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
            words << word;
        };
    }
    ~Loopback()
    {
        channel.reset();
        Settle();
    }
    // Waits (in real time) until the channel sits in a back-off wait, and gives its length.
    // A ticket request in flight holds the transport's deadline, which no back-off equals.
    qint64 NextWait()
    {
        const qint64 deadline = WebRequestTransport::TimeoutSeconds * 1000;
        (void)QTest::qWaitFor(
            [&] { return time.NextDueInMs() >= 0 && time.NextDueInMs() != deadline; }, int(Patience));
        return time.NextDueInMs();
    }
};

// A loopback port where nothing listens: every connect is refused.
quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestLiveChannelLoopback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wordsArriveInOrderOnTheMainThread()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
        QCOMPARE(rig.tickets, QStringList { "tk+/= 1" }); // escaped on the way, intact on arrival
        QCOMPARE(rig.server.To("/api/v1/live/ticket").size(), 1);

        rig.server.SendWord(QStringLiteral("village"));
        rig.server.SendBinary("messages");
        rig.server.SendWord(QStringLiteral("chat"));
        rig.server.SendWord(QStringLiteral("reports"));
        rig.server.SendBinary(QByteArray(100, 'b'));
        rig.server.SendWord(QStringLiteral("broadcast"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words.size(), 4, Patience);
        QCOMPARE(rig.words, QStringList({ "village", "chat", "reports", "broadcast" }));
        QVERIFY(!rig.offMainThread);
        QCOMPARE(rig.time.NextDueInMs(), -1); // still listening, no wait
    }

    // Only the piece that ends a message is a word: the last frame of a fragmented message,
    // the last 64-byte piece of a long one.
    void fragmentsAndLongMessagesGiveTheirLastPiece()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        rig.server.SendFragments({ "vil", "lag", "e!!" });
        rig.server.SendWord(QString(64, u'x') + "tail!!");
        rig.server.SendWord(QString(64, u'y'));
        rig.server.SendWord(QString());
        rig.server.SendWord(QStringLiteral("قرية"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words.size(), 5, Patience);
        QCOMPARE(rig.words, QStringList({ "e!!", "tail!!", QString(64, u'y'), "", QStringLiteral("قرية") }));
    }

    void aServerCloseReconnectsAfterOneSecond()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        for (int round = 0; round < 3; ++round) {
            rig.server.CloseLive();
            QCOMPARE(rig.NextWait(), 1000); // the connection had worked: no growth
            QVERIFY(!rig.channel->Connected());
            QCOMPARE(rig.words, QStringList());
            rig.time.Advance(999);
            Settle();
            QCOMPARE(rig.ticketCalls, round + 1);
            rig.time.Advance(1);
            QTRY_COMPARE_WITH_TIMEOUT(rig.tickets.size(), round + 2, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
        }
        rig.server.SendWord(QStringLiteral("village"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words, QStringList { "village" }, Patience);
    }

    void refusedConnectionsBackOff_data()
    {
        QTest::addColumn<bool>("closedPort");
        QTest::newRow("nothing listens") << true;
        QTest::newRow("upgrade refused") << false;
    }
    void refusedConnectionsBackOff()
    {
        QFETCH(bool, closedPort);
        std::unique_ptr<Loopback> made;
        if (closedPort) {
            // The API answers; the socket address goes nowhere.
            made = std::make_unique<Loopback>();
            made->channel
                = std::make_unique<LiveChannel>(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()),
                    [rig = made.get()](std::stop_token) -> QCoro::Task<std::optional<QString>> {
                        ++rig->ticketCalls;
                        co_return QStringLiteral("t");
                    });
        } else {
            made = std::make_unique<Loopback>();
            made->server.RefuseLiveUpgrade = [](const QString &) { return true; };
        }
        Loopback &rig = *made;
        rig.channel->Start();
        for (const qint64 wait : { 1000, 2000, 4000, 8000 }) {
            QCOMPARE(rig.NextWait(), wait);
            QVERIFY(!rig.channel->Connected());
            rig.time.Advance(wait);
        }
        QCOMPARE(rig.NextWait(), 16000);
        QCOMPARE(rig.ticketCalls, 5);
        QCOMPARE(rig.server.LiveCount(), 0);
        if (!closedPort)
            QCOMPARE(rig.server.LiveUpgrades, 5);

        // Once the server takes it again, the channel connects and the wait starts over.
        rig.server.RefuseLiveUpgrade = nullptr;
        if (!closedPort) {
            rig.time.Advance(16000);
            QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
            rig.server.CloseLive();
            QCOMPARE(rig.NextWait(), 1000);
        }
    }

    // A ticket the server takes the socket for and then closes at once is a connection that
    // worked: the wait stays at 1 s.
    void aSocketClosedAtOnceRetriesEverySecond()
    {
        Loopback rig;
        int offered = 0;
        rig.server.AcceptLive = [&offered](const QString &) {
            ++offered;
            return false;
        };
        rig.channel->Start();
        for (int round = 1; round <= 3; ++round) {
            QCOMPARE(rig.NextWait(), 1000);
            QCOMPARE(offered, round);
            rig.time.Advance(1000);
        }
        QCOMPARE(rig.NextWait(), 1000);
        QVERIFY(rig.words.isEmpty());
    }

    void aRefusedTicketIsNoConnection()
    {
        Loopback rig;
        rig.server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/live/ticket"), 503);
        rig.channel->Start();
        QCOMPARE(rig.NextWait(), 1000);
        QCOMPARE(rig.server.LiveUpgrades, 0);
        // An unreadable ticket reply is one more failed attempt, not the end of the channel.
        rig.server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/live/ticket"), 200, "{\"ticket\":");
        rig.time.Advance(1000);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("live channel attempt failed unexpectedly"));
        QCOMPARE(rig.NextWait(), 2000);
        QCOMPARE(rig.ticketCalls, 2);
        rig.server.On(
            QStringLiteral("POST"), QStringLiteral("/api/v1/live/ticket"), 200, R"({"ticket":"ok"})");
        rig.time.Advance(2000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.tickets, QStringList { "ok" }, Patience);
    }

    void stopDuringAWaitEndsAllActivity()
    {
        Loopback rig;
        rig.server.RefuseLiveUpgrade = [](const QString &) { return true; };
        rig.channel->Start();
        QCOMPARE(rig.NextWait(), 1000);
        rig.channel->Stop();
        Settle();
        QCOMPARE(rig.time.Pending(), 0);
        rig.time.Advance(120000);
        QTest::qWait(50); // no new ticket and no new upgrade
        QCOMPARE(rig.ticketCalls, 1);
        QCOMPARE(rig.server.LiveUpgrades, 1);
    }

    void stopWhileListeningDropsTheSocket()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        rig.channel->Stop();
        QVERIFY(!rig.channel->Connected());
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 0, Patience);
        rig.server.SendWord(QStringLiteral("village"));
        QTest::qWait(50); // no word arrives
        QVERIFY(rig.words.isEmpty());
        QCOMPARE(rig.time.Pending(), 0);
    }

    void startOnARunningChannelStopsTheOldLoopFirst()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.tickets.size(), 2, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience); // the first socket went
        QTest::qWait(50); // no second socket comes
        QCOMPARE(rig.server.LiveCount(), 1);
        QCOMPARE(rig.ticketCalls, 2);
        rig.server.SendWord(QStringLiteral("chat"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words, QStringList { "chat" }, Patience);
        QTest::qWait(50); // no second copy of the word comes
        QCOMPARE(rig.words, QStringList { "chat" }); // one socket, one word
    }

    // The socket address carries the ticket: no log line may show it.
    void nothingLogsTheTicket()
    {
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
        {
            Loopback rig;
            rig.server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/live/ticket"), 200,
                R"({"ticket":"SECRET-77"})");
            rig.server.RefuseLiveUpgrade = [](const QString &) { return true; };
            rig.channel->Start();
            QCOMPARE(rig.NextWait(), 1000);
            rig.server.RefuseLiveUpgrade = nullptr;
            rig.time.Advance(1000);
            QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
            rig.server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/live/ticket"), 200, "{\"ticket\":");
            rig.server.CloseLive();
            QCOMPARE(rig.NextWait(), 1000);
            rig.time.Advance(1000);
            QCOMPARE(rig.NextWait(), 2000); // after the unreadable reply
        }
        qInstallMessageHandler(previous);
        QVERIFY(!logged.isEmpty()); // the unreadable reply was logged, without the address
        for (const QString &line : logged)
            QVERIFY2(!line.contains("SECRET") && !line.contains("ticket="), qPrintable(line));
    }

    void aServerThatVanishesIsALoss()
    {
        Loopback rig;
        auto server = std::make_unique<FakeGameServer>();
        QVERIFY(server->Listen());
        const QString base = server->BaseUrl();
        rig.channel = std::make_unique<LiveChannel>(
            base, [&rig](std::stop_token) -> QCoro::Task<std::optional<QString>> {
                ++rig.ticketCalls;
                co_return QStringLiteral("t");
            });
        rig.channel->Handler = [&rig](const QString &w) { rig.words << w; };
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(server->LiveCount(), 1, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
        server.reset();
        QCOMPARE(rig.NextWait(), 1000);
        QVERIFY(!rig.channel->Connected());
        rig.time.Advance(1000);
        QCOMPARE(rig.NextWait(), 2000); // nothing listens any more
    }

    // A hostile server floods the socket with words: the loop keeps answering, memory stays
    // put, and the words still arrive, a flood's repeats folded into one.
    void aFloodOfFramesCannotStarveTheLoop()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
        UiWatch watch;
        rig.server.FloodLive(200000, "village", "chat");
        QTRY_VERIFY_WITH_TIMEOUT(rig.words.contains("chat"), 60000);
        watch.Tick();
        QCOMPARE(rig.words.first(), QStringLiteral("village"));
        QCOMPARE(rig.words.last(), QStringLiteral("chat"));
        QVERIFY2(rig.words.size() < 2000, qPrintable(QString::number(rig.words.size())));
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
        QVERIFY2(watch.PeakGrowth() < 3 * 1024 * 1024, qPrintable(watch.Report()));
        QVERIFY(rig.channel->Connected());
    }

    // Frames and messages above a few KB close the socket as they arrive; the channel
    // reconnects after a second, as after any server close.
    void hugeFramesAndMessagesCloseTheSocket_data()
    {
        QTest::addColumn<bool>("oneFrame");
        QTest::newRow("one frame of 1 GB") << true;
        QTest::newRow("a message of 1 GB in 1 KB frames") << false;
    }
    void hugeFramesAndMessagesCloseTheSocket()
    {
        QFETCH(bool, oneFrame);
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(rig.channel->Connected(), Patience);
        UiWatch watch;
        if (oneFrame)
            rig.server.SendHugeFrame(qint64(1) << 30);
        else
            rig.server.SendEndlessMessage(qint64(1) << 30, 1024);
        QCOMPARE(rig.NextWait(), 1000);
        watch.Tick();
        QVERIFY(rig.words.isEmpty());
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
        QVERIFY2(watch.PeakGrowth() < 3 * 1024 * 1024, qPrintable(watch.Report()));
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 0, Patience);
    }

    // The largest message the limits allow still arrives; its last piece is the word.
    void messagesUpToTheLimitArrive()
    {
        Loopback rig;
        rig.channel->Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.LiveCount(), 1, Patience);
        rig.server.SendWord(QString(WebSocketConnection::MaxMessageBytes - 7, u'x') + "village");
        rig.server.SendWord(QStringLiteral("chat"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words.size(), 2, Patience);
        QCOMPARE(rig.words, QStringList({ QString(57, u'x') + "village", "chat" }));
        QVERIFY(rig.channel->Connected());
    }
};

QTEST_GUILESS_MAIN(TestLiveChannelLoopback)
#include "tst_live_channel_loopback.moc"
