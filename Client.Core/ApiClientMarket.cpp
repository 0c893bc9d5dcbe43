/*
 * Turns market, treasury and premium store actions into single HTTP requests and hands back typed
 * answers. Each method builds a relative path, wraps its arguments with Body when there is
 * something to post, and passes verb, path, optional body, sign-in flag and stop token to
 * SendAsync, whose ApiResult it returns untouched. Market and treasury paths hang off
 * BuildingPath, so they need both the village and the building's slot, while the store paths begin
 * with plus. No method here keeps state or calls another request method first, so the order of
 * calls is left to the caller.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

using namespace apimethods;

namespace {

// TradeRouteActiveAsync appends this text straight to its query, so the lowercase spelling is part
// of the request.
QString Flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// ---- market ----

QCoro::Task<ApiResult<MarketResponse>> ApiClient::MarketAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<MarketResponse>(
        Get, BuildingPath(villageId, slot) + "/market", std::nullopt, true, ct);
}

// Takes the same request and answer types as SendResourcesAsync; only the /preview ending tells
// the two apart, so dropping it would post to the sending address.
QCoro::Task<ApiResult<ResourcePlanResponse>> ApiClient::PreviewResourcesAsync(
    qint64 villageId, qint32 slot, ResourceSendRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<ResourcePlanResponse>(
        Post, BuildingPath(villageId, slot) + "/market/send/preview", Body(request), true, ct);
}

QCoro::Task<ApiResult<ResourcePlanResponse>> ApiClient::SendResourcesAsync(
    qint64 villageId, qint32 slot, ResourceSendRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<ResourcePlanResponse>(
        Post, BuildingPath(villageId, slot) + "/market/send", Body(request), true, ct);
}

QCoro::Task<ApiResult<TradeRoutesResponse>> ApiClient::TradeRoutesAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<TradeRoutesResponse>(
        Get, BuildingPath(villageId, slot) + "/market/routes", std::nullopt, true, ct);
}

// One method covers two requests, chosen by routeId: 0 posts to the collection as a new route, any
// other value puts to that route's own path. For village 12, slot 30 and route 7 the path is
// villages/12/buildings/30/market/routes/7; for route 0 it stops at routes.
QCoro::Task<ApiResult<JsonValue>> ApiClient::SaveTradeRouteAsync(
    qint64 villageId, qint32 slot, qint64 routeId, TradeRouteRequest request, std::stop_token ct)
{
    const QString routes = BuildingPath(villageId, slot) + "/market/routes";
    if (routeId != 0)
        co_return co_await SendAsync<JsonValue>(Put, routes + "/" + Seg(routeId), Body(request), true, ct);
    co_return co_await SendAsync<JsonValue>(Post, routes, Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteTradeRouteAsync(
    qint64 villageId, qint32 slot, qint64 routeId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, BuildingPath(villageId, slot) + "/market/routes/" + Seg(routeId), std::nullopt, true, ct);
}

// The wanted state is sent outright, not as a toggle, so the caller must know which state it
// wants. It travels in the query, which is why this Post has no body.
QCoro::Task<ApiResult<JsonValue>> ApiClient::TradeRouteActiveAsync(
    qint64 villageId, qint32 slot, qint64 routeId, bool on, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post,
        BuildingPath(villageId, slot) + "/market/routes/" + Seg(routeId) + "/active?on=" + Flag(on),
        std::nullopt, true, ct);
}

QCoro::Task<ApiResult<OfferPageResponse>> ApiClient::OffersAsync(qint64 villageId, qint32 slot, qint32 page,
    std::optional<qint32> give, std::optional<qint32> want, bool even, std::stop_token ct)
{
    // The page is always present and comes first, so each optional filter below can start with an
    // ampersand. Page 2 with give 1 and even set ends in offers?page=2&give=1&even=true.
    QString path = BuildingPath(villageId, slot) + "/market/offers?page=" + Seg(page);
    // Tests whether a value is present, not whether it is nonzero: a give of 0 is still sent, and
    // only an empty optional leaves the filter out.
    if (give)
        path += "&give=" + Seg(*give);
    if (want)
        path += "&want=" + Seg(*want);
    // A false value is expressed by leaving the key out; even=false is never sent.
    if (even)
        path += QStringLiteral("&even=true");
    co_return co_await SendAsync<OfferPageResponse>(Get, path, std::nullopt, true, ct);
}

// Accepting works under /market/offers, the listing that OffersAsync reads, whereas MakeOfferAsync
// and CancelOfferAsync use /market/own.
QCoro::Task<ApiResult<OfferAcceptedResponse>> ApiClient::AcceptOfferAsync(
    qint64 villageId, qint32 slot, qint64 offerId, std::stop_token ct)
{
    co_return co_await SendAsync<OfferAcceptedResponse>(Post,
        BuildingPath(villageId, slot) + "/market/offers/" + Seg(offerId) + "/accept", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::MakeOfferAsync(
    qint64 villageId, qint32 slot, NewOfferRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/market/own", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelOfferAsync(
    qint64 villageId, qint32 slot, qint64 offerId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, BuildingPath(villageId, slot) + "/market/own/" + Seg(offerId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<NpcPlanResponse>> ApiClient::NpcPreviewAsync(
    qint64 villageId, qint32 slot, NpcRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<NpcPlanResponse>(
        Post, BuildingPath(villageId, slot) + "/market/npc/preview", Body(request), true, ct);
}

// Shares request and answer types with NpcPreviewAsync, so a caller can pass the previewed request
// on unchanged.
QCoro::Task<ApiResult<NpcPlanResponse>> ApiClient::NpcTradeAsync(
    qint64 villageId, qint32 slot, NpcRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<NpcPlanResponse>(
        Post, BuildingPath(villageId, slot) + "/market/npc", Body(request), true, ct);
}

// ---- treasury ----

QCoro::Task<ApiResult<TreasuryResponse>> ApiClient::TreasuryAsync(
    qint64 villageId, qint32 slot, bool mine, std::stop_token ct)
{
    // The query is added only when mine is true; otherwise the path ends at /treasury.
    const QString path = BuildingPath(villageId, slot) + "/treasury" + (mine ? "?mine=true" : "");
    co_return co_await SendAsync<TreasuryResponse>(Get, path, std::nullopt, true, ct);
}

// Two village ids meet here: villageId and slot locate the treasury the request goes through, and
// artefactVillageId becomes the last path segment. Both are qint64, so swapping them compiles.
QCoro::Task<ApiResult<ArtefactState>> ApiClient::ArtefactAsync(
    qint64 villageId, qint32 slot, qint64 artefactVillageId, std::stop_token ct)
{
    co_return co_await SendAsync<ArtefactState>(Get,
        BuildingPath(villageId, slot) + "/treasury/artefacts/" + Seg(artefactVillageId), std::nullopt, true,
        ct);
}

// ---- premium store ----

QCoro::Task<ApiResult<PlusResponse>> ApiClient::PlusAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<PlusResponse>(
        Get, "plus?villageId=" + Seg(villageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::PlusBuyAsync(PlusBuyRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("plus/buy"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::PlusAutoAsync(PlusAutoRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("plus/auto"), Body(request), true, ct);
}

// Both values of cancel go to the same address; the body alone says which is meant.
QCoro::Task<ApiResult<JsonValue>> ApiClient::ProtectionAsync(bool cancel, std::stop_token ct)
{
    ProtectionRequest request;
    request.Cancel = cancel;
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("plus/protection"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ExtendProtectionAsync(std::stop_token ct)
{
    // Posts EmptyObject() although there are no arguments, unlike AcceptOfferAsync, which passes
    // no body at all.
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("plus/protection/extend"), EmptyObject(), true, ct);
}

QCoro::Task<ApiResult<PlusMessageResponse>> ApiClient::TransferGoldAsync(
    GoldTransferRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<PlusMessageResponse>(
        Post, QStringLiteral("plus/transfer"), Body(request), true, ct);
}

QCoro::Task<ApiResult<PlusMessageResponse>> ApiClient::RedeemCouponAsync(QString code, std::stop_token ct)
{
    CouponRequest request;
    request.Code = std::move(code);
    co_return co_await SendAsync<PlusMessageResponse>(
        Post, QStringLiteral("plus/coupon"), Body(request), true, ct);
}
