// The village screen under the whole application against the sample world on loopback: the
// hand-over reads the account and the village, pushed words re-read it, and a re-entry or a
// sign-out leaves no old screen answering.
#include "FakeGameServer.h"
#include "LiveChannel.h"
#include "FakePlatform.h"
#include "SampleWorld.h"
#include "TestAssets.h"
#include "TestAsync.h"
#include "shell/GameApp.h"
#include "shell/GameAudio.h"
#include "shell/PrefsTokenStore.h"
#include "ui/Element.h"
#include "ui/RootWindow.h"

#include <QLabel>
#include <QTest>

namespace {

struct Rig {
    VirtualClock time;
    FakePreferences prefs;
    FakeTokenVault vault;
    FakeAudioOutput audio;
    FakePlatformFacts facts;
    FakeGameServer server;
    SampleWorld world { server };
    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<RootWindow> root;
    std::unique_ptr<GameApp> game;

    Rig()
    {
        facts.Version = QStringLiteral("1.3.9");
        server.Listen();
        GameAudio::Reset();
        GameApp::ResetAutoLogin();
        world.Refresh.insert(QStringLiteral("kept"), QString::fromLatin1(SampleWorld::DemoName));
        PrefsTokenStore store;
        RunToEnd(time, store.SaveAsync(QStringLiteral("kept"), {}));
        assets = std::make_unique<TestAssets>();
        if (!assets->SetApiBaseUrl(server.BaseUrl()))
            qFatal("no settings asset");
        root = std::make_unique<RootWindow>();
        root->resize(420, 860);
        root->show();
        game = std::make_unique<GameApp>(UiDocument { root.get(), nullptr });
        game->Enable();
    }
    ~Rig()
    {
        game->Disable();
        game.reset();
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle(); // the disabled client and its live channel go
    }
    int Got(const QString &path) const { return int(server.To(QStringLiteral("/api/v1/") + path).size()); }
    QString VillageName() const
    {
        auto *l = Element::Q<QLabel>(root.get(), QStringLiteral("village-name"));
        return l ? l->text() : QString();
    }
    // Lets real I/O and virtual timers run for about ms of virtual time.
    void Pass(int ms)
    {
        for (int done = 0; done < ms; done += 50) {
            QTest::qWait(5);
            time.Advance(50);
        }
        QTest::qWait(20);
    }
};

} // namespace

class VillageLiveTest : public QObject {
    Q_OBJECT

private slots:
    void handOverReadsTheAccountThenTheVillage()
    {
        Rig rig;
        QTRY_COMPARE(rig.VillageName(), QStringLiteral("قرية النخيل"));
        QCOMPARE(rig.Got(QStringLiteral("me")), 1);
        QCOMPARE(rig.Got(QStringLiteral("villages/1001")), 1);
        QTRY_COMPARE(rig.server.LiveCount(), 1);
        rig.server.SendWord(QStringLiteral("village"));
        rig.Pass(400);
        QTRY_COMPARE(rig.Got(QStringLiteral("villages/1001")), 2);
    }

    void reentryLeavesOneScreenAnswering()
    {
        Rig rig;
        QTRY_COMPARE(rig.VillageName(), QStringLiteral("قرية النخيل"));
        RunReal(rig.game->ReenterAsync());
        QTRY_COMPARE(rig.Got(QStringLiteral("villages/1001")), 2);
        QTRY_COMPARE(rig.server.LiveCount(), 1);
        rig.Pass(100);
        rig.server.SendWord(QStringLiteral("village"));
        rig.Pass(600);
        QTRY_COMPARE(rig.Got(QStringLiteral("villages/1001")), 3);
        rig.Pass(600);
        QCOMPARE(rig.Got(QStringLiteral("villages/1001")), 3);
    }

    void signOutWhileWorkIsPending()
    {
        Rig rig;
        QTRY_COMPARE(rig.VillageName(), QStringLiteral("قرية النخيل"));
        QVERIFY(rig.game->Live());
        RunReal(rig.game->SignOutAsync());
        QVERIFY(!rig.game->Live()->Handler);
        rig.Pass(2000);
        QCOMPARE(rig.Got(QStringLiteral("villages/1001")), 1);
        QVERIFY(!Element::Q(rig.root.get(), QStringLiteral("village")));
    }
};

QTEST_MAIN(VillageLiveTest)
#include "tst_village_live.moc"
