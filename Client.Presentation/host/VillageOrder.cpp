#include "host/VillageOrder.h"

#include <QAbstractButton>
#include <QPointer>

namespace marketkit {

void VillageOrder(
    IScreenHost *host, QAbstractButton *button, VillageCall call, QString done, std::optional<QString> then)
{
    host->Run([host, pressed = QPointer<QAbstractButton>(button), call = std::move(call),
                  done = std::move(done), then = std::move(then)]() -> QCoro::Task<void> {
        IScreenHost::Order send
            = [call, api = host->Api(), v = host->VillageId(), ct = host->Ct()] { return call(api, v, ct); };
        co_await host->WarOrderAsync(pressed, send, done, then);
    });
}

} // namespace marketkit
