#pragma once

#include "host/IScreenHost.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

// The host's work sheet, sheet screens, toast, clocks, countdown rows and order routines,
// written once over a few primitives: the village screen and the test host both run this.
// A host finds its elements by name under the root; the village view is the element "village".
class ScreenHostBase : public QObject, public IScreenHost {
    Q_OBJECT

public:
    ScreenHostBase(ApiClient *api, QWidget *root, std::function<void(Work)> run, std::stop_token ct,
        QObject *parent = nullptr);

    // Where the host hands on what the shell does: the ways between screens, the credits and
    // hero sheets, signing out and entering the game again. Nothing happens where none is given.
    struct Routes {
        INavigation *navigation = nullptr;
        std::function<void()> credits;
        std::function<void(const QString &)> hero;
        std::function<void()> signOut;
        std::function<void()> reenter;
    };
    void Route(Routes routes) { _routes = std::move(routes); }
    void OpenProfile(qint64 uid) override;
    void OpenAlliance(std::optional<qint64> allianceId) override;
    void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) override;
    void OpenReport(qint64 reportId) override;
    void OpenChat(qint64 shareReport) override;
    void Write(const SendMessageRequest &draft) override;
    void Follow(const QString &target) override;
    void Act(const CellCardResponse &cell, const QString &kind) override;
    void Navigate(const Destination &to) override;
    void OpenCredits() override;
    void OpenHero(const QString &tab) override;
    void SignOut() override;
    void Reenter() override;

    ApiClient *Api() const override;
    std::stop_token Ct() const override { return _ct; }
    QWidget *Root() const override { return _root; }
    std::optional<QString> SheetScreenName() const override { return _sheetName; }
    void Run(Work work) override;
    void Toast(const QString &text) override;
    void Clock(QLabel *label, qint64 seconds, const QString &before, const QString &after) override;
    Sheet OpenSheetScreen(const QString &name, const QString &title, const QString &tagline) override;
    void CloseSheetScreen() override;
    void OpenWork(const QString &panel, qint64 slot, const QString &name) override;
    qint64 WorkSlot() const override { return _workSlot; }
    QWidget *Running(const QString &text, qint64 seconds, QAbstractButton *action) override;
    QCoro::Task<void> WarOrderAsync(
        QAbstractButton *button, Order send, QString done, std::optional<QString> then) override;
    void CloseWork() override;
    QString WorkPanel() const override { return _workPanel; }
    bool StillOpen(const QString &panel, qint64 slot) const override;
    bool Shown() const override;
    QString WorkName() const override { return _workName; }
    // The work sheet's own ways: a market panel, and a war panel at the sheet's slot.
    void OpenMarket(const QString &panel, qint64 slot) override;
    void OpenWar(const QString &panel) override;
    // A war panel at that slot under that name; the hand-off's cell is kept.
    void OpenWarAt(const QString &panel, qint64 slot, const QString &name);
    QCoro::Task<void> ReloadWorkAsync(QString panel, qint64 slot) override;
    Handoff &Handed() override { return _handoff; }
    bool Gate(const QString &panel, qint64 slot, const ApiOutcome &result) override;

    // Loads a panel and draws it on the work sheet (the village screen's router).
    virtual QCoro::Task<void> LoadWorkAsync(QString panel, qint64 slot) = 0;
    // Empties the work sheet's sections and shows "لحظة…" in its loading line.
    void ClearWork();
    // The order routine of the village's own work panels: failures worded by WorkReason.
    QCoro::Task<void> WorkOrderAsync(QAbstractButton *button, Order send, QString done);

    // The pop-in of an overlay's panel: property "scale" 0.94 and opacity 0, both 1 after 16 ms
    // (the opacity effect is then gone).
    static void PopIn(QWidget *panel);
    // Seconds on the clock service's monotonic clock; every countdown counts on it.
    static double Now();
    // The element of that name under the root, or null.
    QWidget *Find(const QString &name) const;
    // The same, kept from the last look while it is still under the root by that name (for the
    // lookups of every tick).
    QWidget *Kept(const QString &name) const;
    // The village view element ("village"), null until it is found.
    QWidget *View() const { return _view; }

    // One registered countdown clock; it counts from its registration.
    struct CountdownClock {
        QPointer<QLabel> label;
        qint64 seconds = 0;
        QString before, after;
        double registered = 0;
        // A clock of a row not built (a closed drawer tab): it only counts toward a re-read.
        bool counted = false;
        // The seconds left now, never below 0, and the label's text for them.
        qint64 Left(double now) const;
        QString Text(double now) const;
    };
    const std::vector<CountdownClock> &Clocks() const { return _clocks; }
    void ClearClocks() { _clocks.clear(); }
    // Rewrites every clock whose label is still there; true when some clock is at zero.
    bool MoveClocks();
    // A clock that counts from since (a moment of Now), with a label, or else only counted.
    void ClockSince(QLabel *label, qint64 seconds, const QString &before, const QString &after, double since);
    void CountedClock(qint64 seconds, double since);

protected:
    // Closes the chat and store overlays before a sheet screen opens.
    virtual void CloseOverlays() { }
    // Finds the village view under the root (after the view was loaded) and places its
    // overlays: the stage layer under everything, the sheets over the HUD, the toast on top.
    void FindView();

    QPointer<ApiClient> _api; // gone after a restart
    QPointer<QWidget> _root;
    std::function<void(Work)> _run;
    std::stop_token _ct;
    QPointer<QWidget> _view;

    QString _workPanel;
    qint64 _workSlot = 0;
    QString _workName;
    // What a hand-off between screens left for the next one (the send form's target and kind,
    // the map cell it came from, the market's target).
    Handoff _handoff;
    QPointer<QWidget> _sheetScreen;
    std::optional<QString> _sheetName;
    std::vector<CountdownClock> _clocks;
    mutable QHash<QString, QPointer<QWidget>> _kept;
    Routes _routes;

private:
    // One order: the button busy meanwhile, the outcome toasted (a failure worded by reason);
    // then the war panel `then` opens after a success, or else the panel is read again; a
    // success reads the village too.
    QCoro::Task<void> OrderAsync(QAbstractButton *button, Order send, QString done,
        std::optional<QString> then, QString (*reason)(const ApiOutcome &));
    double _countdownReloadAt = -1e18;
    // The sheet is shown as the panel at the slot, titled title, with subtitle and freshly emptied.
    void SwitchWork(const QString &panel, qint64 slot, const QString &title, const QString &subtitle);
    void SetText(const QString &name, const QString &text);
};
