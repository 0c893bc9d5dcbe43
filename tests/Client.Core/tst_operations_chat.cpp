/*
 * Checks the chat, notification, news, broadcast and queue calls of the API client against a table
 * of expected HTTP requests. A row pairs a lambda that makes one client call with the verb, the
 * relative path with its query, and the body that call must produce. The table feeds both test
 * slots: the data slot turns it into rows, then the test slot checks the calls against the same
 * entries. Adding coverage therefore means adding a row, with no new test function.
 */
#include "BroadcastKinds.h"
#include "ChatChannels.h"
#include "Conformance.h"

#include <QTest>

namespace {

// Wraps an expected body so that it differs from std::nullopt, which marks rows where no body is
// expected. The text is neither parsed nor normalised here, and it ends at the first NUL. An empty
// object still counts as a body, as in the NewsReadAsync row with "{}".
std::optional<QByteArray> Json(const char *text)
{
    return QByteArray(text);
}

const QList<OperationCase> &Table()
{
    // Built once, on the first call, so the data slot and the test slot work from one list in one
    // order. The VoteAsync rows show the usual split: id 77 goes into the path, while the vote, 1
    // or -1, goes into the body.
    static const QList<OperationCase> table = {
        { "ChatAsync world form", Op([](ApiClient &a, std::stop_token ct) { return a.ChatAsync(120, ct); }),
            "GET", "chat?since=120&channel=world", std::nullopt },
        { "ChatAsync alliance latest page", Op([](ApiClient &a, std::stop_token ct) {
             // Since 0 is still written as since=0, and the channel argument replaces the "world"
             // that the shorter call in the row above sends.
             return a.ChatAsync(0, QString(ChatChannels::Alliance), ct);
         }),
            "GET", "chat?since=0&channel=alliance", std::nullopt },
        { "ChatAsync escapes the channel", Op([](ApiClient &a, std::stop_token ct) {
             // 9007199254740993 is 2^53 + 1, which a double would round to ...992, so this row
             // catches an id that passes through floating point. The channel must be escaped, or
             // its & and = would start a new query parameter; ع becomes its UTF-8 bytes, %D8%B9.
             return a.ChatAsync(9007199254740993LL, QStringLiteral("a b&c=ع"), ct);
         }),
            "GET", "chat?since=9007199254740993&channel=a%20b%26c%3D%D8%B9", std::nullopt },
        { "ChatAsync empty channel is still sent",
            Op([](ApiClient &a, std::stop_token ct) { return a.ChatAsync(5, QString(), ct); }), "GET",
            "chat?since=5&channel=", std::nullopt },
        { "ChatIgnoredAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ChatIgnoredAsync(ct); }),
            "GET", "chat/ignored", std::nullopt },
        { "IgnoreAsync", Op([](ApiClient &a, std::stop_token ct) { return a.IgnoreAsync(-3, ct); }), "POST",
            "chat/ignored", Json(R"({"playerId":-3})") },
        { "UnignoreAsync", Op([](ApiClient &a, std::stop_token ct) { return a.UnignoreAsync(42, ct); }),
            "DELETE", "chat/ignored/42", std::nullopt },
        { "SayAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Zero numbers are still sent, so ReportId 0 appears as "reportId":0. Strings that
             // were never set are dropped instead: the next row sends a default request and
             // expects just the two zero numbers.
             ChatSendRequest r;
             r.Text = QStringLiteral("مرحبا @لاعب");
             r.ReplyTo = 11;
             r.ReportId = 0;
             r.Channel = QString(ChatChannels::Leaders);
             return a.SayAsync(r, ct);
         }),
            "POST", "chat", Json(R"({"text":"مرحبا @لاعب","replyTo":11,"reportId":0,"channel":"leaders"})") },
        { "SayAsync unset strings are left out",
            Op([](ApiClient &a, std::stop_token ct) { return a.SayAsync({}, ct); }), "POST", "chat",
            Json(R"({"replyTo":0,"reportId":0})") },
        { "VoteAsync like", Op([](ApiClient &a, std::stop_token ct) { return a.VoteAsync(77, 1, ct); }),
            "POST", "chat/77/vote", Json(R"({"vote":1})") },
        { "VoteAsync dislike", Op([](ApiClient &a, std::stop_token ct) { return a.VoteAsync(77, -1, ct); }),
            "POST", "chat/77/vote", Json(R"({"vote":-1})") },
        { "ComplainAsync has only a reason", Op([](ApiClient &a, std::stop_token ct) {
             // The message id 77 is in the path, so the body carries the reason alone.
             return a.ComplainAsync(77, QStringLiteral("spam"), ct);
         }),
            "POST", "chat/77/complaint", Json(R"({"reason":"spam"})") },
        { "UnsayAsync", Op([](ApiClient &a, std::stop_token ct) { return a.UnsayAsync(77, ct); }), "DELETE",
            "chat/77", std::nullopt },
        { "NotifyAsync", Op([](ApiClient &a, std::stop_token ct) { return a.NotifyAsync(ct); }), "GET",
            "notify", std::nullopt },
        { "NewsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.NewsAsync(ct); }), "GET", "news",
            std::nullopt },
        { "NewsReadAsync", Op([](ApiClient &a, std::stop_token ct) { return a.NewsReadAsync(ct); }), "POST",
            "news/read", Json("{}") },
        { "NewsVoteAsync", Op([](ApiClient &a, std::stop_token ct) { return a.NewsVoteAsync(2, ct); }),
            "POST", "news/vote", Json(R"({"answer":2})") },
        { "BroadcastsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.BroadcastsAsync(ct); }),
            "GET", "broadcasts", std::nullopt },
        { "PostBroadcastAsync unchanged request",
            Op([](ApiClient &a, std::stop_token ct) { return a.PostBroadcastAsync({}, ct); }), "POST",
            "broadcasts", Json(R"({"kind":"admin","title":"","body":"","hours":24})") },
        { "PostBroadcastAsync event", Op([](ApiClient &a, std::stop_token ct) {
             // Hours takes fractions, hence 1.5 here. The row above sends an untouched request and
             // expects the defaults in the body: kind "admin", hours 24, and empty title and body
             // strings, which are written out and not dropped as in SayAsync.
             BroadcastRequest r;
             r.Kind = QString(BroadcastKinds::Event);
             r.Title = QStringLiteral("حدث");
             r.Body = QStringLiteral("نص");
             r.Hours = 1.5;
             return a.PostBroadcastAsync(r, ct);
         }),
            "POST", "broadcasts", Json(R"({"kind":"event","title":"حدث","body":"نص","hours":1.5})") },
        { "StopBroadcastAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.StopBroadcastAsync(9, ct); }), "DELETE",
            "broadcasts/9", std::nullopt },
        { "QueueStatsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.QueueStatsAsync(ct); }),
            "GET", "admin/queue", std::nullopt },
    };
    return table;
}

} // namespace

class TestChatOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this slot with operations() by the _data suffix and runs it first, so the two
    // names must change together.
    void operations_data() { AddOperationRows(Table()); }
    void operations() { CheckFetchedOperation(Table()); }
};

// Runs the test without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChatOperations)
#include "tst_operations_chat.moc"
