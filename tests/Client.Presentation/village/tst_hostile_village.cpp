// The village view against a server that signs the player in and then answers the village read
// with hostile overviews: lists of 100,000 entries, numbers at the ends of their range, deep
// nesting, bodies too large or that do not decode, an overview of another village. The loop
// keeps answering, memory stays near a sane read's, the player stays in the village view, and
// the next sane read draws as usual.
#include "ClientRig.h"
#include "UiWatch.h"
#include "WebRequestTransport.h"
#include "scene/StageCanvas.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <functional>
#include <limits>

Q_DECLARE_METATYPE(FakeGameServer::Reply)

namespace {

// QJsonValue keeps no 64-bit integer exactly: these stand for the ends of the range in the text.
const char *const Max = "@max";
const char *const Min = "@min";

QJsonObject SaneOverview()
{
    QFile file(QStringLiteral(KV_FIXTURES "/sample-world/village.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no sample village");
    QJsonObject v = QJsonDocument::fromJson(file.readAll()).object();
    v["id"] = 1001;
    return v;
}

FakeGameServer::Reply Json(const QJsonObject &v)
{
    FakeGameServer::Reply r;
    r.Body = QJsonDocument(v).toJson(QJsonDocument::Compact);
    r.Body.replace("\"@max\"", "9223372036854775807").replace("\"@min\"", "-9223372036854775808");
    return r;
}

FakeGameServer::Reply Raw(QByteArray body)
{
    FakeGameServer::Reply r;
    r.Body = std::move(body);
    return r;
}

// The sane overview with one list of the overview (or of its frame) 100,000 entries long.
FakeGameServer::Reply LongList(const char *list, const QJsonObject &entry, bool inFrame = false)
{
    QJsonObject v = SaneOverview();
    QJsonArray many;
    for (int i = 0; i < 100000; ++i)
        many.append(entry);
    if (inFrame) {
        QJsonObject frame = v["frame"].toObject();
        frame[QLatin1String(list)] = many;
        v["frame"] = frame;
    } else {
        v[QLatin1String(list)] = many;
    }
    return Json(v);
}

// The sane overview changed by edit.
FakeGameServer::Reply Changed(const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject v = SaneOverview();
    edit(v);
    return Json(v);
}

// The sane text with a member nested depth arrays deep.
FakeGameServer::Reply Nested(int depth)
{
    QByteArray body = QJsonDocument(SaneOverview()).toJson(QJsonDocument::Compact);
    body.chop(1);
    body += ",\"deep\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    return Raw(body);
}

// The application signed in and in the village view, whose village read the test answers.
struct Rig : ClientRig {
    FakeGameServer::Reply next = Json(SaneOverview());
    Rig()
    {
        server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/villages/1001"),
            [this](const FakeGameServer::Request &) { return next; });
        StoreSession();
        Start();
    }
    int Reads() const { return int(server.To(QStringLiteral("/api/v1/villages/1001")).size()); }
    QString Text(const char *name) const
    {
        auto *l = Element::Q<QLabel>(root.get(), QString::fromLatin1(name));
        return l && !l->isHidden() ? l->text() : QString();
    }
    // Real time for the loopback, virtual time for the timers.
    template <class Done> bool Drive(Done done)
    {
        for (int step = 0; step < 600; ++step) {
            if (done())
                return true;
            QTest::qWait(10);
            time.Advance(50);
        }
        return done();
    }
    // A pushed word makes the village read again; true once that read has been answered and the
    // loop has settled after it.
    bool ReadAgain()
    {
        const int before = Reads();
        server.SendWord(QStringLiteral("village"));
        // A word that comes while a slow read still runs is dropped with it: say it again once
        // the fold's gap has long passed.
        int steps = 0;
        if (!Drive([&] {
                if (++steps % 100 == 0 && Reads() == before)
                    server.SendWord(QStringLiteral("village"));
                return Reads() > before;
            }))
            return false;
        // A second of virtual time in step with real I/O for what the read started.
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(10);
            time.Advance(50);
        }
        return true;
    }
};

} // namespace

class TestHostileVillage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileOverviews_data()
    {
        QTest::addColumn<FakeGameServer::Reply>("reply");
        // The overview is drawn; else the read fails and says so, or is dropped as stale.
        QTest::addColumn<QString>("outcome");
        const QString drawn = QStringLiteral("drawn");
        const QString failed = QStringLiteral("failed");
        const QString stale = QStringLiteral("stale");

        QTest::newRow("100,000 resources")
            << LongList("resources", { { "id", 1 }, { "amount", 5 }, { "capacity", 9 } }) << drawn;
        QTest::newRow("100,000 fields") << LongList("fields", { { "slot", 1 }, { "level", 2 } }) << drawn;
        QTest::newRow("100,000 centre sites") << LongList("centre", { { "slot", 19 } }) << drawn;
        QTest::newRow("100,000 troops") << LongList("troops", { { "unitId", 1 }, { "count", 5 } }) << drawn;
        QTest::newRow("100,000 builds") << LongList("builds", { { "taskId", 7 }, { "toLevel", 2 } }) << drawn;
        QTest::newRow("100,000 held builds") << LongList("masterBuilds", { { "id", 7 } }) << drawn;
        QTest::newRow("100,000 movements")
            << LongList("movements", { { "direction", "in" }, { "kind", "attack" } }) << drawn;
        QTest::newRow("100,000 villages")
            << LongList("villages", { { "id", 9 }, { "incomingAttacks", 1 } }, true) << drawn;
        QTest::newRow("100,000 player links") << LongList("links", { { "id", 9 } }, true) << drawn;

        QTest::newRow("amounts and stores at the top") << Changed([](QJsonObject &v) {
            v["resources"] = QJsonArray { QJsonObject { { "id", 1 }, { "amount", Max }, { "capacity", Max },
                                              { "perHour", 9.3e18 }, { "fullInSeconds", Max } },
                QJsonObject { { "id", 2 }, { "amount", Min }, { "capacity", 0 }, { "perHour", -1e300 } },
                QJsonObject { { "id", 3 }, { "amount", Max }, { "capacity", Max }, { "perHour", 1e300 } } };
        }) << drawn;
        QTest::newRow("countdowns at the bottom") << Changed([](QJsonObject &v) {
            v["builds"] = QJsonArray { QJsonObject { { "taskId", 1 }, { "remainingSeconds", Min } } };
            v["movements"] = QJsonArray { QJsonObject { { "direction", "in" }, { "kind", "attack" },
                { "count", INT32_MAX }, { "firstArrivesIn", Min } } };
            QJsonObject frame = v["frame"].toObject();
            frame["protectionSeconds"] = Max;
            frame["bannedSeconds"] = 0;
            v["frame"] = frame;
        }) << drawn;
        QTest::newRow("attack sums past the top") << Changed([](QJsonObject &v) {
            const QJsonObject attack { { "direction", "in" }, { "kind", "attack" }, { "count", INT32_MAX } };
            const QJsonObject help { { "direction", "in" }, { "kind", "reinforce" }, { "count", INT32_MAX } };
            v["movements"] = QJsonArray { attack, attack, help, help };
            v["gold"] = Min;
            v["population"] = Max;
        }) << drawn;

        QTest::newRow("100,000 deep") << Nested(100000) << failed;
        QTest::newRow("not JSON") << Raw("<html>down for maintenance</html>") << failed;
        FakeGameServer::Reply huge;
        huge.StreamBytes = qint64(1) << 30;
        QTest::newRow("1 GB body") << huge << failed;
        FakeGameServer::Reply bomb
            = Raw(qCompress(QByteArray(64 * 1024 * 1024, ' '), 9).mid(4)); // a zlib stream
        bomb.Headers = { { "Content-Encoding", "deflate" }, { "Content-Type", "application/json" } };
        QTest::newRow("64 MB deflated into a few KB") << bomb << failed;
        QTest::newRow("another village") << Changed([](QJsonObject &v) {
            v["id"] = 1002;
            v["name"] = "قرية أخرى";
        }) << stale;
    }
    void hostileOverviews()
    {
        QFETCH(FakeGameServer::Reply, reply);
        QFETCH(QString, outcome);
        Rig rig;
        QVERIFY(rig.Drive([&] { return rig.Text("village-name") == QStringLiteral("قرية النخيل"); }));
        rig.root->grab();
        QVERIFY(rig.ReadAgain()); // a second sane read: styles and pictures are loaded

        // What a sane read costs.
        qint64 saneGrowth = 0;
        {
            UiWatch watch;
            QVERIFY(rig.ReadAgain());
            watch.Tick();
            saneGrowth = watch.PeakGrowth();
        }

        // The canvas may start keeping its picture of the still board meanwhile: not the reply's.
        const auto canvasBytes = [&] {
            qint64 bytes = 0;
            for (const StageCanvas *c : rig.root->findChildren<StageCanvas *>())
                bytes += c->CachedBytes();
            return bytes;
        };
        const qint64 canvasBefore = canvasBytes();
        rig.next = reply;
        const int before = rig.Reads();
        UiWatch watch;
        QVERIFY(rig.ReadAgain());
        rig.root->grab();
        watch.Tick();
        const qint64 canvasKept = std::max<qint64>(0, canvasBytes() - canvasBefore);
        QVERIFY2(watch.Answered(), qPrintable(watch.Report()));
        // The client holds the body while it reads it (a streamed or compressed one up to the
        // transport's cap), and a list past its bound costs nothing beyond its text: within a MB
        // of a sane read. Qt decodes a compressed chunk whole before the client sees it, and
        // deflate grows a byte into at most 1032.
        const bool compressed = !reply.Headers.isEmpty();
        const bool capped = reply.StreamBytes > 0 || compressed;
        const qint64 body = capped ? WebRequestTransport::MaxBodyBytes : reply.Body.size();
        const qint64 decoded = compressed ? WebRequestTransport::ReadChunkBytes * 1032 : 0;
        const qint64 allowed = body + decoded + 1024 * 1024 + canvasKept;
        QVERIFY2(watch.PeakGrowth() < saneGrowth + allowed,
            qPrintable(watch.Report() + QStringLiteral(", sane read +%1 KB").arg(saneGrowth / 1024)));

        // The player stays in the village view, which keeps what it showed.
        QVERIFY(rig.InVillage());
        QVERIFY(!rig.Veil());
        QCOMPARE(rig.root->findChildren<QWidget *>(QStringLiteral("village")).size(), 1);
        if (outcome == QLatin1String("failed"))
            QCOMPARE(rig.Text("message"), QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل."));
        else
            QCOMPARE(rig.Text("message"), QString());
        if (outcome == QLatin1String("stale"))
            QCOMPARE(rig.Text("village-name"), QStringLiteral("قرية النخيل"));
        // An answer that cannot be read is not asked for again: it would not change.
        if (outcome != QLatin1String("drawn")) {
            for (int i = 0; i < 80; ++i) {
                QTest::qWait(5);
                rig.time.Advance(50);
            }
            QCOMPARE(rig.Reads(), before + 1);
        }

        // The next sane read draws as usual.
        QJsonObject sane = SaneOverview();
        sane["name"] = "واحة السدر";
        rig.next = Json(sane);
        QVERIFY(rig.ReadAgain());
        QCOMPARE(rig.Text("village-name"), QStringLiteral("واحة السدر"));
        QCOMPARE(rig.Text("message"), QString());
    }
};

QTEST_MAIN(TestHostileVillage)
#include "tst_hostile_village.moc"
