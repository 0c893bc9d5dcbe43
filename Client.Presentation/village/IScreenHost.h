/*
 * Abstract interface through which feature screens get the API client, stop token, root widget and
 * village data, start coroutine work and ask for panels or other views to change, without
 * depending on the concrete screen class.
 */
#pragma once

#include "ApiClient.h"
#include "ApiResult.h"
#include "VillageRecords.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

// What a feature screen reaches of the village screen.
class IScreenHost {
public:
    using Work = std::function<QCoro::Task<void>()>;
    virtual ~IScreenHost() = default;

    virtual ApiClient *Api() const = 0;
    virtual std::stop_token Ct() const = 0;
    virtual QWidget *Root() const = 0;
    virtual bool Shown() const = 0;
    virtual const VillageOverviewResponse *Village() const = 0;
    // Takes a callable that creates the task, not a task already made, so the implementation
    // decides when the coroutine begins.
    virtual void Run(Work work) = 0;
    virtual void Toast(const QString &text) = 0;
    virtual void CloseWork() = 0;
    virtual bool StillOpen(const QString &panel, qint64 slot) const = 0;
    virtual void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) = 0;
    virtual void OpenReportFromChat(qint64 reportId) = 0;
    virtual void ForgetStore() = 0;
};
