/*
 * Wraps a village request as a work sheet order and starts it through the host's runner.
 */
#include "host/VillageOrder.h"

#include <QAbstractButton>
#include <QPointer>

namespace marketkit {

void VillageOrder(IHostServices *host, IWorkSheet *work, IVillageContext *village, QAbstractButton *button,
    VillageCall call, QString done, std::optional<QString> then)
{
    // The button is held weakly: if it is deleted before the work starts, null is passed, which
    // ScreenHostBase's order routine accepts.
    host->Run([host, work, village, pressed = QPointer<QAbstractButton>(button), call = std::move(call),
                  done = std::move(done), then = std::move(then)]() -> QCoro::Task<void> {
        IWorkSheet::Order send = [call, api = host->Api(), v = village->VillageId(), ct = host->Ct()] {
            return call(api, v, ct);
        };
        co_await work->WarOrderAsync(pressed, send, done, then);
    });
}

} // namespace marketkit
