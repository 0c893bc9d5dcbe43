/*
 * Checks the hero records at their edges: a sheet with no hero, a full sheet fetched through the
 * client, a mansion without a hero, and requests written before anything is set. Most cases use
 * the codec directly; only the full sheet goes through the scripted transport, where the reply
 * must be queued before the call is made.
 */
#include "HeroRecords.h"
#include "RecordTestKit.h"

#include <QTest>

using namespace recordkit;

class TestHeroRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A sheet without a hero is a dead hero; the revival offer may be absent too.
    void deadHero_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("left out") << QByteArray(R"({"revivingSeconds":120})");
        QTest::newRow("null") << QByteArray(R"({"hero":null,"revive":null,"revivingSeconds":120})");
    }
    void deadHero()
    {
        QFETCH(QByteArray, body);
        const auto sheet = JsonTextCodec().Read<HeroScreenResponse>(body);
        // Both members are optional objects, so absent and null alike must read as empty, not as a
        // hero with default fields.
        QVERIFY(!sheet.Hero);
        QVERIFY(!sheet.Revive);
        QCOMPARE(sheet.RevivingSeconds, 120);
    }

    void heroSheetThroughTheClient()
    {
        Rig rig;
        // The last production figure, 5000000000, is above 4294967296 and so fails in any 32-bit
        // field. The home village id is negative, which must survive as well.
        rig.http.Queue(200, QByteArrayLiteral(R"({"hero":{"name":"فارس","level":14,"health":87,
            "attackBonusPercent":12.5,"production":[0,0,0,5000000000],"resourceKind":4,"maxPoints":100},
            "revive":{"troopId":5,"cost":[{"id":1,"amount":900,"enough":false}],"block":"not_enough_resources"},
            "homeVillageId":-2,"look":"f13","away":true})"));
        const auto result = Finish(rig.api.HeroScreenAsync(-2, {}));
        QVERIFY(result.Ok());
        // This refers to the value held by result, so result has to stay alive while the sheet is
        // used.
        const HeroScreenResponse &sheet = *result.Value();
        QVERIFY(sheet.Hero);
        QCOMPARE(sheet.Hero->Name, QStringLiteral("فارس"));
        QCOMPARE(sheet.Hero->AttackBonusPercent, 12.5);
        QCOMPARE(sheet.Hero->Production, (QList<qint64> { 0, 0, 0, 5000000000LL }));
        QCOMPARE(sheet.Hero->ResourceKind, 4);
        QCOMPARE(sheet.Revive->Cost[0].Amount, 900);
        QVERIFY(!sheet.Revive->Cost[0].Enough);
        QCOMPARE(sheet.HomeVillageId, -2);
        QVERIFY(sheet.Away);
    }

    void mansionWithoutHero()
    {
        const auto m = JsonTextCodec().Read<MansionResponse>(
            R"({"slot":28,"candidates":[{"troopId":1,"seconds":600}],"oases":[{"id":3,"bonus":["+25% قمح"],
                "leavingTaskId":0}]})");
        // The reply has no hero member at all, yet the candidates and oases beside it are still
        // read.
        QVERIFY(!m.Hero);
        QCOMPARE(m.Candidates[0].Seconds, 600);
        QCOMPARE(m.Oases[0].Bonus, (QList<QString> { QStringLiteral("+25% قمح") }));
    }

    // The strings of the hero requests start as none and are left out until set.
    void requestBodies()
    {
        const JsonTextCodec codec;
        QCOMPARE(codec.Write(HeroNameRequest {}), QByteArray("{}"));
        QCOMPARE(codec.Write(HeroLookRequest {}), QByteArray("{}"));
        QCOMPARE(codec.Write(HeroSlotRequest {}), QByteArray("{}"));
        // Only unset strings are dropped: a false flag is written, and so is the empty troop list
        // in the next check.
        QCOMPARE(codec.Write(HeroPointsRequest {}), QByteArray(R"({"all":false})"));
        QCOMPARE(codec.Write(HireRequest {}), QByteArray(R"({"troops":[]})"));
    }
};

QTEST_GUILESS_MAIN(TestHeroRecords)
#include "tst_hero_records.moc"
