/*
 * Covers the chat, the notices and news, the broadcasts and the queue figures, with one coroutine
 * per request. Each builds its path and optional body, then awaits SendAsync and passes its typed
 * result through unchanged. Chat messages are read from a caller-supplied since value, so the
 * caller has to keep its own position between polls. Voting, complaining and removal all address a
 * message by its id in the path.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

#include "ChatChannels.h"

using namespace apimethods;

// ---- chat ----

QCoro::Task<ApiResult<ChatPageResponse>> ApiClient::ChatAsync(qint64 since, std::stop_token ct)
{
    // The explicit QString selects the three-argument overload, so the path is built in one place
    // and this version only supplies the World channel.
    co_return co_await ChatAsync(since, QString(ChatChannels::World), ct);
}

QCoro::Task<ApiResult<ChatPageResponse>> ApiClient::ChatAsync(
    qint64 since, QString channel, std::stop_token ct)
{
    co_return co_await SendAsync<ChatPageResponse>(
        Get, "chat?since=" + Seg(since) + "&channel=" + Seg(channel), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<QList<ChatIgnoredState>>> ApiClient::ChatIgnoredAsync(std::stop_token ct)
{
    co_return co_await SendAsync<QList<ChatIgnoredState>>(
        Get, QStringLiteral("chat/ignored"), std::nullopt, true, ct);
}

// The player id goes in the body when adding to the ignored list, but in the path when
// UnignoreAsync removes it: player 9 is then chat/ignored/9.
QCoro::Task<ApiResult<JsonValue>> ApiClient::IgnoreAsync(qint64 playerId, std::stop_token ct)
{
    ChatIgnoreRequest request;
    request.PlayerId = playerId;
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("chat/ignored"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::UnignoreAsync(qint64 playerId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Delete, "chat/ignored/" + Seg(playerId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<ChatSentResponse>> ApiClient::SayAsync(ChatSendRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<ChatSentResponse>(Post, QStringLiteral("chat"), Body(request), true, ct);
}

QCoro::Task<ApiResult<ChatVoteResponse>> ApiClient::VoteAsync(
    qint64 messageId, qint32 vote, std::stop_token ct)
{
    ChatVoteRequest request;
    // The vote is forwarded without a range check, and the message it belongs to appears only in
    // the path.
    request.Vote = vote;
    co_return co_await SendAsync<ChatVoteResponse>(
        Post, "chat/" + Seg(messageId) + "/vote", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ComplainAsync(
    qint64 messageId, QString reason, std::stop_token ct)
{
    ChatComplaintRequest request;
    request.Reason = std::move(reason);
    co_return co_await SendAsync<JsonValue>(
        Post, "chat/" + Seg(messageId) + "/complaint", Body(request), true, ct);
}

// DELETE acts on the message path itself, while VoteAsync and ComplainAsync add a suffix to that
// same path.
QCoro::Task<ApiResult<JsonValue>> ApiClient::UnsayAsync(qint64 messageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Delete, "chat/" + Seg(messageId), std::nullopt, true, ct);
}

// ---- notices and news ----

QCoro::Task<ApiResult<QList<NotifyItemState>>> ApiClient::NotifyAsync(std::stop_token ct)
{
    co_return co_await SendAsync<QList<NotifyItemState>>(
        Get, QStringLiteral("notify"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<NewsResponse>> ApiClient::NewsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<NewsResponse>(Get, QStringLiteral("news"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::NewsReadAsync(std::stop_token ct)
{
    // Passes EmptyObject() as the body, where other posts without data, such as AcceptPactAsync,
    // pass std::nullopt. The two are distinct arguments to SendAsync, so they shouldn't be swapped
    // as if equal.
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("news/read"), EmptyObject(), true, ct);
}

// Only the answer is sent; no news id goes along, so the call can't say which item it is meant
// for.
QCoro::Task<ApiResult<JsonValue>> ApiClient::NewsVoteAsync(qint32 answer, std::stop_token ct)
{
    NewsVoteRequest request;
    request.Answer = answer;
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("news/vote"), Body(request), true, ct);
}

// ---- broadcasts ----

QCoro::Task<ApiResult<BroadcastsResponse>> ApiClient::BroadcastsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<BroadcastsResponse>(
        Get, QStringLiteral("broadcasts"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::PostBroadcastAsync(BroadcastRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("broadcasts"), Body(request), true, ct);
}

// Takes the id of a single broadcast and puts it after the collection path that BroadcastsAsync
// reads and PostBroadcastAsync posts to.
QCoro::Task<ApiResult<JsonValue>> ApiClient::StopBroadcastAsync(qint64 id, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Delete, "broadcasts/" + Seg(id), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<QueueStatsResponse>> ApiClient::QueueStatsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<QueueStatsResponse>(
        Get, QStringLiteral("admin/queue"), std::nullopt, true, ct);
}
