/*
 * Reads map, troop and movement records from JSON and checks that positions, gaps and missing
 * values come out as sent. The map window test runs a client call against a queued fixture reply,
 * while the others hand short literals straight to a JsonTextCodec. Several of them turn on the
 * difference between a member that is absent or null and one sent as zero or as an empty list.
 * Each slot builds its own rig or codec, so the tests do not depend on their order.
 */
#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "RecordTestKit.h"

#include <QTest>

using namespace recordkit;

class TestMilitaryRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Cells come column by column: offset (dx, dy) at (dx + r) * (2r + 1) + (dy + r).
    void mapWindowCellPositions()
    {
        Rig rig;
        // Queued before the call, because Finish drives the call to its end and the transport
        // needs an answer by then.
        rig.http.Queue(200, Fixture("map-window.json"));
        const auto result = Finish(rig.api.MapAsync(5, -3, 7, std::nullopt, false, {}, 1));
        QVERIFY(result.Ok());
        const MapWindowResponse &w = *result.Value();
        QCOMPARE(w.Radius, 1);
        const int side = 2 * w.Radius + 1;
        // With radius 1 the side is 3 and nine cells are due. The size is checked first because
        // the loops below index the list without looking at its length.
        QCOMPARE(w.Cells.size(), side * side);
        for (int dx = -w.Radius; dx <= w.Radius; ++dx) {
            for (int dy = -w.Radius; dy <= w.Radius; ++dy) {
                // For radius 1, offset (-1, -1) is index 0, (0, 1) is 1 * 3 + 2 = 5 and (1, 1) is
                // 8. dy runs fastest; exchanging the two would flip the map about its diagonal.
                const MapCellState &cell = w.Cells[(dx + w.Radius) * side + (dy + w.Radius)];
                QCOMPARE(cell.X, w.X + dx);
                QCOMPARE(cell.Y, w.Y + dy);
            }
        }
        // Offset (0, 0), which is index 1 * 3 + 1 = 4 here.
        const MapCellState &centre = w.Cells[w.Radius * side + w.Radius];
        QCOMPARE(centre.Kind, QStringLiteral("village"));
        QCOMPARE(centre.VillageName, QStringLiteral("قرية الوسط"));
        QCOMPARE(centre.Relation, QStringLiteral("own"));
        QCOMPARE(centre.Marker, QStringLiteral("raid"));
        QVERIFY(centre.Protected);
        QCOMPARE(w.Cells[0].PlayerName, QString()); // left out: empty
        QCOMPARE(w.Moves.size(), 1);
        QCOMPARE(w.Moves[0].ToDx, -1);
        QCOMPARE(w.Moves[0].ToDy, 1);
        QCOMPARE(w.Moves[0].Total, 120);
    }

    void shortMapWindowKeepsItsLength()
    {
        // Radius 10 would call for 21 * 21 = 441 cells, but three are sent and three are kept,
        // with no padding. Code that uses the index formula must therefore check the size first.
        const auto w
            = JsonTextCodec().Read<MapWindowResponse>(R"({"radius":10,"cells":[{"id":1},null,{"id":3}]})");
        QCOMPARE(w.Cells.size(), 3);
        QCOMPARE(w.Cells[1].Id, 0); // a null cell is an empty one in its place
        QCOMPARE(w.Cells[2].Id, 3);
    }

    // Members that start as none stay none unless the server sends a value, which may be 0 or empty.
    void nullableMembers_data()
    {
        // present says whether Count must hold a value. The value column is compared only then, so
        // its 0 in the first two rows is mere filler.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("value");
        QTest::newRow("unit count left out") << QByteArray(R"({"troops":[{"troopId":1}]})") << false << 0LL;
        QTest::newRow("unit count null") << QByteArray(R"({"troops":[{"count":null}]})") << false << 0LL;
        QTest::newRow("unit count zero") << QByteArray(R"({"troops":[{"count":0}]})") << true << 0LL;
        // 9007199254740993 is 2^53 + 1, which a double cannot hold; parsed through one, it would
        // come out as 9007199254740992.
        QTest::newRow("unit count 64-bit")
            << QByteArray(R"({"troops":[{"count":9007199254740993}]})") << true << 9007199254740993LL;
    }
    void nullableMembers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, present);
        QFETCH(qint64, value);
        const auto form = JsonTextCodec().Read<BackFormResponse>(body);
        QCOMPARE(form.Troops.size(), 1);
        QCOMPARE(form.Troops[0].Count.has_value(), present);
        if (present)
            QCOMPARE(*form.Troops[0].Count, value);
    }

    void cellLoyalty()
    {
        const JsonTextCodec codec;
        QVERIFY(!codec.Read<CellCardResponse>("{}").Loyalty);
        QVERIFY(!codec.Read<CellCardResponse>(R"({"loyalty":null})").Loyalty);
        QCOMPARE(codec.Read<CellCardResponse>(R"({"loyalty":0})").Loyalty, std::optional<qint32>(0));
        // 4294967296 is 2^32, whose low 32 bits are all zero. Silent narrowing would turn it into
        // a believable loyalty of 0.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, codec.Read<CellCardResponse>(R"({"loyalty":4294967296})"));
    }

    void carriedResources()
    {
        const JsonTextCodec codec;
        QVERIFY(!codec.Read<WarMovementState>("{}").Resources);
        QVERIFY(!codec.Read<SendPlanResponse>(R"({"resources":null})").Resources);
        const auto empty = codec.Read<WarMovementState>(R"({"resources":[]})");
        // An empty list that was sent is present, unlike a missing or null one. Presence is tested
        // first, so the dereference is guarded.
        QVERIFY(empty.Resources && empty.Resources->isEmpty());
        const auto plan = codec.Read<SendPlanResponse>(R"({"resources":[750,750,750,-1]})");
        QCOMPARE(*plan.Resources, (QList<qint64> { 750, 750, 750, -1 }));
    }

    void wavesOutcome()
    {
        const JsonTextCodec codec;
        const auto all = codec.Read<WavesResponse>(R"({"sent":3})");
        QCOMPARE(all.Sent, 3);
        QVERIFY(!all.Code);
        QVERIFY(!all.Message);
        // The empty message was sent, so Message holds an empty string, whereas in the reply above
        // it holds nothing.
        const auto stopped = codec.Read<WavesResponse>(R"({"sent":1,"code":"too_soon","message":""})");
        QCOMPARE(stopped.Code, std::optional<QString>(QStringLiteral("too_soon")));
        QCOMPARE(stopped.Message, std::optional<QString>(QString()));
    }

    void simulatorWithoutAttacker()
    {
        const auto r
            = JsonTextCodec().Read<SimulatorResponse>(R"({"defence":[{"tribe":2,"troops":[{"dead":4}]}]})");
        QVERIFY(!r.Attack);
        QCOMPARE(r.Defence[0].Troops[0].Dead, 4);
    }

    void rallyPoint()
    {
        // A negative task id is kept as it is, a unit without a count leaves Count unset, and the
        // absent home list reads as an empty one. The line breaks inside the raw string are plain
        // JSON whitespace.
        const auto r = JsonTextCodec().Read<RallyPointResponse>(R"({"slot":39,"incoming":[{"taskId":-8,
            "kind":"attack","troops":[{"troopId":1,"count":5},{"troopId":2}],"canCancel":true}],
            "oases":[{"oasisId":4,"troops":[{"villageId":9,"back":"withdraw"}]}]})");
        QCOMPARE(r.Incoming[0].TaskId, -8);
        QVERIFY(!r.Incoming[0].Resources);
        QVERIFY(!r.Incoming[0].Troops[1].Count);
        QCOMPARE(r.Oases[0].Troops[0].Back, QStringLiteral("withdraw"));
        QVERIFY(r.Home.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMilitaryRecords)
#include "tst_military_records.moc"
