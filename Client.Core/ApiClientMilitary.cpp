#include "ApiClient.h"

#include <QStringList>

namespace {

const QString Get = QStringLiteral("GET");
const QString Post = QStringLiteral("POST");
const QString Put = QStringLiteral("PUT");
const QString Delete = QStringLiteral("DELETE");

} // namespace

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
    const QString path = VillagePath(villageId) + "/troops/back?kind=" + Seg(kind)
        + "&village=" + Seg(otherVillageId) + "&oasis=" + Seg(oasisId);
    co_return co_await SendAsync<BackFormResponse>(Get, path, std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SendBackAsync(
    qint64 villageId, BackRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        Post, VillagePath(villageId) + "/troops/back", Body(request), true, ct);
}

QCoro::Task<ApiResult<SendFormResponse>> ApiClient::SendFormAsync(qint64 villageId, std::stop_token ct)
{
    co_return co_await SendAsync<SendFormResponse>(
        Get, VillagePath(villageId) + "/send", std::nullopt, true, ct);
}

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

QCoro::Task<ApiResult<SimulatorResponse>> ApiClient::SimulateAsync(
    SimulatorRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<SimulatorResponse>(
        Post, QStringLiteral("simulator"), Body(request), true, ct);
}

QCoro::Task<ApiResult<MapWindowResponse>> ApiClient::MapAsync(qint64 villageId, std::optional<qint64> x,
    std::optional<qint64> y, std::optional<qint64> cell, bool large, std::stop_token ct,
    std::optional<qint32> radius)
{
    QStringList query;
    if (x)
        query << "x=" + Seg(*x);
    if (y)
        query << "y=" + Seg(*y);
    if (cell)
        query << "cell=" + Seg(*cell);
    if (large)
        query << QStringLiteral("large=true");
    if (radius)
        query << "radius=" + Seg(*radius);
    QString path = VillagePath(villageId) + "/map";
    if (!query.isEmpty())
        path += '?' + query.join('&');
    co_return co_await SendAsync<MapWindowResponse>(Get, path, std::nullopt, true, ct);
}

QCoro::Task<ApiResult<CellCardResponse>> ApiClient::CellAsync(
    qint64 villageId, qint64 cellId, std::stop_token ct)
{
    co_return co_await SendAsync<CellCardResponse>(
        Get, VillagePath(villageId) + "/map/cells/" + Seg(cellId), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::SetFarmTroopsAsync(qint64 count, std::stop_token ct)
{
    FarmDefaultRequest request;
    request.Count = count;
    co_return co_await SendAsync<JsonValue>(Put, QStringLiteral("farms/default"), Body(request), true, ct);
}

QCoro::Task<ApiResult<CropfinderResponse>> ApiClient::CropsAsync(
    qint64 villageId, CropfinderRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<CropfinderResponse>(
        Post, VillagePath(villageId) + "/cropfinder", Body(request), true, ct);
}
