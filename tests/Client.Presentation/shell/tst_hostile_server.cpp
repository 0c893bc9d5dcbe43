#include "ClientRig.h"
#include "ScreenRig.h"
#include "UiWatch.h"
#include "WebRequestTransport.h"
#include "kit/Dialogs.h"
#include "platform/GameAudio.h"
#include "shell/GameApp.h"
#include "ui/Element.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using Wire = FakeGameServer::Wire;
Q_DECLARE_METATYPE(FakeGameServer::Reply)

namespace {

// The application at its login view over the sample world, whose world card and sign-in
// a broken or hostile server answers.
struct Rig : ClientRig {
    explicit Rig(const FakeGameServer::Reply &reply)
    {
        const auto hostile = [reply](const FakeGameServer::Request &) { return reply; };
        server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/world"), hostile);
        server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), hostile);
        Start();
    }
    // Real time for the loopback, virtual time for the waits and deadlines.
    template <class Done> bool Drive(Done done)
    {
        for (int step = 0; step < 1500; ++step) {
            if (done())
                return true;
            QTest::qWait(20);
            time.Advance(250);
        }
        return done();
    }
    QString Text(const char *name) { return Probe::Text(root.get(), QString::fromLatin1(name)); }
    QAbstractButton *Submit() { return Button("submit"); }
};

FakeGameServer::Reply Broken(Wire mode, QByteArray body = {}, qint64 stream = 0)
{
    FakeGameServer::Reply r;
    r.Body = std::move(body);
    r.Mode = mode;
    r.StreamBytes = stream;
    r.Announce = false;
    r.TrickleMs = 1000;
    return r;
}

} // namespace

class TestHostileServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each broken answer is no answer: the world card reads offline after its read's three
    // sends, a sign-in is sent once and worded as offline, the form kept; meanwhile the UI
    // answers, the window keeps its size and memory stays put.
    void brokenAnswersReadAsNoAnswer_data()
    {
        const QByteArray token = R"({"accessToken":"a1","refreshToken":"r1","serverTime":5})";
        QTest::addColumn<FakeGameServer::Reply>("reply");
        QTest::addColumn<qint64>("memory");
        const qint64 few = 8 * 1024 * 1024;
        QTest::newRow("closed without an answer") << Broken(Wire::NoAnswer) << few;
        QTest::newRow("closed mid-body") << Broken(Wire::CutBody, token) << few;
        QTest::newRow("not HTTP") << Broken(Wire::Garbage, "\x16\x03\x01 garbage\r\n\r\n") << few;
        QTest::newRow("slow body past the deadline") << Broken(Wire::Trickle, token) << few;
    }
    void brokenAnswersReadAsNoAnswer()
    {
        QFETCH(FakeGameServer::Reply, reply);
        QFETCH(qint64, memory);
        Rig rig(reply);
        rig.root->grab(); // the login view drawn once: fonts and styles are loaded
        UiWatch watch;
        const QSize size = rig.root->size();

        QVERIFY(rig.Drive([&] { return rig.Text("world-status") == QStringLiteral("لا اتّصال"); }));
        QCOMPARE(rig.server.To("/api/v1/world").size(), 3);
        QCOMPARE(rig.Text("world-note"), QStringLiteral("تعذّر الوصول إلى الخادم. سنحاول ثانيةً تلقائيًّا."));

        rig.Field("name")->SetValue(QStringLiteral("demo"));
        rig.Field("password")->SetValue(QStringLiteral("secret one"));
        QTest::mouseClick(rig.Submit(), Qt::LeftButton);
        QVERIFY(rig.Drive([&] {
            return rig.DialogText().contains(
                QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً."));
        }));
        QCOMPARE(rig.server.To("/api/v1/auth/login").size(), 1);
        QVERIFY(rig.Submit()->isEnabled());
        QCOMPARE(rig.Field("name")->Value(), QStringLiteral("demo"));
        QVERIFY(!Element::Q(rig.root.get(), QStringLiteral("village")));

        watch.Tick();
        QCOMPARE(rig.root->size(), size);
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
        QVERIFY2(watch.PeakGrowth() < memory, qPrintable(watch.Report()));
    }

    // A body above what the client takes is an answer that cannot be read: sent once, worded as
    // the server's fault, the form kept; the transport holds the body up to its cap before it
    // gives up, and Qt's network thread what the connection has waiting (the TCP receive window).
    void oversizedAnswersAreTheServersFault()
    {
        Rig rig(Broken(Wire::Whole, {}, qint64(1) << 30));
        rig.root->grab();
        UiWatch watch;
        QVERIFY(rig.Drive([&] { return rig.Text("world-status") == QStringLiteral("لا اتّصال"); }));
        QCOMPARE(rig.server.To("/api/v1/world").size(), 1);
        QCOMPARE(rig.Text("world-note"), QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل."));

        rig.Field("name")->SetValue(QStringLiteral("demo"));
        rig.Field("password")->SetValue(QStringLiteral("secret one"));
        QTest::mouseClick(rig.Submit(), Qt::LeftButton);
        QVERIFY(rig.Drive([&] { return rig.DialogText().contains(QStringLiteral("حدث خطأ في الخادم")); }));
        QCOMPARE(rig.server.To("/api/v1/auth/login").size(), 1);
        QVERIFY(rig.Submit()->isEnabled());
        QCOMPARE(rig.Field("password")->Value(), QStringLiteral("secret one"));
        QVERIFY(!Element::Q(rig.root.get(), QStringLiteral("village")));

        watch.Tick();
        const qint64 window = 8 * 1024 * 1024;
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
        QVERIFY2(watch.PeakGrowth() < WebRequestTransport::MaxBodyBytes + window + 8 * 1024 * 1024,
            qPrintable(watch.Report()));
    }
};

QTEST_MAIN(TestHostileServer)
#include "tst_hostile_server.moc"
