/*
 * Checks the player, statistics, profile and guide records in both directions, and how the client
 * treats a rejected session and unreadable bodies. A table of kinds drives the fixture tests, and
 * the codec member reads and writes the small literals. Tests that need a whole client call build
 * a OneReply rig with a single scripted answer. Much of the checking concerns starting values:
 * which ones stay when nothing is sent, and which give way to a zero or an empty string.
 */
#include "PlayerRecords.h"
#include "RecordFixture.h"

#include <QTest>

namespace {

const char *const File = "player-records.json";

const QList<FixtureRecord> &Kinds()
{
    // RespawnRequest is not in this table; its written form is checked in
    // requestsLeaveUnsetMembersOut(). The list is created on the first call and then shared by
    // reference.
    static const QList<FixtureRecord> kinds = {
        Kind<GameOverResponse>("GameOverResponse"),
        Kind<VillagesOverviewResponse>("VillagesOverviewResponse"),
        Kind<StatisticsResponse>("StatisticsResponse"),
        Kind<ProfileResponse>("ProfileResponse"),
        Kind<ProfileSettingsResponse>("ProfileSettingsResponse"),
        Kind<VacationResponse>("VacationResponse"),
        Kind<RespawnResponse>("RespawnResponse"),
        Kind<HelpResponse>("HelpResponse"),
        Kind<GuideResponse>("GuideResponse"),
        Kind<ProfileEditRequest>("ProfileEditRequest"),
        Kind<NotifyPrefsRequest>("NotifyPrefsRequest"),
        Kind<PasswordChangeRequest>("PasswordChangeRequest"),
        Kind<EmailChangeRequest>("EmailChangeRequest"),
        Kind<AgentAddRequest>("AgentAddRequest"),
        Kind<AccountDeleteRequest>("AccountDeleteRequest"),
        Kind<LinksRequest>("LinksRequest"),
        Kind<VacationStartRequest>("VacationStartRequest"),
        Kind<GuideRequest>("GuideRequest"),
    };
    return kinds;
}

} // namespace

class TestPlayerRecords : public QObject {
    Q_OBJECT

    JsonTextCodec codec;

private Q_SLOTS:
    void fixtureCoversEveryKind() { CheckFixtureCovers(File, Kinds()); }
    void roundTrip_data() { AddFixtureRows(Kinds()); }
    void roundTrip() { CheckFetchedRoundTrip(File, Kinds()); }

    // Members the server leaves out, or sends as null, keep their starting values.
    void startingValues_data()
    {
        // Each body is read below as five different record types, so the null row mixes members of
        // all of them. The test relies on a record passing over members that belong to another.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("left out") << QByteArray(R"({"tab":2})");
        QTest::newRow("null") << QByteArray(
            R"({"tab":2,"pages":null,"nextMedals":null,"protection":null,"deletionSeconds":null,"nextMedalsSeconds":null,"input":null})");
    }
    void startingValues()
    {
        QFETCH(QByteArray, json);
        const StatisticsResponse stats = codec.Read<StatisticsResponse>(json);
        // Tab is sent in both rows and proves that the body was read, so the defaults checked next
        // do not come from a record left untouched.
        QCOMPARE(stats.Tab, 2);
        QCOMPARE(stats.Pages, 1LL);
        QCOMPARE(stats.NextMedals, -1LL);
        QCOMPARE(codec.Read<ProfileResponse>(json).Protection, QStringLiteral("tnd"));
        QCOMPARE(codec.Read<ProfileSettingsResponse>(json).DeletionSeconds, -1LL);
        QCOMPARE(codec.Read<HelpResponse>(json).NextMedalsSeconds, -1LL);
        QCOMPARE(codec.Read<GuideResponse>(json).Input, QStringLiteral("none"));
    }

    void zeroIsNotTheStartingValue()
    {
        // A reader that took 0 for "not sent" would leave the starting values 1 and -1 here.
        const StatisticsResponse stats = codec.Read<StatisticsResponse>(R"({"pages":0,"nextMedals":0})");
        QCOMPARE(stats.Pages, 0LL);
        QCOMPARE(stats.NextMedals, 0LL);
        QCOMPARE(codec.Read<ProfileSettingsResponse>(R"({"deletionSeconds":0})").DeletionSeconds, 0LL);
        // In the same way an empty string that was sent replaces the starting "tnd".
        QCOMPARE(codec.Read<ProfileResponse>(R"({"protection":""})").Protection, QString());
    }

    void requestsLeaveUnsetMembersOut()
    {
        QCOMPARE(codec.Write(GuideRequest {}), QByteArray("{}"));
        QCOMPARE(codec.Write(PasswordChangeRequest {}), QByteArray("{}"));
        QCOMPARE(codec.Write(AccountDeleteRequest {}), QByteArray("{}"));
        QCOMPARE(codec.Write(LinksRequest {}), QByteArray("{}"));
        // Both ids are plain numbers without an unset state, so they go out as 0.
        QCOMPARE(codec.Write(RespawnRequest {}), QByteArray(R"({"tribeId":0,"quarterId":0})"));
        // A reply record that travels in a request keeps its empty strings.
        NotifyPrefsRequest prefs;
        prefs.Prefs = QList<NotifyPrefState> { NotifyPrefState {} };
        QCOMPARE(codec.Write(prefs),
            QByteArray(R"({"prefs":[{"type":"","name":"","inApp":false,"push":false}]})"));
    }

    void helpNeverRefreshes()
    {
        OneReply rig(
            401, QStringLiteral(R"({"code":"session_revoked","message":"m","retryAfterSeconds":5})"));
        const auto result = rig.Run(rig.api.HelpAsync({}));
        QCOMPARE(result.Failure(), ApiFailure::SignedOut);
        QCOMPARE(result.Code(), QStringLiteral("session_revoked"));
        QCOMPARE(result.Status(), 401);
        // A single request in total means that the 401 led neither to a token refresh nor to a
        // second attempt; the caller gets the code and status of that first reply.
        QCOMPARE(rig.http.Requests.size(), 1);
    }

    void unreadableRepliesThrow_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("rows is an object") << QStringLiteral(R"({"rows":{}})");
        QTest::newRow("cells hold numbers") << QStringLiteral(R"({"rows":[{"cells":[1]}]})");
        // A flag must be a JSON boolean: 1 is refused, not taken as true.
        QTest::newRow("flag is a number") << QStringLiteral(R"({"kavrolRaised":1})");
        // One below -2147483648, the smallest signed 32-bit number; wrapping would make it
        // 2147483647.
        QTest::newRow("32-bit tab out of range") << QStringLiteral(R"({"tab":-2147483649})");
        // The record is an object, so even an empty array at the root is an error and not an empty
        // record.
        QTest::newRow("a bare array") << QStringLiteral("[]");
    }
    void unreadableRepliesThrow()
    {
        QFETCH(QString, body);
        OneReply rig(200, body);
        // Only the body varies between rows. The arguments can stay fixed because the scripted
        // reply does not depend on them.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, rig.Run(rig.api.StatisticsAsync(0, -1, 0, std::nullopt, 0, {})));
    }
};

QTEST_GUILESS_MAIN(TestPlayerRecords)
#include "tst_player_records.moc"
