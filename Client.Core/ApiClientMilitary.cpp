/*
 * Carries the requests for troop movements, attack waves, the farm list and the battle simulator.
 * Apart from the rally point, which needs a building slot, paths start at the village or, for the
 * simulator and the farm default, at a fixed word with no village. A form is read with Get and the
 * filled-in request is posted afterwards, often to the same address, so the verb is what separates
 * looking from acting. The methods hold no state between those two steps.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

using namespace apimethods;

QCoro::Task<ApiResult<RallyPointResponse>> ApiClient::RallyPointAsync(
    qint64 villageId, qint32 slot, std::stop_token ct)
{
    co_return co_await SendAsync<RallyPointResponse>(
        Get, BuildingPath(villageId, slot) + "/rally", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CancelMovementAsync(
    qint64 villageId, qint64 taskId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/movements/" + Seg(taskId) + "/cancel", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<BackFormResponse>> ApiClient::BackFormAsync(
    qint64 villageId, QString kind, qint64 otherVillageId, qint64 oasisId, std::stop_token ct)
{
    // All three query keys are always sent, zeros included, so the reader of the query has to use
    // kind to tell which id matters. Kind is text and goes through Seg like the ids.
    const QString path = VillagePath(villageId) + "/troops/back?kind=" + Seg(kind)
        + "&village=" + Seg(otherVillageId) + "&oasis=" + Seg(oasisId);
    co_return co_await SendAsync<BackFormResponse>(Get, path, std::nullopt, true, ct);
}

// Posts to the path that BackFormAsync reads, with the details moved from the query into the body.
QCoro::Task<ApiResult<JsonValue>> ApiClient::SendBackAsync(
    qint64 villageId, BackRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/troops/back", Body(request), true, ct);
}

// Shares the /send path with SendTroopsAsync: Get fetches the form, Post sends the troops.
QCoro::Task<ApiResult<SendFormResponse>> ApiClient::SendFormAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<SendFormResponse>(
        Get, VillagePath(villageId) + "/send", std::nullopt, true, ct);
}

// Needs no body because the village in the path is the only input.
QCoro::Task<ApiResult<JsonValue>> ApiClient::BuyWaveBuilderAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/waves/buy", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<WavesResponse>> ApiClient::SendWavesAsync(
    qint64 villageId, WavesRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<WavesResponse>(
        Post, VillagePath(villageId) + "/waves", Body(request), true, ct);
}

// Uses the same request and answer types as SendTroopsAsync, so one filled-in request can serve
// for the preview and then the send. The preview result is not passed on; the second call depends
// only on the request.
QCoro::Task<ApiResult<SendPlanResponse>> ApiClient::PreviewSendAsync(
    qint64 villageId, SendRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<SendPlanResponse>(
        Post, VillagePath(villageId) + "/send/preview", Body(request), true, ct);
}

QCoro::Task<ApiResult<SendPlanResponse>> ApiClient::SendTroopsAsync(
    qint64 villageId, SendRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<SendPlanResponse>(
        Post, VillagePath(villageId) + "/send", Body(request), true, ct);
}

QCoro::Task<ApiResult<FarmListResponse>> ApiClient::FarmsAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<FarmListResponse>(
        Get, VillagePath(villageId) + "/farms", std::nullopt, true, ct);
}

// Adding posts to the collection, so no farm id is given; EditFarmAsync puts the same request type
// to an existing id.
QCoro::Task<ApiResult<JsonValue>> ApiClient::AddFarmAsync(
    qint64 villageId, FarmRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(Post, VillagePath(villageId) + "/farms", Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::EditFarmAsync(
    qint64 villageId, qint64 farmId, FarmRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Put, VillagePath(villageId) + "/farms/" + Seg(farmId), Body(request), true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteFarmAsync(
    qint64 villageId, qint64 farmId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, VillagePath(villageId) + "/farms/" + Seg(farmId), std::nullopt, true, ct);
}

// With no farm id in the path, this aims Delete at the village's whole list. For village 12,
// DeleteFarmAsync with farm 5 uses villages/12/farms/5, while this uses villages/12/farms.
QCoro::Task<ApiResult<JsonValue>> ApiClient::DeleteFarmsAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Delete, VillagePath(villageId) + "/farms", std::nullopt, true, ct);
}

QCoro::Task<ApiResult<RaidResponse>> ApiClient::RaidAsync(
    qint64 villageId, RaidRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<RaidResponse>(
        Post, VillagePath(villageId) + "/farms/raid", Body(request), true, ct);
}

QCoro::Task<ApiResult<SimulatorFormResponse>> ApiClient::SimulatorFormAsync(std::stop_token ct)
{
    co_return co_await SendAsync<SimulatorFormResponse>(
        Get, QStringLiteral("simulator"), std::nullopt, true, ct);
}

// Reads and calculations share the simulator address; this one posts the input and gets
// SimulatorResponse back.
QCoro::Task<ApiResult<SimulatorResponse>> ApiClient::SimulateAsync(
    SimulatorRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<SimulatorResponse>(
        Post, QStringLiteral("simulator"), Body(request), true, ct);
}

// The path carries no village id, so the count is not tied to one village by this call, unlike the
// other farm requests.
QCoro::Task<ApiResult<JsonValue>> ApiClient::SetFarmTroopsAsync(qint64 count, std::stop_token ct)
{
    FarmDefaultRequest request;
    request.Count = count;
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("farms/default"), Body(request), true, ct);
}
