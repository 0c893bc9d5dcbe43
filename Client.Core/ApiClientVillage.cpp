/*
 * Builds the shared village paths and carries the requests for fields, building, training,
 * research and the village list. The path helpers stack: VillagePath is the root, and FieldPath,
 * SlotPath and BuildingPath add a kind and a slot number to it; the market and military requests
 * use them as well. Pages are read with Get and actions are posted, often to the same address.
 * Choices such as a troop or item id go in a small request body, while the place they apply to is
 * usually in the path.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

using namespace apimethods;

// Has no leading slash, so the result is relative. A change here moves every path built by the
// three helpers below.
QString ApiClient::VillagePath(qint64 villageId)
{
    return "villages/" + Seg(villageId);
}

QString ApiClient::FieldPath(qint64 villageId, qint32 slot)
{
    return VillagePath(villageId) + "/fields/" + Seg(slot);
}

// Slots and buildings are separate branches even for the same number: slot 20 of village 12 is
// villages/12/slots/20 here and villages/12/buildings/20 in BuildingPath. EmptySlotAsync and
// BuildAsync use this one.
QString ApiClient::SlotPath(qint64 villageId, qint32 slot)
{
    return VillagePath(villageId) + "/slots/" + Seg(slot);
}

QString ApiClient::BuildingPath(qint64 villageId, qint32 slot)
{
    return VillagePath(villageId) + "/buildings/" + Seg(slot);
}

QCoro::Task<ApiResult<VillageOverviewResponse>> ApiClient::VillageAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<VillageOverviewResponse>(
        Get, VillagePath(villageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<FieldDetailsResponse>> ApiClient::FieldAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<FieldDetailsResponse>(
        Get, FieldPath(villageId, slot), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::UpgradeFieldAsync(
    qint64 villageId, qint32 slot, bool withGold, std::stop_token ct)
{
    // Paying with gold is a different address, not a field in the body, so the flag must be
    // settled before the path is built.
    const QString path = FieldPath(villageId, slot) + (withGold ? "/upgrade-gold" : "/upgrade");
    co_return co_await SendAsync<JsonValue>(Post, path, std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SelectVillageAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, VillagePath(villageId) + "/select", std::nullopt, true, ct);
}

// Works on a queued task id, not on a slot, so the path starts at the village and not at a field
// or building.
QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelBuildAsync(
    qint64 villageId, qint64 taskId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/builds/" + Seg(taskId) + "/cancel", std::nullopt, true, ct);
}

// The village id is a query value here, since the list itself is not under one village's path.
QCoro::Task<ApiResult<VillageListResponse>> ApiClient::VillageListAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<VillageListResponse>(
        Get, "village-list?villageId=" + Seg(villageId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<VillageGroupState>> ApiClient::CreateVillageGroupAsync(QString name, std::stop_token ct)
{
    // Only the name is set; the colour keeps the request type's default, and EditVillageGroupAsync
    // is the call that sets it. The answer is the group's state, where editing returns plain JSON.
    VillageGroupRequest request;
    request.Name = std::move(name);
    co_return co_await SendAsync<VillageGroupState>(
        Post, QStringLiteral("village-list/groups"), Body(request), true, ct);
}

// Name and colour are both filled in on every edit, so a caller changing one has to pass the
// current value of the other.
QCoro::Task<ApiResult<JsonValue>> ApiClient::EditVillageGroupAsync(
    qint64 groupId, QString name, qint32 color, std::stop_token ct)
{
    VillageGroupRequest request;
    request.Name = std::move(name);
    request.Color = color;
    co_return co_await SendAsync<JsonValue>(
        Post, "village-list/groups/" + Seg(groupId), Body(request), true, ct);
}

// Deletes through a Post to a /delete ending. A plain Post to the group's own path is the edit, so
// the ending matters.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteVillageGroupAsync(qint64 groupId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, "village-list/groups/" + Seg(groupId) + "/delete", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::OrderVillageListAsync(
    VillageListOrderRequest order, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("village-list/order"), Body(order), true, ct);
}

// Shares its request type with SetVillageQuicklinksAsync. Without a village id in the path the
// links are the player's; with one they belong to that village.
QCoro::Task<ApiResult<JsonValue>> ApiClient::SetPlayerQuicklinksAsync(
    QList<QString> links, std::stop_token ct)
{
    QuicklinksRequest request;
    request.Links = std::move(links);
    co_return co_await SendAsync<JsonValue>(
        Post, QStringLiteral("village-list/quicklinks"), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SetVillageQuicklinksAsync(
    qint64 villageId, QList<QString> links, std::stop_token ct)
{
    QuicklinksRequest request;
    request.Links = std::move(links);
    co_return co_await SendAsync<JsonValue>(
        Post, "village-list/quicklinks/" + Seg(villageId), Body(request), true, ct);
}

// The path names only the village, so the slot goes in the body beside the item. BuildAsync does
// the reverse and keeps the slot in the path.
QCoro::Task<ApiResult<JsonValue>> ApiClient::MasterBuildAsync(
    qint64 villageId, qint32 slot, qint32 itemId, std::stop_token ct)
{
    MasterBuildRequest request;
    request.Slot = slot;
    request.ItemId = itemId;
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/master-builds", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelMasterBuildAsync(
    qint64 villageId, qint64 buildId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/master-builds/" + Seg(buildId) + "/cancel", std::nullopt, true, ct);
}

// Takes no task id, so it addresses the village's builds as a whole, unlike CancelBuildAsync.
QCoro::Task<ApiResult<JsonValue>> ApiClient::FinishBuildsAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/builds/finish", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<EmptySlotResponse>> ApiClient::EmptySlotAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<EmptySlotResponse>(Get, SlotPath(villageId, slot), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::BuildAsync(
    qint64 villageId, qint32 slot, qint32 itemId, std::stop_token ct)
{
    // Only the item is needed in the body, because SlotPath already says where to build.
    BuildRequest request;
    request.ItemId = itemId;
    co_return co_await SendAsync<JsonValue>(
        Post, SlotPath(villageId, slot) + "/build", Body(request), true, ct);
}

// Neither a slot nor an item is passed; the fixed path says what is wanted.
QCoro::Task<ApiResult<JsonValue>> ApiClient::FreeRallyPointAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/rally-point/free", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<TroopBuildingResponse>> ApiClient::TroopBuildingAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<TroopBuildingResponse>(
        Get, BuildingPath(villageId, slot) + "/troops", std::nullopt, true, ct);
}

// Posts to the /troops path that TroopBuildingAsync reads. The count is 64-bit while the troop id
// is 32-bit, so large orders are not narrowed on the way.
QCoro::Task<ApiResult<JsonValue>> ApiClient::TrainAsync(
    qint64 villageId, qint32 slot, qint32 troopId, qint64 count, std::stop_token ct)
{
    TrainRequest request;
    request.TroopId = troopId;
    request.Count = count;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/troops", Body(request), true, ct);
}

// Answers with the same type as TroopBuildingAsync, so the hospital page can share its handling.
QCoro::Task<ApiResult<TroopBuildingResponse>> ApiClient::HospitalAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<TroopBuildingResponse>(
        Get, BuildingPath(villageId, slot) + "/hospital", std::nullopt, true, ct);
}

// Fills the same TrainRequest as TrainAsync; only the /hospital ending makes it healing, so the
// two bodies cannot be told apart without the path.
QCoro::Task<ApiResult<JsonValue>> ApiClient::HealAsync(
    qint64 villageId, qint32 slot, qint32 troopId, qint64 count, std::stop_token ct)
{
    TrainRequest request;
    request.TroopId = troopId;
    request.Count = count;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/hospital", Body(request), true, ct);
}

QCoro::Task<ApiResult<AcademyResponse>> ApiClient::AcademyAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<AcademyResponse>(
        Get, BuildingPath(villageId, slot) + "/research", std::nullopt, true, ct);
}

// PickRequest is a general one-number body, and what Id means depends on the path: a troop here
// and in the smithy, a celebration size in the town hall, a slot when demolishing.
QCoro::Task<ApiResult<JsonValue>> ApiClient::ResearchAsync(
    qint64 villageId, qint32 slot, qint32 troopId, std::stop_token ct)
{
    PickRequest request;
    request.Id = troopId;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/research", Body(request), true, ct);
}

QCoro::Task<ApiResult<SmithyResponse>> ApiClient::SmithyAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<SmithyResponse>(
        Get, BuildingPath(villageId, slot) + "/smithy", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SmithyUpgradeAsync(
    qint64 villageId, qint32 slot, qint32 troopId, std::stop_token ct)
{
    PickRequest request;
    request.Id = troopId;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/smithy", Body(request), true, ct);
}

// The page is found under /celebrations, not under a name matching the method, and CelebrateAsync
// posts to the same address.
QCoro::Task<ApiResult<TownHallResponse>> ApiClient::TownHallAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<TownHallResponse>(
        Get, BuildingPath(villageId, slot) + "/celebrations", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CelebrateAsync(
    qint64 villageId, qint32 slot, qint32 size, std::stop_token ct)
{
    PickRequest request;
    // The size of the celebration travels as Id, so it must be the number expected for that choice
    // and not a count.
    request.Id = size;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/celebrations", Body(request), true, ct);
}

QCoro::Task<ApiResult<TownHallResponse>> ApiClient::BreweryAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<TownHallResponse>(
        Get, BuildingPath(villageId, slot) + "/brewery", std::nullopt, true, ct);
}

// There is nothing to choose, so no body is sent, unlike CelebrateAsync. The Post verb alone
// separates this from reading the brewery page.
QCoro::Task<ApiResult<JsonValue>> ApiClient::BreweryFestivalAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/brewery", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<MainBuildingResponse>> ApiClient::MainBuildingAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<MainBuildingResponse>(
        Get, BuildingPath(villageId, slot) + "/demolish", std::nullopt, true, ct);
}

// Two slots are involved: mainSlot is the building the request goes through and forms the path,
// while slot is the one to pull down and goes in the body. With 26 and 31 the path ends in
// buildings/26/demolish and Id is 31. Both are qint32, so a swapped call still compiles.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DemolishAsync(
    qint64 villageId, qint32 mainSlot, qint32 slot, std::stop_token ct)
{
    PickRequest request;
    request.Id = slot;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, mainSlot) + "/demolish", Body(request), true, ct);
}

// Identified by its task, so the path runs from the village and needs no main building slot,
// although starting a demolition does.
QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelDemolishAsync(
    qint64 villageId, qint64 taskId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/demolish/" + Seg(taskId) + "/cancel", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<ResidenceResponse>> ApiClient::ResidenceAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<ResidenceResponse>(
        Get, BuildingPath(villageId, slot) + "/residence", std::nullopt, true, ct);
}

// The same body as TrainAsync, posted below /residence/train because the residence has more than
// one action; MakeCapitalAsync is the other.
QCoro::Task<ApiResult<JsonValue>> ApiClient::TrainSettlersAsync(
    qint64 villageId, qint32 slot, qint32 troopId, qint64 count, std::stop_token ct)
{
    TrainRequest request;
    request.TroopId = troopId;
    request.Count = count;
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/residence/train", Body(request), true, ct);
}

// The password is optional and an empty optional is passed on as such, so the caller can try
// without one. When present it goes in the body, never in the path.
QCoro::Task<ApiResult<JsonValue>> ApiClient::MakeCapitalAsync(
    qint64 villageId, qint32 slot, std::optional<QString> password, std::stop_token ct)
{
    CapitalRequest request;
    request.Password = std::move(password);
    co_return co_await SendAsync<JsonValue>(
        Post, BuildingPath(villageId, slot) + "/residence/capital", Body(request), true, ct);
}
