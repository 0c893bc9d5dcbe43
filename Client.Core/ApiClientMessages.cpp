/*
 * Carries the requests for messages, notes, reports and evasion. Reads put their ids, page and
 * filters in the path or query, while changes mostly wrap their arguments in a request object that
 * Body turns into the payload. Every call here is sent with the sign-in flag set, and SendAsync's
 * result, failure included, goes back to the caller as it is. Some request types serve two
 * purposes, so changing one can affect more than one method.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

using namespace apimethods;

// ---- messages ----

QCoro::Task<ApiResult<MessageBoxResponse>> ApiClient::MessagesAsync(
    bool inbox, qint32 page, std::stop_token ct)
{
    // Page 3 of the inbox gives messages?box=in&page=3. The bool can only pick in or out; the
    // archive box has its own method.
    const QString path = QStringLiteral("messages?box=") + (inbox ? "in" : "out") + "&page=" + Seg(page);
    co_return co_await SendAsync<MessageBoxResponse>(Get, path, std::nullopt, true, ct);
}

QCoro::Task<ApiResult<MessageReadResponse>> ApiClient::MessageAsync(qint64 messageId, std::stop_token ct)
{
    co_return co_await SendAsync<MessageReadResponse>(
        Get, "messages/" + Seg(messageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SendMessageAsync(SendMessageRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("messages"), Body(request), true, ct);
}

// Returns the same answer type as MessagesAsync, so one view can show all three boxes.
QCoro::Task<ApiResult<MessageBoxResponse>> ApiClient::ArchivedMessagesAsync(qint32 page, std::stop_token ct)
{
    co_return co_await SendAsync<MessageBoxResponse>(
        Get, "messages?box=archive&page=" + Seg(page), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ArchiveMessageAsync(
    qint64 messageId, bool keep, std::stop_token ct)
{
    // The report request type is reused for messages, since both archive calls carry just Keep. A
    // field added for reports would reach this call too.
    ArchiveReportRequest request;
    request.Keep = keep;
    co_return co_await SendAsync<JsonValue>(
        Post, "messages/" + Seg(messageId) + "/archive", Body(request), true, ct);
}

// The ids travel in the body, so one Post covers the whole list. An empty list is not filtered out
// and still causes a request.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteMessagesAsync(QList<qint64> ids, std::stop_token ct)
{
    DeleteMessagesRequest request;
    request.Ids = std::move(ids);
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("messages/delete"), Body(request), true, ct);
}

QCoro::Task<ApiResult<QList<FriendState>>> ApiClient::FriendsAsync(FriendsRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<QList<FriendState>>(
        Put, QStringLiteral("messages/friends"), Body(request), true, ct);
}

QCoro::Task<ApiResult<NotesState>> ApiClient::NotesAsync(std::stop_token ct)
{
    co_return co_await SendAsync<NotesState>(Get, QStringLiteral("notes"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SaveNotesAsync(QString notes, std::stop_token ct)
{
    // NotesState is both the answer of NotesAsync and the body here, so its fields must suit both
    // directions.
    NotesState request;
    request.Notes = std::move(notes);
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("notes"), Body(request), true, ct);
}

// ---- reports ----

QCoro::Task<ApiResult<ReportBoxResponse>> ApiClient::ReportsAsync(
    qint32 category, qint32 page, std::stop_token ct)
{
    // Category and page are both always sent, so a category of 0 appears in the query and is not
    // treated as absent.
    co_return co_await SendAsync<ReportBoxResponse>(
        Get, "reports?category=" + Seg(category) + "&page=" + Seg(page), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<ReportResponse>> ApiClient::ReportAsync(qint64 reportId, std::stop_token ct)
{
    co_return co_await SendAsync<ReportResponse>(Get, "reports/" + Seg(reportId), std::nullopt, true, ct);
}

// The keep flag goes in the body, so archiving and taking back out share one address.
QCoro::Task<ApiResult<JsonValue>> ApiClient::ArchiveReportAsync(
    qint64 reportId, bool keep, std::stop_token ct)
{
    ArchiveReportRequest request;
    request.Keep = keep;
    co_return co_await SendAsync<JsonValue>(
        Post, "reports/" + Seg(reportId) + "/archive", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteReportsAsync(
    DeleteReportsRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("reports/delete"), Body(request), true, ct);
}

// ---- evasion ----

QCoro::Task<ApiResult<EvasionState>> ApiClient::EvasionAsync(std::stop_token ct)
{
    co_return co_await SendAsync<EvasionState>(Get, QStringLiteral("evasion"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SetEvasionAsync(bool on, std::stop_token ct)
{
    // Sends the same type that EvasionAsync receives; only On is set, and other fields, if
    // present, keep their defaults.
    EvasionState request;
    request.On = on;
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("evasion"), Body(request), true, ct);
}
