#pragma once

#include "ApiResult.h"
#include "host/IScreenHost.h"
#include "kit/MarketKit.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

class ApiClient;
class QAbstractButton;

namespace marketkit {

// An order of the open village: given the client, the village and the stop token when it runs.
using VillageCall = std::function<QCoro::Task<ApiOutcome>(ApiClient *, qint64, std::stop_token)>;
// Runs it through the work sheet's order routine (the button busy meanwhile, done toasted, then
// opened) for the village open when it starts.
void VillageOrder(IHostServices *host, IWorkSheet *work, IVillageContext *village, QAbstractButton *button,
    VillageCall call, QString done, std::optional<QString> then = std::nullopt);

} // namespace marketkit
