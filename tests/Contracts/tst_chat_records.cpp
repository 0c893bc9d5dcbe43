/*
 * Checks how the chat, news and broadcast records are read from JSON and written back, first
 * through the codec alone and then through the API client. One table of record kinds feeds both
 * the coverage check and the round trips, with the fixture file holding a sample for each entry.
 * The later tests script a single HTTP reply and look at what the client makes of it: a list, a
 * thrown JsonFormatError, or a refused result.
 */
#include "BroadcastKinds.h"
#include "ChatChannels.h"
#include "ChatRecords.h"
#include "RecordFixture.h"

#include <QTest>

namespace {

const char *const File = "chat-records.json";

const QList<FixtureRecord> &Kinds()
{
    // A row of the round trip carries only an index into this list, so the data function and the
    // test must see the same list in the same order. Each name must equal a key of the fixture: a
    // new record needs a line here and a sample there, or the coverage check fails.
    static const QList<FixtureRecord> kinds = {
        Kind<ChatPageResponse>("ChatPageResponse"),
        Kind<ChatSentResponse>("ChatSentResponse"),
        Kind<ChatVoteResponse>("ChatVoteResponse"),
        Kind<ChatIgnoredState>("ChatIgnoredState"),
        Kind<NotifyItemState>("NotifyItemState"),
        Kind<NewsResponse>("NewsResponse"),
        Kind<BroadcastsResponse>("BroadcastsResponse"),
        Kind<QueueStatsResponse>("QueueStatsResponse"),
        Kind<ChatSendRequest>("ChatSendRequest"),
        Kind<ChatVoteRequest>("ChatVoteRequest"),
        Kind<ChatComplaintRequest>("ChatComplaintRequest"),
        Kind<ChatIgnoreRequest>("ChatIgnoreRequest"),
        Kind<NewsVoteRequest>("NewsVoteRequest"),
        Kind<BroadcastRequest>("BroadcastRequest"),
    };
    return kinds;
}

} // namespace

class TestChatRecords : public QObject {
    Q_OBJECT

    JsonTextCodec codec;

private Q_SLOTS:
    void fixtureCoversEveryKind() { CheckFixtureCovers(File, Kinds()); }
    void roundTrip_data() { AddFixtureRows(Kinds()); }
    void roundTrip() { CheckFetchedRoundTrip(File, Kinds()); }

    void startingValues_data()
    {
        // A member that is absent and one that is null must both leave the starting value in
        // place.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("left out") << QByteArray("{}");
        QTest::newRow("null") << QByteArray(R"({"channel":null,"kind":null,"messages":null,"answers":null})");
    }
    void startingValues()
    {
        // One text serves two records: channel and messages are checked on the chat page, kind and
        // answers on the news. Neither row mentions the mute time, so its 0 is always the absent
        // case.
        QFETCH(QByteArray, json);
        const ChatPageResponse page = codec.Read<ChatPageResponse>(json);
        QCOMPARE(page.Channel, QString(ChatChannels::World));
        QVERIFY(page.Messages.isEmpty());
        QCOMPARE(page.MutedUntil, 0LL);
        const NewsResponse news = codec.Read<NewsResponse>(json);
        QCOMPARE(news.Kind, QStringLiteral("none"));
        QVERIFY(news.Answers.isEmpty());
    }

    void requestWriters()
    {
        // The texts are compared byte for byte, so member order and the lack of spaces count as
        // well. Empty title and body are written here, not dropped.
        QCOMPARE(codec.Write(BroadcastRequest {}),
            QByteArray(R"({"kind":"admin","title":"","body":"","hours":24})"));
        QCOMPARE(BroadcastRequest {}.Kind, QString(BroadcastKinds::Admin));
        ChatComplaintRequest complaint;
        complaint.Reason = QStringLiteral("spam");
        QCOMPARE(codec.Write(complaint), QByteArray(R"({"reason":"spam"})"));
        QCOMPARE(codec.Write(ChatSendRequest {}), QByteArray(R"({"replyTo":0,"reportId":0})"));
    }

    void readsLinesInOrder()
    {
        // The ids run 3, 5, 4 to show that the reader keeps the order of the reply and does not
        // sort. The second line has no text, which must not stop it from being read.
        const ChatPageResponse page = codec.Read<ChatPageResponse>(
            R"({"messages":[{"id":3,"text":"أول"},{"id":5,"deleted":true,"myVote":1},{"id":4,"isSystem":true}]})");
        QCOMPARE(page.Messages.size(), 3);
        QCOMPARE(page.Messages[0].Text, QStringLiteral("أول"));
        QCOMPARE(page.Messages[1].Id, 5LL);
        QVERIFY(page.Messages[1].Deleted);
        QCOMPARE(page.Messages[1].MyVote, 1);
        QVERIFY(page.Messages[2].IsSystem);
    }

    void bareArrayReplies()
    {
        {
            // The reply is an array at the top level, with no object around it. The second entry
            // has no name and a negative id, and must still be kept.
            OneReply rig(200, QStringLiteral(R"([{"playerId":3,"name":"مزعج"},{"playerId":-1}])"));
            const auto result = rig.Run(rig.api.ChatIgnoredAsync({}));
            QVERIFY(result.Ok());
            QCOMPARE(result.Value()->size(), 2);
            QCOMPARE(result.Value()->at(0).Name, QStringLiteral("مزعج"));
            QCOMPARE(result.Value()->at(1).PlayerId, -1LL);
        }
        {
            OneReply rig(
                200, QStringLiteral(R"([{"type":"attack","title":"هجوم","target":"x","at":1798000000}])"));
            const auto result = rig.Run(rig.api.NotifyAsync({}));
            QVERIFY(result.Ok());
            QCOMPARE(result.Value()->size(), 1);
            QCOMPARE(result.Value()->at(0).Type, QStringLiteral("attack"));
            QCOMPARE(result.Value()->at(0).At, 1798000000LL);
        }
        {
            // An object where a list is due throws out of Run; it does not become an empty list or
            // a failed result.
            OneReply rig(200, QStringLiteral("{}"));
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, rig.Run(rig.api.NotifyAsync({})));
        }
        {
            // The outer array is right but its element is a string, so the check has to reach into
            // the entries too.
            OneReply rig(200, QStringLiteral(R"(["attack"])"));
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, rig.Run(rig.api.NotifyAsync({})));
        }
    }

    // The chat falls back to "world" on this refusal.
    void forbiddenChannelIsARefusal()
    {
        // Unlike an unreadable body, an error status does not throw: the caller gets a result
        // holding the failure kind, the server's code and the status.
        OneReply rig(403, QStringLiteral(R"({"code":"forbidden","message":"ممنوع"})"));
        const auto result = rig.Run(rig.api.ChatAsync(0, QString(ChatChannels::Leaders), {}));
        QCOMPARE(result.Failure(), ApiFailure::Refused);
        QCOMPARE(result.Code(), QString(ApiErrorCodes::Forbidden));
        QCOMPARE(result.Status(), 403);
    }
};

QTEST_GUILESS_MAIN(TestChatRecords)
#include "tst_chat_records.moc"
