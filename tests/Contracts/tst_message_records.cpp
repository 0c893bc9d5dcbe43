/*
 * Checks that message, report and alliance records pass through JsonTextCodec unchanged, and that
 * the client calls returning them accept or refuse a reply body as expected. One table of record
 * kinds drives the fixture tests; the other tests give short JSON literals to the codec, or put
 * one scripted reply in a OneReply rig and run a client call against it. Qt Test calls the private
 * slots one by one, and a slot with a _data twin runs once per row of that twin.
 */
#include "AllianceRights.h"
#include "AllianceRecords.h"
#include "MessageRecords.h"
#include "RecordFixture.h"

#include <QTest>

namespace {

const char *const File = "message-records.json";

const QList<FixtureRecord> &Kinds()
{
    // The list is built on the first call and handed out by reference, so the coverage check, the
    // row builder and the round trip work from the same kinds.
    static const QList<FixtureRecord> kinds = {
        Kind<EmbassyResponse>("EmbassyResponse"),
        Kind<MessageBoxResponse>("MessageBoxResponse"),
        Kind<MessageReadResponse>("MessageReadResponse"),
        Kind<NotesState>("NotesState"),
        Kind<ReportBoxResponse>("ReportBoxResponse"),
        Kind<ReportResponse>("ReportResponse"),
        Kind<EvasionState>("EvasionState"),
        Kind<AllianceResponse>("AllianceResponse"),
        Kind<AllianceReportState>("AllianceReportState"),
        Kind<AllianceBonusesResponse>("AllianceBonusesResponse"),
        Kind<AllianceChartsResponse>("AllianceChartsResponse"),
        Kind<FoundAllianceRequest>("FoundAllianceRequest"),
        Kind<DeleteMessagesRequest>("DeleteMessagesRequest"),
        Kind<FriendsRequest>("FriendsRequest"),
        Kind<ArchiveReportRequest>("ArchiveReportRequest"),
        Kind<DeleteReportsRequest>("DeleteReportsRequest"),
        Kind<AllianceEditRequest>("AllianceEditRequest"),
        Kind<AllianceRoleRequest>("AllianceRoleRequest"),
        Kind<AllianceNameRequest>("AllianceNameRequest"),
        Kind<BonusDonationRequest>("BonusDonationRequest"),
    };
    return kinds;
}

} // namespace

class TestMessageRecords : public QObject {
    Q_OBJECT

    JsonTextCodec codec;

private Q_SLOTS:
    void fixtureCoversEveryKind() { CheckFixtureCovers(File, Kinds()); }
    void roundTrip_data() { AddFixtureRows(Kinds()); }
    void roundTrip() { CheckFetchedRoundTrip(File, Kinds()); }

    void readsAFullBattleReport()
    {
        // The report sample is cut out of the fixture and serialised again, so the codec sees that
        // object alone. If the key were gone, the result would be an empty object and the Attacker
        // check would end the test before anything is dereferenced.
        const QJsonObject sample = LoadFixture(File).value(QLatin1String("ReportResponse")).toObject();
        const ReportResponse r = codec.Read<ReportResponse>(QJsonDocument(sample).toJson());
        QVERIFY(r.Attacker);
        QCOMPARE(r.Attacker->Troops.size(), 1);
        QCOMPARE(r.Attacker->Troops[0].Dead, r.Attacker->Troops[0].Number);
        QCOMPARE(r.Defenders.size(), 2);
        QCOMPARE(r.Defenders[0].Troops[0].Number, -1LL); // unknown to the reader
        QCOMPARE(r.Defenders[1].HeroDead, 1LL);
        QCOMPARE(r.Resources, (QList<qint64> { 10, 20, 30, 40 }));
        // 4294967300 is 2^32 + 4, so an id squeezed through 32 bits would arrive as 4.
        QCOMPARE(r.ToVillageId, 4294967300LL);
        // The empty second note has to keep its place in the list instead of being dropped.
        QCOMPARE(r.Notes, (QStringList { QStringLiteral("سطر إضافي"), QString() }));
    }

    void reportWithoutAttackingArmy_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("left out") << QByteArray(R"({"id":3,"resources":[1,2]})");
        QTest::newRow("null") << QByteArray(R"({"id":3,"attacker":null,"defenders":null,"resources":[1,2]})");
    }
    void reportWithoutAttackingArmy()
    {
        QFETCH(QByteArray, json);
        const ReportResponse r = codec.Read<ReportResponse>(json);
        QCOMPARE(r.Id, 3LL);
        QVERIFY(!r.Attacker);
        QVERIFY(r.Defenders.isEmpty());
        QCOMPARE(r.Resources.size(), 2); // not four: no resource block
    }

    void requestsLeaveUnsetMembersOut()
    {
        // Members without a value are skipped, while plain numbers, flags and lists are written
        // even at their defaults. The comparison is byte for byte, so it also fixes the order of
        // the members and the absence of spaces.
        QCOMPARE(codec.Write(FriendsRequest {}), QByteArray(R"({"add":[]})"));
        QCOMPARE(codec.Write(AllianceNameRequest {}), QByteArray(R"({"war":false,"nap":false})"));
        QCOMPARE(codec.Write(AllianceRoleRequest {}), QByteArray(R"({"rights":0})"));
        QCOMPARE(codec.Write(BonusDonationRequest {}), QByteArray(R"({"villageId":0,"triple":false})"));
        QCOMPARE(codec.Write(AllianceEditRequest {}), QByteArray("{}"));
        QCOMPARE(codec.Write(NotesState {}), QByteArray("{}"));
        QCOMPARE(codec.Write(DeleteReportsRequest {}), QByteArray(R"({"ids":[],"all":false,"category":0})"));
    }

    void rightsAreBitFlags()
    {
        // 63 is binary 111111. As long as each of the six rights is a single bit, the OR reaches
        // 63 only if no two of them share one.
        const qint64 all = AllianceRights::Roles | AllianceRights::Remove | AllianceRights::Names
            | AllianceRights::Pacts | AllianceRights::Messages | AllianceRights::Invite;
        QCOMPARE(all, 63LL);
        // 40 is 32 + 8, so exactly two bits are set; Pacts and Invite must each meet one of them
        // and Remove neither.
        const AllianceMemberState m = codec.Read<AllianceMemberState>(R"({"rights":40})");
        QVERIFY(m.Rights & AllianceRights::Pacts);
        QVERIFY(m.Rights & AllianceRights::Invite);
        QVERIFY(!(m.Rights & AllianceRights::Remove));
    }

    // Two operations answer with a bare JSON array.
    void bareArrayReplies()
    {
        {
            // The null element counts as an entry, so three come back and positions still match
            // those in the reply.
            OneReply rig(200, QStringLiteral(R"([{"playerId":1,"name":"أ"},{"playerId":2},null])"));
            const auto result = rig.Run(rig.api.FriendsAsync({}, {}));
            QVERIFY(result.Ok());
            QCOMPARE(result.Value()->size(), 3);
            QCOMPARE(result.Value()->at(0).Name, QStringLiteral("أ"));
            QCOMPARE(result.Value()->at(1).PlayerId, 2LL);
            QVERIFY(result.Value()->at(1).Name.isEmpty());
        }
        {
            OneReply rig(200, QStringLiteral(R"([{"id":12,"attacker":"أ","result":4,"otherAllianceId":8}])"));
            const auto result = rig.Run(rig.api.AllianceReportsAsync(0, {}));
            QVERIFY(result.Ok());
            QCOMPARE(result.Value()->size(), 1);
            QCOMPARE(result.Value()->at(0).Result, 4);
            QCOMPARE(result.Value()->at(0).OtherAllianceId, 8LL);
        }
        {
            // An empty array is still a value: the result holds a list with nothing in it, unlike
            // the 204 case below.
            OneReply rig(200, QStringLiteral("[]"));
            const auto result = rig.Run(rig.api.AllianceReportsAsync(1, {}));
            QVERIFY(result.Ok());
            QVERIFY(result.Value()->isEmpty());
        }
        {
            // A 204 brings no body, so the call succeeds but holds no value. Callers have to test
            // Value() as well as Ok() before dereferencing.
            OneReply rig(204, QString());
            const auto result = rig.Run(rig.api.FriendsAsync({}, {}));
            QVERIFY(result.Ok());
            QVERIFY(!result.Value());
        }
    }

    void unreadableRepliesThrow_data()
    {
        // 0 selects FriendsAsync, which needs an array at the root; the other rows go to
        // ReportAsync, which needs an object. A body must be wrong for the call its row selects.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("body");
        QTest::newRow("array reply is an object") << 0 << QStringLiteral(R"({"friends":[]})");
        QTest::newRow("array of numbers") << 0 << QStringLiteral("[1,2]");
        QTest::newRow("report army is a list") << 1 << QStringLiteral(R"({"attacker":[]})");
        QTest::newRow("note is a number") << 1 << QStringLiteral(R"({"notes":[1]})");
        // One more than 2147483647, the largest signed 32-bit number; it must be refused, not
        // wrapped to -2147483648.
        QTest::newRow("32-bit category out of range") << 1 << QStringLiteral(R"({"category":2147483648})");
        QTest::newRow("truncated") << 1 << QStringLiteral(R"({"id":)");
    }
    void unreadableRepliesThrow()
    {
        QFETCH(int, operation);
        QFETCH(QString, body);
        // The status is 200, so the failure comes from decoding alone. It reaches the caller as an
        // exception, not as a result whose Ok() is false.
        OneReply rig(200, body);
        if (operation == 0)
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, rig.Run(rig.api.FriendsAsync({}, {})));
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, rig.Run(rig.api.ReportAsync(8, {})));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMessageRecords)
#include "tst_message_records.moc"
