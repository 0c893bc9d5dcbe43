/*
 * Sends the requests for the hero, the hero's items and auctions, the mansion and the warriors
 * market. There are two families of path: one runs through BuildingPath and needs a village and
 * slot, the other starts at hero and needs at most a village. Several actions exist in both, such
 * as reviving, spending points, naming and choosing the resource kind, so a change to one often
 * has a twin to consider. Small payloads reuse general request types, which means a field name
 * like Id may carry a count or a kind.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

#include <algorithm>
#include <limits>

using namespace apimethods;

namespace {

// A count that does not fit the 32-bit wire id is sent as the nearest one that does, never wrapped.
qint32 Narrow(qint64 count)
{
    // Clamping has to come before the cast: 5,000,000,000 becomes 2,147,483,647, while a bare cast
    // would wrap it to 705,032,704. The explicit qint64 argument is needed because the count and
    // the limits have different types, which std::clamp can't deduce together. Values already in
    // range, zero and negatives included, pass unchanged.
    return qint32(
        std::clamp<qint64>(count, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

QCoro::Task<ApiResult<MansionResponse>> ApiClient::MansionAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<MansionResponse>(
        Get, BuildingPath(villageId, slot) + "/mansion", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ReviveHeroAsync(
    qint64 villageId, qint32 slot, qint32 troopId, std::stop_token ct)
{
    TrainRequest request;
    request.TroopId = troopId;
    // The training request is reused for the hero, so the count is fixed at one and the caller
    // chooses only the troop.
    request.Count = 1;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/mansion/revive", Body(request), true, ct);
}

// Mansion twin of SpendHeroPointsAsync: both fill the same request and differ only in the path.
// The all flag is sent next to the chosen attribute, not in place of it.
QCoro::Task<ApiResult<JsonValue>> ApiClient::HeroPointsAsync(
    qint64 villageId, qint32 slot, QString on, bool all, std::stop_token ct)
{
    HeroPointsRequest request;
    request.On = std::move(on);
    request.All = all;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/mansion/points", Body(request), true, ct);
}

QCoro::Task<ApiResult<HeroScreenResponse>> ApiClient::HeroScreenAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<HeroScreenResponse>(
        Get, "hero?villageId=" + Seg(villageId), std::nullopt, true, ct);
}

// Needs only the village, with no building slot and no troop id, unlike ReviveHeroAsync. There is
// nothing further to send, so the post has no body.
QCoro::Task<ApiResult<JsonValue>> ApiClient::ReviveHeroHereAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, "hero/revive/" + Seg(villageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SpendHeroPointsAsync(QString on, bool all, std::stop_token ct)
{
    HeroPointsRequest request;
    request.On = std::move(on);
    request.All = all;
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("hero/points"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ChooseHeroResourceAsync(qint32 kind, std::stop_token ct)
{
    PickRequest request;
    // Id holds the resource kind here. HeroResourceKindAsync sends the same body through the
    // mansion path.
    request.Id = kind;
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("hero/resource-kind"), Body(request), true, ct);
}

QCoro::Task<ApiResult<AdventuresResponse>> ApiClient::AdventuresAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<AdventuresResponse>(
        Get, "hero/adventures?villageId=" + Seg(villageId), std::nullopt, true, ct);
}

// Both ids are qint64, so swapped arguments would still compile. Adventure 12 from village 3 must
// give hero/adventures/12/send/3.
QCoro::Task<ApiResult<JsonValue>> ApiClient::SendAdventureAsync(
    qint64 adventureId, qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, "hero/adventures/" + Seg(adventureId) + "/send/" + Seg(villageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<AuctionHouseResponse>> ApiClient::AuctionsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<AuctionHouseResponse>(
        Get, QStringLiteral("hero/auctions"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SellItemAsync(qint64 rowId, qint64 count, std::stop_token ct)
{
    PickRequest request;
    // Id carries how many to sell, while the item's row is named in the path. The count arrives as
    // 64 bits, so it is narrowed by saturation: an oversized number is sent as the largest 32-bit
    // value and never turns into a small or negative one.
    request.Id = Narrow(count);
    co_return co_await SendAsync<JsonValue>(
        Post, "hero/auctions/sell/" + Seg(rowId), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelSaleAsync(qint64 auctionId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, "hero/auctions/" + Seg(auctionId), std::nullopt, true, ct);
}

// The maximum is forwarded as given, with no comparison against a current price or the player's
// funds; the caller learns the outcome from the result.
QCoro::Task<ApiResult<JsonValue>> ApiClient::BidAsync(qint64 auctionId, qint64 max, std::stop_token ct)
{
    BidRequest request;
    request.Max = max;
    co_return co_await SendAsync<JsonValue>(
        Post, "hero/auctions/" + Seg(auctionId) + "/bid", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ExchangeAsync(bool toSilver, qint64 gold, std::stop_token ct)
{
    ExchangeRequest request;
    request.ToSilver = toSilver;
    // The amount goes in the Gold field whichever direction toSilver selects, so callers shouldn't
    // pass a silver amount when converting back.
    request.Gold = gold;
    co_return co_await SendAsync<JsonValue>(Post, QStringLiteral("hero/exchange"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::ChooseHeroLookAsync(QString look, std::stop_token ct)
{
    HeroLookRequest request;
    request.Look = std::move(look);
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("hero/look"), Body(request), true, ct);
}

// Sends the same body as RenameHeroAsync, but through the hero path, so no village or slot is
// needed.
QCoro::Task<ApiResult<JsonValue>> ApiClient::NameHeroAsync(QString name, std::stop_token ct)
{
    HeroNameRequest request;
    request.Name = std::move(name);
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("hero/name"), Body(request), true, ct);
}

QCoro::Task<ApiResult<HeroBagResponse>> ApiClient::HeroBagAsync(std::stop_token ct)
{
    co_return co_await SendAsync<HeroBagResponse>(Get, QStringLiteral("hero/items"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::TakeHeroResourcesAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, "hero/resources/" + Seg(villageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::EquipAsync(qint64 rowId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, "hero/items/" + Seg(rowId) + "/equip", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::UseItemAsync(qint64 rowId, qint32 count, std::stop_token ct)
{
    PickRequest request;
    // As in SellItemAsync, Id means the count and the path names the row. This parameter is
    // already 32 bits wide, so it needs no narrowing.
    request.Id = count;
    co_return co_await SendAsync<JsonValue>(
        Post, "hero/items/" + Seg(rowId) + "/use", Body(request), true, ct);
}

// Identifies the item by the slot it occupies, passed as text, whereas EquipAsync takes the row id
// of the item.
QCoro::Task<ApiResult<JsonValue>> ApiClient::UnequipAsync(QString slot, std::stop_token ct)
{
    HeroSlotRequest request;
    request.Slot = std::move(slot);
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("hero/items/unequip"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::HeroResourceKindAsync(
    qint64 villageId, qint32 slot, qint32 kind, std::stop_token ct)
{
    PickRequest request;
    request.Id = kind;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/mansion/resource-kind", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::RenameHeroAsync(
    qint64 villageId, qint32 slot, QString name, std::stop_token ct)
{
    HeroNameRequest request;
    request.Name = std::move(name);
    co_return co_await SendAsync<JsonValue>(
        Put, BuildingPath(villageId, slot) + "/mansion/name", Body(request), true, ct);
}

// Takes the oasis id, but StayInOasisAsync expects a task id. Both are qint64, so the compiler
// won't catch one being passed for the other.
QCoro::Task<ApiResult<JsonValue>> ApiClient::LeaveOasisAsync(
    qint64 villageId, qint32 slot, qint64 oasisId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post,
        BuildingPath(villageId, slot) + "/mansion/oases/" + Seg(oasisId) + "/leave", std::nullopt, true, ct);
}

// Deletes a leaving task instead of posting to the oasis, so the caller must have that task's id
// at hand.
QCoro::Task<ApiResult<JsonValue>> ApiClient::StayInOasisAsync(
    qint64 villageId, qint32 slot, qint64 taskId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, BuildingPath(villageId, slot) + "/mansion/leaving/" + Seg(taskId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<WarriorMarketResponse>> ApiClient::WarriorsAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<WarriorMarketResponse>(
        Get, BuildingPath(villageId, slot) + "/warriors", std::nullopt, true, ct);
}

// The caller fills in the hire request, and it is sent without changes; the village and slot come
// only from the path.
QCoro::Task<ApiResult<JsonValue>> ApiClient::HireAsync(
    qint64 villageId, qint32 slot, HireRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/warriors/hire", Body(request), true, ct);
}
