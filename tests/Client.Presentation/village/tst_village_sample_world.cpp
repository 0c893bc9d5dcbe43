// The sample world's village overview: what the HUD and drawer show, and how the build-queue
// orders change the next read.
#include "ApiRig.h"
#include "SampleWorld.h"

#include <QtTest>

namespace {
struct World : SampleWorldClient {
    World()
        : SampleWorldClient(QStringLiteral(KV_FIXTURES "/sample-world"))
    {
        LogInDemo();
    }
    VillageOverviewResponse Read(qint64 id)
    {
        auto v = RunReal(api.VillageAsync(id, {}));
        if (!v.Ok() || !v.Value())
            qFatal("village read failed");
        return *v.Value();
    }
};
} // namespace

class TestVillageSampleWorld : public QObject {
    Q_OBJECT

private slots:
    void capitalCarriesTheHudsData()
    {
        World w;
        const VillageOverviewResponse v = w.Read(1001);
        QStringList rows;
        for (const MovementState &m : v.Movements)
            rows << m.Direction + QLatin1Char('/') + m.Kind;
        QCOMPARE(
            rows, (QStringList { "in/attack", "in/raid", "in/reinforce", "out/attack", "oasis/attack" }));
        // The field and main building, the barracks under construction, an empty site's first build.
        QCOMPARE(v.Builds.size(), 4);
        QCOMPARE(v.MasterBuilds.size(), 1);
        QVERIFY(v.Frame.ProtectionSeconds > 0);
        QVERIFY(v.Frame.HasNews);
        QVERIFY(v.Frame.NewMessages > 0 && v.Frame.NewReports > 0);
        QVERIFY(v.Heroes > 0 && v.Frame.Hero && !v.Troops.isEmpty());
        QCOMPARE(v.Frame.Villages.size(), 3);
        QCOMPARE(v.Frame.Villages[0].IncomingAttacks, 2);
        QCOMPARE(v.Frame.Villages[1].IncomingAttacks, 0);
        // The other villages have no queue of the capital's.
        QVERIFY(w.Read(1002).Movements.isEmpty());
    }

    void queueOrdersChangeTheNextRead()
    {
        World w;
        QVERIFY(RunReal(w.api.CancelBuildAsync(1001, 502, {})).Ok());
        QCOMPARE(w.Read(1001).Builds.size(), 3);
        QCOMPARE(RunReal(w.api.CancelBuildAsync(1001, 502, {})).Code(), QStringLiteral("not_found"));
        QVERIFY(RunReal(w.api.CancelMasterBuildAsync(1001, 71, {})).Ok());
        QVERIFY(w.Read(1001).MasterBuilds.isEmpty());
        QVERIFY(RunReal(w.api.FinishBuildsAsync(1001, {})).Ok());
        QVERIFY(w.Read(1001).Builds.isEmpty());
        QCOMPARE(RunReal(w.api.FinishBuildsAsync(1001, {})).Code(), QStringLiteral("nothing_to_finish"));
    }
};

QTEST_MAIN(TestVillageSampleWorld)
#include "tst_village_sample_world.moc"
