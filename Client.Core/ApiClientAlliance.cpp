/*
 * Turns embassy and alliance actions into HTTP requests and hands back a typed result for each.
 * Every method is a coroutine that follows the same course: it builds a path, takes or fills a
 * request object when there is something to send, and awaits SendAsync, whose template argument
 * picks the reply type. Embassy calls start from BuildingPath and so need a village and slot,
 * while the rest hang from the alliance path and name no village. Nothing is remembered between
 * calls, so an order such as invite before acceptance isn't checked here.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

using namespace apimethods;

// ---- embassy ----

QCoro::Task<ApiResult<EmbassyResponse>> ApiClient::EmbassyAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<EmbassyResponse>(
        Get, BuildingPath(villageId, slot) + "/embassy", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::FoundAllianceAsync(
    qint64 villageId, qint32 slot, QString tag, QString name, std::stop_token ct)
{
    FoundAllianceRequest request;
    // Both strings are this coroutine's own by-value parameters, so moving them leaves the
    // caller's arguments alone, but neither may be read again after this point.
    request.Tag = std::move(tag);
    request.Name = std::move(name);
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/embassy/alliance", Body(request), true, ct);
}

// The invite is addressed by the id of the alliance, not by an id of its own: alliance 7 gives a
// path ending in /embassy/invites/7/accept.
QCoro::Task<ApiResult<JsonValue>> ApiClient::AcceptInviteAsync(
    qint64 villageId, qint32 slot, qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post,
        BuildingPath(villageId, slot) + "/embassy/invites/" + Seg(allianceId) + "/accept", std::nullopt, true,
        ct);
}

// Uses the same invite path as AcceptInviteAsync. The DELETE verb and the absent /accept suffix
// are what separate refusing from accepting.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DeclineInviteAsync(
    qint64 villageId, qint32 slot, qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Delete,
        BuildingPath(villageId, slot) + "/embassy/invites/" + Seg(allianceId), std::nullopt, true, ct);
}

// ---- alliance ----

QCoro::Task<ApiResult<AllianceResponse>> ApiClient::AllianceAsync(
    std::optional<qint64> allianceId, std::stop_token ct)
{
    // An empty optional drops the query altogether instead of sending a placeholder: id 42 gives
    // alliance?id=42, no id gives plain alliance. The test is for presence, so an optional holding
    // 0 is still sent.
    const QString path = allianceId ? "alliance?id=" + Seg(*allianceId) : QStringLiteral("alliance");
    co_return co_await SendAsync<AllianceResponse>(Get, path, std::nullopt, true, ct);
}

// Shares its path with AllianceAsync called without an id; the verb alone tells reading from
// editing. No alliance id is sent, so this call can't name another alliance.
QCoro::Task<ApiResult<JsonValue>> ApiClient::EditAllianceAsync(
    AllianceEditRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("alliance"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::RemoveMemberAsync(qint64 memberId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, "alliance/members/" + Seg(memberId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SetRoleAsync(
    qint64 memberId, AllianceRoleRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Put, "alliance/members/" + Seg(memberId) + "/role", Body(request), true, ct);
}

QCoro::Task<ApiResult<QList<AllianceReportState>>> ApiClient::AllianceReportsAsync(
    qint32 type, std::stop_token ct)
{
    co_return co_await SendAsync<QList<AllianceReportState>>(
        Get, "alliance/reports?type=" + Seg(type), std::nullopt, true, ct);
}

// Picks the player by name, whereas UninviteAsync needs the player's id, so the name given here is
// not enough to withdraw the invite later.
QCoro::Task<ApiResult<JsonValue>> ApiClient::InvitePlayerAsync(QString name, std::stop_token ct)
{
    AllianceNameRequest request;
    request.Name = std::move(name);
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("alliance/invites"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::UninviteAsync(qint64 playerId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, "alliance/invites/" + Seg(playerId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::DiplomacyAsync(QString tag, bool war, std::stop_token ct)
{
    AllianceNameRequest request;
    // The alliance tag travels in the Name field, because this request type is shared with
    // InvitePlayerAsync, where the same field holds a player's name.
    request.Name = std::move(tag);
    // War is written for true and false alike, and Nap keeps its default. OfferNapAsync posts to
    // the same path but sets Nap instead, so these flags are what distinguish the proposals.
    request.War = war;
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("alliance/diplomacy"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::AcceptPactAsync(qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, "alliance/pacts/" + Seg(allianceId) + "/accept", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::DropPactAsync(qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, "alliance/pacts/" + Seg(allianceId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SetMemberSpecAsync(
    qint64 memberId, qint32 spec, std::stop_token ct)
{
    PickRequest request;
    // Id carries the spec, not the member, who is named in the path: member 5 with spec 2 gives
    // alliance/members/5/spec and an Id of 2.
    request.Id = spec;
    co_return co_await SendAsync<JsonValue>(
        Put, "alliance/members/" + Seg(memberId) + "/spec", Body(request), true, ct);
}

QCoro::Task<ApiResult<AllianceBonusesResponse>> ApiClient::AllianceBonusesAsync(std::stop_token ct)
{
    co_return co_await SendAsync<AllianceBonusesResponse>(
        Get, QStringLiteral("alliance/bonuses"), std::nullopt, true, ct);
}

// The kind goes in the path and the donation itself in the body, so a caller must supply both;
// they aren't compared here.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DonateAsync(
    qint32 kind, BonusDonationRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, "alliance/bonuses/" + Seg(kind) + "/donate", Body(request), true, ct);
}

// The other alliance is a plain number, not an optional as in AllianceAsync, so the with parameter
// is always sent, even for 0.
QCoro::Task<ApiResult<AllianceChartsResponse>> ApiClient::AllianceChartsAsync(
    qint64 withAlliance, std::stop_token ct)
{
    co_return co_await SendAsync<AllianceChartsResponse>(
        Get, "alliance/charts?with=" + Seg(withAlliance), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::OfferNapAsync(QString tag, std::stop_token ct)
{
    AllianceNameRequest request;
    request.Name = std::move(tag);
    request.Nap = true;
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("alliance/diplomacy"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::AcceptNapAsync(qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, "alliance/naps/" + Seg(allianceId) + "/accept", std::nullopt, true, ct);
}

// Pacts, naps and wars each have their own path branch, so an alliance id passed to the wrong one
// of DropPactAsync, DropNapAsync and EndWarAsync addresses a different relation.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DropNapAsync(qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, "alliance/naps/" + Seg(allianceId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::EndWarAsync(qint64 allianceId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, "alliance/wars/" + Seg(allianceId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::LeaveAllianceAsync(QString password, std::stop_token ct)
{
    // This request type is borrowed for its Password field. The password goes in the body, which
    // keeps it out of the request path.
    CapitalRequest request;
    request.Password = std::move(password);
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("alliance/leave"), Body(request), true, ct);
}
