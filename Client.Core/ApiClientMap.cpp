/*
 * Fetches map windows, single cell cards and crop finder results, all under a village's path. The
 * map call assembles its query from whichever options are given.
 */
#include "ApiClient.h"
#include "ApiMethods.h"

#include <QStringList>

using namespace apimethods;

// ---- world map ----

QCoro::Task<ApiResult<MapWindowResponse>> ApiClient::MapAsync(qint64 villageId, std::optional<qint64> x,
    std::optional<qint64> y, std::optional<qint64> cell, bool large, std::stop_token ct,
    std::optional<qint32> radius)
{
    QStringList query;
    // Each test asks whether a value is present, not whether it is nonzero, so a coordinate of 0
    // is still sent.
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
    // The question mark is added only when something follows it: x=0 and y=5 give /map?x=0&y=5,
    // and no options give plain /map.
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

// ---- crop finder ----

QCoro::Task<ApiResult<CropfinderResponse>> ApiClient::CropsAsync(
    qint64 villageId, CropfinderRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<CropfinderResponse>(
        Post, VillagePath(villageId) + "/cropfinder", Body(request), true, ct);
}
