// The village screen under the whole application against the sample world on loopback: the
// hand-over reads the account and the village, pushed words re-read it, and a re-entry or a
// sign-out leaves no old screen answering.
#include "ClientRig.h"
#include "LiveChannel.h"
#include "ScreenRig.h"
#include "shell/GameApp.h"
#include "ui/Element.h"
#include "ui/RootWindow.h"

#include <QLabel>
#include <QTest>

namespace {

// The whole application with a kept session, so it enters the village on start.
struct Rig : ClientRig {
    Rig()
    {
        StoreSession();
        Start();
    }
    int Got(const QString &path) const { return int(server.To(QStringLiteral("/api/v1/") + path).size()); }
    QString VillageName() const { return Probe::Text(root.get(), QStringLiteral("village-name")); }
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
