/*
 * Carries the requests about the player and the world: statistics, profile, vacation, account
 * settings and the guides. Most paths are fixed words under profile with no user id, so the
 * signed-in account decides whose data is changed. Several addresses are shared by methods that
 * differ only in verb, notably vacation and deletion, so verb and path must be changed together.
 * Arguments are moved into small request objects and SendAsync's result is returned as it is.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

using namespace apimethods;

// ---- world pages and statistics ----

QCoro::Task<ApiResult<GameOverResponse>> ApiClient::GameOverAsync(std::stop_token ct)
{
    co_return co_await SendAsync<GameOverResponse>(Get, QStringLiteral("over"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<VillagesOverviewResponse>> ApiClient::VillagesOverviewAsync(std::stop_token ct)
{
    co_return co_await SendAsync<VillagesOverviewResponse>(
        Get, QStringLiteral("overview"), std::nullopt, true, ct);
}

// Every key is sent on every call, even when a filter is unused. An absent name becomes an empty
// QString, so the name key stays in the query; tab 1, page 2, tribe 0 and rank 5 start as
// statistics?t=1&p=2&tb=0&rank=5.
QCoro::Task<ApiResult<StatisticsResponse>> ApiClient::StatisticsAsync(
    qint32 tab, qint64 page, qint64 tribe, std::optional<QString> name, qint64 rank, std::stop_token ct)
{
    // The server reads the query in this order, not the parameters'.
    const QString path = "statistics?t=" + Seg(tab) + "&p=" + Seg(page) + "&tb=" + Seg(tribe)
        + "&rank=" + Seg(rank) + "&name=" + Seg(name.value_or(QString()));
    co_return co_await SendAsync<StatisticsResponse>(Get, path, std::nullopt, true, ct);
}

// ---- player card ----

QCoro::Task<ApiResult<ProfileResponse>> ApiClient::ProfileAsync(qint64 uid, std::stop_token ct)
{
    co_return co_await SendAsync<ProfileResponse>(Get, "profile/" + Seg(uid), std::nullopt, true, ct);
}

// Unlike ProfileAsync, which can name any uid, the edit path has no id.
QCoro::Task<ApiResult<JsonValue>> ApiClient::EditProfileAsync(ProfileEditRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("profile"), Body(request), true, ct);
}

// ---- vacation and starting over ----

QCoro::Task<ApiResult<VacationResponse>> ApiClient::VacationAsync(std::stop_token ct)
{
    co_return co_await SendAsync<VacationResponse>(
        Get, QStringLiteral("profile/vacation"), std::nullopt, true, ct);
}

// Get, Post and Delete on profile/vacation read, start and abort. All three answer with
// VacationResponse, so a caller can handle them with the same code.
QCoro::Task<ApiResult<VacationResponse>> ApiClient::StartVacationAsync(qint64 days, std::stop_token ct)
{
    VacationStartRequest request;
    request.Days = days;
    co_return co_await SendAsync<VacationResponse>(
        Post, QStringLiteral("profile/vacation"), Body(request), true, ct);
}

QCoro::Task<ApiResult<VacationResponse>> ApiClient::AbortVacationAsync(std::stop_token ct)
{
    co_return co_await SendAsync<VacationResponse>(
        Delete, QStringLiteral("profile/vacation"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<RespawnResponse>> ApiClient::RespawnOptionsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<RespawnResponse>(
        Get, QStringLiteral("profile/respawn"), std::nullopt, true, ct);
}

// ---- account settings ----

QCoro::Task<ApiResult<ProfileSettingsResponse>> ApiClient::ProfileSettingsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<ProfileSettingsResponse>(
        Get, QStringLiteral("profile/settings"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::NotifyPrefsAsync(NotifyPrefsRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("profile/notify"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ChangePasswordAsync(
    PasswordChangeRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("profile/password"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ChangeEmailAsync(EmailChangeRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("profile/email"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::AddAgentAsync(AgentAddRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("profile/agents"), Body(request), true, ct);
}

// The flag selects between two lists, and id is looked up in the chosen one: id 9 gives
// profile/agents/9 when mine is true and profile/agent-for/9 otherwise.
QCoro::Task<ApiResult<JsonValue>> ApiClient::RemoveAgentAsync(qint64 id, bool mine, std::stop_token ct)
{
    const QString path
        = (mine ? QStringLiteral("profile/agents/") : QStringLiteral("profile/agent-for/")) + Seg(id);
    co_return co_await SendAsync<JsonValue>(Delete, path, std::nullopt, true, ct);
}

// Asks for deletion with a Post, because the password has to travel in the body. The Delete verb
// on this same address means the opposite, as CancelDeletionAsync shows.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteAccountAsync(QString password, std::stop_token ct)
{
    AccountDeleteRequest request;
    request.Password = std::move(password);
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("profile/deletion"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelDeletionAsync(std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, QStringLiteral("profile/deletion"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SaveLinksAsync(LinksRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("profile/links"), Body(request), true, ct);
}

// ---- guide book and task guide ----

QCoro::Task<ApiResult<HelpResponse>> ApiClient::HelpAsync(std::stop_token ct)
{
    // The only call in this group with the sign-in flag off, so the help can be loaded before
    // anyone has signed in.
    co_return co_await SendAsync<HelpResponse>(Get, QStringLiteral("help"), std::nullopt, false, ct);
}

// Uses Post even when there is no answer to give; the empty optional is then passed on in the
// request, and the same GuideResponse type comes back either way.
QCoro::Task<ApiResult<GuideResponse>> ApiClient::GuideAsync(std::optional<QString> answer, std::stop_token ct)
{
    GuideRequest request;
    request.Answer = std::move(answer);
    co_return co_await SendAsync<GuideResponse>(Post, QStringLiteral("guide"), Body(request), true, ct);
}
