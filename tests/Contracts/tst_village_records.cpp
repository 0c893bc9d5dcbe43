/*
 * Checks the village overview, the building panels and the bodies of village requests. Reading
 * rules are tested on the codec alone, while the full overview, a refused panel and unreadable
 * replies go through the client, with a queued HTTP reply that Finish then runs to its result.
 * Together they show three outcomes a caller must tell apart: a value, a failed result with the
 * server's code, and an exception for a body that cannot be decoded.
 */
#include "Movements.h"
#include "RecordTestKit.h"
#include "VillageRecords.h"

#include <QTest>

using namespace recordkit;

class TestVillageRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An overview without a frame, or with a null one, still has the empty frame.
    void emptyOverview_data()
    {
        // All four bodies must produce the same empty record, whether a member is missing, null or
        // an empty object.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("null frame") << QByteArray(R"({"frame":null})");
        QTest::newRow("empty frame") << QByteArray(R"({"frame":{}})");
        QTest::newRow("null members") << QByteArray(
            R"({"name":null,"fields":null,"frame":{"deletionSeconds":null,"hero":null,"villages":null}})");
    }
    void emptyOverview()
    {
        QFETCH(QByteArray, body);
        const auto overview = JsonTextCodec().Read<VillageOverviewResponse>(body);
        QCOMPARE(overview.Id, 0);
        QCOMPARE(overview.Name, QString());
        QVERIFY(overview.Resources.isEmpty());
        QVERIFY(overview.Fields.isEmpty());
        QVERIFY(overview.Centre.isEmpty());
        QVERIFY(overview.Builds.isEmpty());
        QVERIFY(overview.Movements.isEmpty());
        // The starting value is -1 and not 0, which keeps "nothing sent" distinct from a sent 0.
        QCOMPARE(overview.Frame.DeletionSeconds, -1);
        QVERIFY(!overview.Frame.Hero);
        QVERIFY(overview.Frame.Villages.isEmpty());
        QVERIFY(overview.Frame.Links.isEmpty());
        QCOMPARE(overview.Frame.NewMessages, 0);
    }

    void overviewThroughTheClient()
    {
        Rig rig;
        rig.http.Queue(200, Fixture("village-overview.json"));
        // The id is 2^53 + 1. If a double were used anywhere between the argument, the path and
        // the reply, it would end in 992.
        const auto result = Finish(rig.api.VillageAsync(9007199254740993LL, {}));
        QVERIFY(result.Ok());
        QVERIFY(result.Value());
        const VillageOverviewResponse &v = *result.Value();
        // The id must appear in the path digit for digit, with no rounding, grouping or exponent.
        QCOMPARE(rig.http.Requests.first().Path, QStringLiteral("api/v1/villages/9007199254740993"));

        QCOMPARE(v.Id, 9007199254740993LL);
        QCOMPARE(v.Name, QStringLiteral("قرية الشمال"));
        QCOMPARE(v.X, -12);
        QCOMPARE(v.FinishNowCost, 2);
        // From here on the checks go through Hero and index the lists directly, so the fixture has
        // to keep a hero and at least as many entries as are used below.
        QCOMPARE(v.Frame.Hero->Look, QStringLiteral("m21"));
        QCOMPARE(v.Frame.NewMessages, 3);
        QCOMPARE(v.Frame.NewReports, 0); // null keeps the starting value
        QCOMPARE(v.Frame.DeletionSeconds, -1); // left out keeps the starting value
        QCOMPARE(v.Frame.Villages.size(), 2);
        QCOMPARE(v.Frame.Villages[0].IncomingAttacks, 2);
        QCOMPARE(v.Frame.Villages[1].Y, -7);
        QCOMPARE(v.Frame.Links[0].Href, QStringLiteral("https://example.org/forum"));
        QCOMPARE(v.Resources.size(), 2);
        // Above 4294967295, so the amount needs 64 bits; the unit id of 6000000000 further down
        // does too.
        QCOMPARE(v.Resources[0].Amount, 5000000000LL);
        // Rates can be fractional and negative. 1250.5 and -35.25 are exact in binary, so the
        // comparisons do not hinge on rounding.
        QCOMPARE(v.Resources[0].PerHour, 1250.5);
        QCOMPARE(v.Resources[1].PerHour, -35.25);
        QCOMPARE(v.Centre[0].ItemId, 0);
        QCOMPARE(v.Centre[1].Slot, 39);
        QCOMPARE(v.Troops[0].UnitId, 6000000000LL);
        QCOMPARE(v.Builds[0].TaskId, 55);
        QCOMPARE(v.MasterBuilds[0].Id, 8);
        QCOMPARE(v.Movements.size(), 2);
        QCOMPARE(v.Movements[0].Direction, Movements::Incoming);
        QCOMPARE(v.Movements[0].Kind, Movements::Attack);
        QCOMPARE(v.Movements[1].Direction, Movements::ToOasis);
        QCOMPARE(v.Movements[1].Count, 1);

        // Written back and read again, the record is unchanged.
        const JsonTextCodec codec;
        // The two written texts are compared with each other and not with the fixture, whose
        // spacing, null members and left-out members need not come back the same. What must hold
        // is that reading the codec's own output and writing it again changes nothing.
        const QByteArray written = codec.Write(v);
        QCOMPARE(codec.Write(codec.Read<VillageOverviewResponse>(written)), written);
    }

    void panelsWithoutRunningWork()
    {
        const JsonTextCodec codec;
        // Missing and null both mean that no work is running. Panels can therefore test Running
        // itself instead of looking for a zero time or level.
        QVERIFY(!codec.Read<TownHallResponse>("{}").Running);
        QVERIFY(!codec.Read<TownHallResponse>(R"({"running":null})").Running);
        QVERIFY(codec.Read<TownHallResponse>("{}").Options.isEmpty());
        QVERIFY(!codec.Read<AcademyResponse>(R"({"available":[]})").Running);
        QVERIFY(!codec.Read<SmithyResponse>("{}").Running);
        QVERIFY(!codec.Read<MainBuildingResponse>("{}").Running);

        // The running entry has level 0 and still counts as running: its presence decides, not the
        // numbers in it.
        const auto hall = codec.Read<TownHallResponse>(
            R"({"slot":24,"options":[{"id":2,"cost":[{"id":1,"amount":6400,"enough":true}]}],
                "running":{"id":1,"name":"احتفال","level":0,"remainingSeconds":86400}})");
        QCOMPARE(hall.Options[0].Cost[0].Amount, 6400);
        QVERIFY(hall.Running);
        QCOMPARE(hall.Running->RemainingSeconds, 86400);
        // Task ids may be negative, so a sign test cannot stand in for the check that Running is
        // present.
        const auto main = codec.Read<MainBuildingResponse>(R"({"running":{"taskId":-4,"slot":30}})");
        QCOMPARE(main.Running->TaskId, -4);
    }

    void refusedPanelRead()
    {
        Rig rig;
        // A 403 with a readable error body comes back as an ordinary failed result: Failure()
        // gives the category, Code() the server's own word, and Value() stays empty. Nothing is
        // thrown, unlike in unreadableOverview().
        rig.http.Queue(403, QByteArrayLiteral(R"({"code":"needs_building_level","message":"لا"})"));
        const auto result = Finish(rig.api.HospitalAsync(7, 33, {}));
        QVERIFY(!result.Ok());
        QCOMPARE(result.Failure(), ApiFailure::Refused);
        QCOMPARE(result.Code(), QStringLiteral("needs_building_level"));
        QVERIFY(!result.Value());
    }

    void unreadableOverview_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("truncated") << QByteArray(R"({"id":1,"frame":{)");
        QTest::newRow("frame of the wrong kind") << QByteArray(R"({"frame":5})");
        QTest::newRow("fields not a list") << QByteArray(R"({"fields":{}})");
        // Text is not converted, even when it spells a whole number.
        QTest::newRow("number as text") << QByteArray(R"({"population":"812"})");
        // The limit is 2147483647; cut to 32 bits, 3000000000 would read as -1294967296.
        QTest::newRow("32-bit member out of range") << QByteArray(R"({"loyalty":3000000000})");
        // Dropping the fraction would give 1, a different and plausible id, so the read has to
        // fail.
        QTest::newRow("fractional id") << QByteArray(R"({"id":1.5})");
        QTest::newRow("list at the root") << QByteArray("[1,2]");
    }
    void unreadableOverview()
    {
        QFETCH(QByteArray, body);
        Rig rig;
        rig.http.Queue(200, QByteArray(body));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, Finish(rig.api.VillageAsync(1, {})));
    }

    // Members that start as none are left out; numbers are always written.
    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // The bodies are written while the rows are built, and the test only compares bytes. That
        // lets unrelated request types share one table, since a row carries text and not a record.
        const JsonTextCodec codec;
        QTest::newRow("capital without password") << codec.Write(CapitalRequest {}) << QByteArray("{}");
        QTest::newRow("empty message") << codec.Write(SendMessageRequest {}) << QByteArray("{}");
        SendMessageRequest toAlliance;
        toAlliance.To = QStringLiteral("[ally]");
        QTest::newRow("message to the alliance")
            << codec.Write(toAlliance) << QByteArray(R"({"to":"[ally]"})");
        // The name is a plain string here, so it is written even when empty, unlike the unset
        // password and message members above.
        QTest::newRow("group") << codec.Write(VillageGroupRequest {})
                               << QByteArray(R"({"name":"","color":0})");
        QTest::newRow("order") << codec.Write(VillageListOrderRequest {})
                               << QByteArray(R"({"groups":[],"villages":[]})");
        QTest::newRow("pick") << codec.Write(PickRequest {}) << QByteArray(R"({"id":0})");
    }
    void requestBodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }
};

QTEST_GUILESS_MAIN(TestVillageRecords)
#include "tst_village_records.moc"
