/*
 * Drives LiveChannel through its connection loop without a network or real waiting: ask for a
 * ticket, open a socket, pass on received words, and wait before trying again. SocketScript and
 * Tickets tell the scripted sockets and the ticket source how each attempt should go, and record
 * what the channel did. Rig ties them to one channel and a virtual clock, so back-off times are
 * read and advanced exactly. Sockets wake their readers through the event loop, so tests call
 * Settle or a QTRY check before looking at results that depend on posted work.
 */
#include "AsyncValue.h"
#include "IJsonCodec.h"
#include "LiveChannel.h"
#include "TestAsync.h"
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <deque>

namespace {

// With end set to false the frame is a fragment whose message goes on in a later frame.
LiveFrame Text(const QString &word, bool end = true)
{
    return { LiveFrame::Kind::Text, word.toUtf8(), end };
}
LiveFrame Binary(const QByteArray &bytes)
{
    return { LiveFrame::Kind::Binary, bytes, true };
}
LiveFrame Close()
{
    return { LiveFrame::Kind::Close, {}, true };
}

// Resumes a waiting coroutine from the event loop, as a real socket does.
void WakeLater(AsyncValue<bool> wake)
{
    // The lambda holds its own copy, so the wake-up can still run after the socket that asked for
    // it is gone. It relies on copies of an AsyncValue sharing one state, as the waiting coroutine
    // holds another copy.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [wake]() mutable { wake.Set(true); }, Qt::QueuedConnection);
}

// Refuse throws the socket's own error type and Fault an unrelated one, so both kinds of failure
// can be tested. Hold stays in the connecting state until it is cancelled.
enum class Connect { Accept, Refuse, Fault, Hold };

// What the scripted sockets of one test do and what they saw.
struct SocketScript {
    std::deque<Connect> Plan; // one step per connect; Accept when empty
    QList<LiveFrame> Preload; // frames a socket holds from its start (received without waiting)
    QStringList Addresses;
    QList<qsizetype> Capacities;
    int Made = 0;
    int Alive = 0;
    // The newest socket, not owned here; null once that socket is destroyed.
    class ScriptedSocket *Current = nullptr;
};

class ScriptedSocket final : public ILiveSocket {
public:
    // Copies Preload when the socket is made, so a later change affects only later sockets, and
    // each new connection gets the same frames again.
    explicit ScriptedSocket(SocketScript &s)
        : _s(s)
        , _frames(s.Preload.begin(), s.Preload.end())
    {
        ++_s.Made;
        ++_s.Alive;
        _s.Current = this;
    }
    ~ScriptedSocket() override
    {
        --_s.Alive;
        // On a restart the old socket may be destroyed after the new one was made; without this
        // check it would wipe the pointer to the new one.
        if (_s.Current == this)
            _s.Current = nullptr;
    }

    QCoro::Task<void> ConnectAsync(QUrl address, std::stop_token ct) override
    {
        // Stored in its encoded form, so that a test compares the escapes themselves.
        _s.Addresses << address.toString(QUrl::FullyEncoded);
        Connect step = Connect::Accept;
        if (!_s.Plan.empty()) {
            step = _s.Plan.front();
            _s.Plan.pop_front();
        }
        if (step == Connect::Refuse)
            throw LiveSocketError("refused");
        if (step == Connect::Fault)
            throw std::logic_error("an odd fault");
        if (step == Connect::Hold)
            co_await AsyncValue<bool>().Wait(ct); // only a cancellation ends it
        // Reached only by an accepted connect; a refusal, fault or cancellation leaves the socket
        // closed.
        _open = true;
    }
    bool IsOpen() const override { return _open; }
    QCoro::Task<LiveFrame> ReceiveAsync(qsizetype capacity, std::stop_token ct) override
    {
        _s.Capacities << capacity;
        // A loop, because a wake-up only says that something may have changed; the conditions are
        // looked at again afterwards.
        while (_frames.empty() && !_lost && !_fault) {
            _wake.emplace();
            // A local copy, because Wake() empties _wake while this coroutine is still suspended
            // on it.
            const AsyncValue<bool> wake = *_wake;
            co_await wake.Wait(ct);
        }
        // Queued frames are handed out before a loss or fault is reported, so frames pushed before
        // Drop() still arrive.
        if (!_frames.empty()) {
            const LiveFrame frame = _frames.front();
            _frames.pop_front();
            // A close frame is returned like other frames, but from then on IsOpen() is false.
            if (frame.Type == LiveFrame::Kind::Close)
                _open = false;
            co_return frame;
        }
        if (_fault)
            throw std::logic_error("an odd fault");
        throw LiveSocketError("lost");
    }

    void Push(LiveFrame frame)
    {
        _frames.push_back(std::move(frame));
        Wake();
    }
    void Drop()
    {
        _lost = true;
        Wake();
    }
    void Fault()
    {
        _fault = true;
        Wake();
    }

private:
    void Wake()
    {
        // Without a waiting reader nothing is posted, and the frame stays queued for the next
        // receive. The reset below makes two quick pushes post one wake-up: the reader takes the
        // first frame, and its next receive finds the second without waiting.
        if (_wake)
            WakeLater(*_wake);
        _wake.reset();
    }
    SocketScript &_s;
    std::deque<LiveFrame> _frames;
    std::optional<AsyncValue<bool>> _wake;
    bool _open = false;
    bool _lost = false;
    bool _fault = false;
};

// The ticket source: a plan of steps, then the default ticket.
struct Tickets {
    enum class Step { Give, None, Fault, Unreadable, Hold };
    std::deque<Step> Plan;
    QString Ticket = QStringLiteral("t1");
    int Calls = 0;
    std::optional<AsyncValue<bool>> Held;

    LiveChannel::TicketSource Source()
    {
        // Captures this, so the Tickets object must outlive the channel that calls the source.
        return [this](std::stop_token ct) -> QCoro::Task<std::optional<QString>> {
            ++Calls;
            Step step = Step::Give;
            if (!Plan.empty()) {
                step = Plan.front();
                Plan.pop_front();
            }
            if (step == Step::None)
                co_return std::nullopt;
            if (step == Step::Fault)
                throw std::runtime_error("an odd fault");
            if (step == Step::Unreadable)
                throw JsonFormatError(QStringLiteral("garbage"));
            if (step == Step::Hold) {
                Held.emplace();
                const AsyncValue<bool> held = *Held;
                co_await held.Wait(ct);
            }
            // Read only now, so a held call returns the ticket as it stands when it is released.
            co_return Ticket;
        };
    }
};

struct Rig {
    VirtualClock time;
    SocketScript script;
    Tickets tickets;
    QStringList words;
    // Declared last and so destroyed first, because the channel's callbacks refer to script,
    // tickets and words above.
    std::unique_ptr<LiveChannel> channel;

    explicit Rig(const QString &base = QStringLiteral("https://game.example/"))
    {
        // Each attempt that gets as far as a connection calls this factory, so all sockets of a
        // rig share one script.
        channel = std::make_unique<LiveChannel>(
            base, tickets.Source(), [this] { return std::make_unique<ScriptedSocket>(script); });
        channel->Handler = [this](const QString &w) { words << w; };
    }
    // A stopped loop ends on the event loop: let it, while its clock and sockets still exist.
    ~Rig()
    {
        channel.reset();
        Settle();
    }
    // The wait the channel is in now, in ms (-1 for none), once posted work has run.
    qint64 Wait()
    {
        Settle();
        return time.NextDueInMs();
    }
};

} // namespace

class TestLiveChannel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void socketAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("address");
        // The scheme is matched without regard to case, while the capital in the path must
        // survive.
        QTest::newRow("https in capitals") << "HTTPS://game.example/Base/"
                                           << "abc"
                                           << "wss://game.example/Base/api/v1/live?ticket=abc";
        QTest::newRow("http, slash added") << "http://127.0.0.1:8080"
                                           << "abc"
                                           << "ws://127.0.0.1:8080/api/v1/live?ticket=abc";
        QTest::newRow("mixed-case http") << "hTTp://10.0.0.2/x"
                                         << "abc"
                                         << "ws://10.0.0.2/x/api/v1/live?ticket=abc";
        QTest::newRow("other scheme unchanged") << "wss://game.example/"
                                                << "abc"
                                                << "wss://game.example/api/v1/live?ticket=abc";
        // Characters with a meaning in a query must be escaped: + becomes %2B, & becomes %26, and
        // a space becomes %20 rather than +. The tilde stays as it is.
        QTest::newRow("ticket escaped") << "https://game.example/"
                                        << "a+b/c=d&e f%~"
                                        << "wss://game.example/api/v1/live?ticket=a%2Bb%2Fc%3Dd%26e%20f%25~";
        QTest::newRow("non-ASCII ticket") << "https://game.example/" << QStringLiteral("ت")
                                          << "wss://game.example/api/v1/live?ticket=%D8%AA";
        // An empty ticket still leads to a connection, unlike a missing one, which counts as a
        // failed attempt.
        QTest::newRow("empty ticket is used") << "https://game.example/"
                                              << ""
                                              << "wss://game.example/api/v1/live?ticket=";
    }
    void socketAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, ticket);
        QFETCH(QString, address);
        Rig rig(base);
        rig.tickets.Ticket = ticket;
        rig.channel->Start();
        // No Settle is needed: neither the ticket source nor the connect waits here, so Start()
        // gets this far before it returns.
        QCOMPARE(rig.script.Addresses, QStringList { address });
    }

    void wordsArePostedAndTheHandlerLookedUpWhenTheyRun()
    {
        Rig rig;
        // "mess" is dropped as an unfinished message and "ages" is a word of its own: fragments
        // are not joined. The binary frame is ignored although it is complete.
        rig.script.Preload = { Text("village"), Binary("reports"), Text("mess", false), Text("ages"),
            Text(QStringLiteral("chat")), Close() };
        QStringList late;
        rig.channel->Start(); // receives all of them before it first waits
        // The frames have been received by now, but their words are only posted, so the handler
        // can still be replaced before it sees one.
        QVERIFY(rig.words.isEmpty());
        rig.channel->Handler = [&](const QString &w) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            late << w;
        };
        Settle();
        QVERIFY(rig.words.isEmpty());
        // Only a text frame that ends its message is a word.
        QCOMPARE(late, QStringList({ "village", "ages", "chat" }));
        QCOMPARE(rig.script.Capacities.first(), LiveChannel::BufferSize);
        QCOMPARE(LiveChannel::BufferSize, 64);

        rig.script.Preload = { Text("village") };
        rig.channel->Start();
        rig.channel->Handler = nullptr;
        Settle(); // no handler when the call runs: the word goes nowhere
        QCOMPARE(late.size(), 3);
    }

    void wordsKeepTheirOrderAcrossWaits()
    {
        Rig rig;
        rig.channel->Start();
        QVERIFY(rig.channel->Connected());
        ScriptedSocket *socket = rig.script.Current;
        // Both pushes come before the event loop runs, so they share one wake-up; the words must
        // still arrive separately and in order.
        socket->Push(Text("reports"));
        socket->Push(Text("chat"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words.size(), 2, 2000);
        socket->Push(Text("broadcast"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words, QStringList({ "reports", "chat", "broadcast" }), 2000);
        QVERIFY(rig.channel->Connected());
        QCOMPARE(rig.tickets.Calls, 1);
    }

    void failuresBackOffUpToTheCap()
    {
        Rig rig;
        // Ten refusals cover the nine attempts made here, the first one and one after each of the
        // eight waits, so no socket is accepted by accident.
        rig.script.Plan.assign(10, Connect::Refuse);
        rig.channel->Start();
        // The wait doubles from 1 s after each failure: 16000 would lead to 32000, which the cap
        // holds at 30000.
        const QList<qint64> waits { 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000 };
        for (int i = 0; i < waits.size(); ++i) {
            QCOMPARE(rig.Wait(), waits[i]);
            QCOMPARE(rig.tickets.Calls, i + 1);
            QVERIFY(!rig.channel->Connected());
            // Stops 1 ms short to show that no attempt comes early; the last millisecond then sets
            // it off.
            rig.time.Advance(waits[i] - 1);
            QCOMPARE(rig.tickets.Calls, i + 1);
            rig.time.Advance(1);
        }
        QCOMPARE(rig.script.Alive, 0); // every refused socket was released
    }

    void aMissingTicketCountsAsAFailure()
    {
        Rig rig;
        rig.tickets.Plan = { Tickets::Step::None, Tickets::Step::None };
        rig.channel->Start();
        QCOMPARE(rig.Wait(), 1000);
        rig.time.Advance(1000);
        QCOMPARE(rig.Wait(), 2000);
        // Without a ticket no socket is even created, yet the wait doubles as it does after a
        // refusal.
        QCOMPARE(rig.script.Made, 0);
        rig.time.Advance(2000);
        Settle();
        QCOMPARE(rig.script.Made, 1);
        QVERIFY(rig.channel->Connected());
    }

    // After a connection that worked, the wait starts again from 1 s, whatever ended it.
    void aConnectionThatWorkedResetsTheWait_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("close frame") << 0;
        QTest::newRow("lost connection") << 1;
        QTest::newRow("odd receive fault") << 2;
    }
    void aConnectionThatWorkedResetsTheWait()
    {
        QFETCH(int, ending);
        Rig rig;
        // Two refusals bring the wait to 2000, so without a reset the next one would be 4000. The
        // accepted connection brings it back to 1000, and the last refusal doubles it to 2000.
        rig.script.Plan = { Connect::Refuse, Connect::Refuse, Connect::Accept, Connect::Refuse };
        rig.channel->Start();
        QCOMPARE(rig.Wait(), 1000);
        rig.time.Advance(1000);
        QCOMPARE(rig.Wait(), 2000);
        rig.time.Advance(2000);
        Settle();
        QVERIFY(rig.channel->Connected());
        // -1 means that no timer is due: a connected channel waits on its socket, not on the
        // clock.
        QCOMPARE(rig.time.NextDueInMs(), -1);
        if (ending == 0)
            rig.script.Current->Push(Close());
        else if (ending == 1)
            rig.script.Current->Drop();
        else
            rig.script.Current->Fault();
        QCOMPARE(rig.Wait(), 1000);
        QVERIFY(!rig.channel->Connected());
        QCOMPARE(rig.script.Alive, 0);
        rig.time.Advance(1000);
        QCOMPARE(rig.Wait(), 2000); // the refusal after it doubles again
        QCOMPARE(rig.tickets.Calls, 4);
    }

    // Odd faults do not end the loop: each is one failed attempt.
    void unexpectedErrorsAreFailedAttempts()
    {
        Rig rig;
        // The first two attempts fail at the ticket and the third in the socket's connect, giving
        // waits of 1000, 2000 and 4000. That is why only one socket has been made before the
        // fourth attempt.
        rig.tickets.Plan = { Tickets::Step::Unreadable, Tickets::Step::Fault };
        rig.script.Plan = { Connect::Fault };
        rig.channel->Start();
        QCOMPARE(rig.Wait(), 1000);
        rig.time.Advance(1000);
        QCOMPARE(rig.Wait(), 2000);
        rig.time.Advance(2000);
        QCOMPARE(rig.Wait(), 4000); // the socket's own odd fault
        QCOMPARE(rig.script.Made, 1);
        rig.time.Advance(4000);
        Settle();
        QVERIFY(rig.channel->Connected());
        rig.script.Current->Push(Text("village"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.words, QStringList { "village" }, 2000);
        QCOMPARE(rig.tickets.Calls, 4);
    }

    void stopEndsEveryState_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("waiting") << 0;
        QTest::newRow("asking for a ticket") << 1;
        QTest::newRow("connecting") << 2;
        QTest::newRow("listening") << 3;
    }
    void stopEndsEveryState()
    {
        QFETCH(int, state);
        Rig rig;
        if (state == 0)
            rig.script.Plan = { Connect::Refuse };
        if (state == 1)
            rig.tickets.Plan = { Tickets::Step::Hold };
        if (state == 2)
            rig.script.Plan = { Connect::Hold };
        rig.channel->Start();
        Settle();
        // Only the back-off state has a timer. Its refused socket is already gone, so a live
        // socket is expected only while connecting or listening.
        QCOMPARE(rig.time.Pending(), state == 0 ? 1 : 0);
        QCOMPARE(rig.script.Alive, state >= 2 ? 1 : 0);
        QCOMPARE(rig.channel->Connected(), state == 3);

        rig.channel->Stop();
        // Checked before Settle: Connected() must turn false at once, not when the loop has
        // finished ending.
        QVERIFY(!rig.channel->Connected());
        Settle();
        QCOMPARE(rig.script.Alive, 0);
        QCOMPARE(rig.time.Pending(), 0);
        if (state == 1)
            rig.tickets.Held->Set(true); // a late ticket after Stop connects nothing
        // Four times the longest wait of 30 s, so a timer left behind by Stop() would fire here
        // and show up as a second ticket call.
        rig.time.Advance(120000);
        QCOMPARE(rig.tickets.Calls, 1);
        QCOMPARE(rig.script.Made, state == 1 ? 0 : 1);
        rig.channel->Stop(); // stopping a stopped channel does nothing more
    }

    void wordsPostedBeforeStopAreStillDelivered()
    {
        Rig rig;
        rig.script.Preload = { Text("village") };
        rig.channel->Start();
        // The word was received and posted during Start(), so stopping afterwards doesn't take it
        // back. Destroying the channel does, as the last test shows.
        rig.channel->Stop();
        Settle();
        QCOMPARE(rig.words, QStringList { "village" });
    }

    void startOnARunningChannelStopsTheOldLoopFirst()
    {
        Rig rig;
        rig.channel->Start();
        ScriptedSocket *first = rig.script.Current;
        rig.channel->Start();
        // The first pointer serves only as an address to compare, since its socket may be gone
        // once posted work runs.
        QVERIFY(rig.script.Current != first);
        Settle();
        QCOMPARE(rig.script.Made, 2);
        QCOMPARE(rig.script.Alive, 1); // the old socket was released
        QVERIFY(rig.channel->Connected()); // the old loop's ending leaves the new state alone
        QCOMPARE(rig.tickets.Calls, 2);

        // Only one loop is left: one loss gives one wait and one new ticket call.
        rig.script.Current->Push(Close());
        QCOMPARE(rig.Wait(), 1000);
        QCOMPARE(rig.time.Pending(), 1);
        rig.time.Advance(1000);
        Settle();
        QCOMPARE(rig.tickets.Calls, 3);

        // A restart during a wait leaves no second timer behind.
        rig.script.Plan = { Connect::Refuse, Connect::Refuse };
        rig.script.Current->Push(Close());
        QCOMPARE(rig.Wait(), 1000);
        rig.channel->Start();
        QCOMPARE(rig.Wait(), 1000);
        QCOMPARE(rig.time.Pending(), 1);
    }

    // Uses the same four states as the stop test.
    void destroyingTheChannelMidFlightIsSafe_data() { stopEndsEveryState_data(); }
    void destroyingTheChannelMidFlightIsSafe()
    {
        QFETCH(int, state);
        Rig rig;
        if (state == 0)
            rig.script.Plan = { Connect::Refuse };
        if (state == 1)
            rig.tickets.Plan = { Tickets::Step::Hold };
        if (state == 2)
            rig.script.Plan = { Connect::Hold };
        // Matters in the listening state, where the word is already posted when the channel is
        // destroyed and must not reach the handler.
        rig.script.Preload = { Text("village") };
        rig.channel->Start();
        rig.channel.reset();
        Settle();
        // The ticket is released after the channel is gone, and the late answer must not create a
        // socket.
        if (state == 1)
            rig.tickets.Held->Set(true);
        rig.time.Advance(60000);
        Settle();
        QCOMPARE(rig.script.Alive, 0);
        QVERIFY(rig.words.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveChannel)
#include "tst_live_channel.moc"
