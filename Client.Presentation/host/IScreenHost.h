#pragma once

#include "ApiResult.h"
#include "host/Handoff.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

class ApiClient;
class QAbstractButton;
class QLabel;
class QWidget;
struct CellCardResponse;
struct SendMessageRequest;
struct VillageOverviewResponse;

// The host's services: the client, the lifetime token, the root, the run delegate, toasts, clocks.
class IHostServices {
public:
    using Work = std::function<QCoro::Task<void>()>;

    virtual ~IHostServices() = default;
    virtual ApiClient *Api() const = 0;
    virtual std::stop_token Ct() const = 0;
    virtual QWidget *Root() const = 0;
    // Starts the work at once through the application's run delegate, without waiting.
    virtual void Run(Work work) = 0;
    virtual void Toast(const QString &text) = 0;
    // A countdown clock the 100 ms tick rewrites as before + remaining time + after.
    virtual void Clock(QLabel *label, qint64 seconds, const QString &before, const QString &after) = 0;
    virtual void SignOut() = 0;
    virtual void Reenter() = 0;
};

// The one shared work sheet: a panel key and a slot (64-bit: the map cell card carries its
// cell id in the slot), its drawing gate and the order routine of its panels.
class IWorkSheet {
public:
    // One server call of an order; its reply body does not matter.
    using Order = std::function<QCoro::Task<ApiOutcome>()>;

    virtual ~IWorkSheet() = default;
    virtual void OpenWork(const QString &panel, qint64 slot, const QString &name) = 0;
    virtual void CloseWork() = 0;
    virtual QString WorkPanel() const = 0;
    virtual qint64 WorkSlot() const = 0;
    virtual QString WorkName() const = 0;
    virtual bool StillOpen(const QString &panel, qint64 slot) const = 0;
    virtual QCoro::Task<void> ReloadWorkAsync(QString panel, qint64 slot) = 0;
    // A countdown row (a "work-line" line whose value counts down every second); the caller places it.
    virtual QWidget *Running(const QString &text, qint64 seconds, QAbstractButton *action) = 0;
    // The order routine of the feature screens' work panels.
    virtual QCoro::Task<void> WarOrderAsync(
        QAbstractButton *button, Order send, QString done, std::optional<QString> then)
        = 0;

    // The drawing gate: only while the panel and slot are still open, a success hides
    // "work-loading", empties "work-running", "work-list" and "work-soon" and draws the value
    // (starting values when the reply had no body); a failure puts its text into "work-loading".
    // Runs synchronously; the task it returns is already complete.
    template <class T, class F>
    QCoro::Task<void> Draw(const QString &panel, qint64 slot, const ApiResult<T> &result, F &&draw)
    {
        if (Gate(panel, slot, result)) {
            if (result.Value())
                draw(*result.Value());
            else
                draw(T {});
        }
        return Completed();
    }
    // The gate of Draw: true when the value should be drawn (the sections are emptied then).
    virtual bool Gate(const QString &panel, qint64 slot, const ApiOutcome &result) = 0;
    static QCoro::Task<void> Completed();
};

// The full-screen sheet screens.
class ISheetScreens {
public:
    // A sheet screen as OpenSheetScreen made it.
    struct Sheet {
        QWidget *sheet = nullptr;
        QWidget *body = nullptr;
        QLabel *subtitle = nullptr;
    };

    virtual ~ISheetScreens() = default;
    // The open sheet screen's name ("hero", "quests", "codex", "more", "credits"), or none.
    virtual std::optional<QString> SheetScreenName() const = 0;
    virtual Sheet OpenSheetScreen(const QString &name, const QString &title, const QString &tagline) = 0;
    virtual void CloseSheetScreen() = 0;
    virtual void OpenCredits() = 0;
    virtual void OpenHero(const QString &tab) = 0;
};

// The current village and its view.
class IVillageContext {
public:
    virtual ~IVillageContext() = default;
    virtual qint64 VillageId() const = 0;
    // The last overview read; null before the first successful read.
    virtual const VillageOverviewResponse *Village() const = 0;
    // Re-reads the village overview and redraws the village view.
    virtual QCoro::Task<void> ReadVillageAsync() = 0;
    virtual QCoro::Task<void> SelectVillageAsync(qint64 id) = 0;
    // The village view is in the UI (overlays on it do not matter).
    virtual bool Shown() const = 0;
    virtual void ShowDrawer(const QString &tab) = 0;
};

// The ways from one screen to another. Every hand-off that carries something goes through
// Navigate; what it leaves for the next screen is kept in Handed.
class INavigation {
public:
    virtual ~INavigation() = default;
    virtual void OpenProfile(qint64 uid) = 0;
    virtual void OpenAlliance(std::optional<qint64> allianceId) = 0;
    virtual void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) = 0;
    virtual void OpenReport(qint64 reportId) = 0;
    virtual void OpenChat(qint64 shareReport) = 0;
    virtual void OpenMarket(const QString &panel, qint64 slot) = 0;
    virtual void OpenWar(const QString &panel) = 0;
    virtual void Write(const SendMessageRequest &draft) = 0;
    virtual void Follow(const QString &target) = 0;
    virtual void Act(const CellCardResponse &cell, const QString &kind) = 0;
    virtual void Navigate(const Destination &to) = 0;
    virtual Handoff &Handed() = 0;
};

// The contract between the village screen and every feature screen: its roles together.
// A feature screen keeps the host and nothing else of the shell.
class IScreenHost : public IHostServices,
                    public IWorkSheet,
                    public ISheetScreens,
                    public IVillageContext,
                    public INavigation {
public:
    using Work = IHostServices::Work;
    using Order = IWorkSheet::Order;
    using Sheet = ISheetScreens::Sheet;
};
