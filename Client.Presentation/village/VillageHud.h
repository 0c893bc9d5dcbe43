#pragma once

#include "VillageRecords.h"
#include "host/IScreenHost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;
class VillageScreen;

// The village view's HUD: the top bar, resources, hero portrait, alerts and badges, the drawer
// with its tabs, and the ban card. Each redraw is handed the overview it draws.
class VillageHud : public QObject {
public:
    explicit VillageHud(VillageScreen &screen);

    // Redraw of the village view after each successful read.
    void Draw(const VillageOverviewResponse &overview);
    void DrawAlerts(const VillageOverviewResponse &village);
    void DrawResources(const VillageOverviewResponse &village);
    void DrawHeroPortrait(const std::optional<HeroPortraitState> &hero);
    void ShowDrawer(const QString &tab);
    // A tab button's press: opens the tab, or closes the drawer when it is the open one; an
    // overview older than 2 s is read again.
    void ToggleTab(const QString &tab);
    // Moves the resource counters on from the last read.
    void MoveCounters();
    void MakeArmyTabs();
    void MarkArmyTabs(const QString &tab);
    void MirrorFoldedBadges(const VillageOverviewResponse &village);
    // The "nav-count" label inside the named button: count, hidden at 0.
    void Badge(const QString &button, qint32 count);
    void SitterBadge(const QString &owner);
    void DrawBan(const VillageOverviewResponse &village);
    void OpenBanned();
    void DrawBanned();
    QWidget *BanCard(const PlayerFrameState &frame);
    void DrawTroops(const VillageOverviewResponse &village);
    void DrawMovements(const VillageOverviewResponse &village);
    void DrawBuilds(const VillageOverviewResponse &village);
    void DrawProduction(const VillageOverviewResponse &village);
    void DrawVillages(const VillageOverviewResponse &village);
    // The holder of a drawer tab's rows, new and empty, while that tab is open; otherwise the
    // tab's section is emptied and there is none (the rows are built when the tab opens).
    QWidget *TabRows(const QString &tab);
    // Builds the rows into the holder over as many turns of the event loop as they need.
    void FeedRows(QWidget *rows, std::vector<std::function<QWidget *()>> makers);
    // Builds the rows of the tab that was just opened, from the overview drawn last.
    void DrawTab(const QString &tab);
    // The build-queue orders of the builds tab: re-read after every outcome while the view is shown.
    QCoro::Task<void> OrderAsync(QAbstractButton *button, IScreenHost::Order order, QString done);
    bool GameOver() const { return _gameOver; }
    // The open drawer tab, "" when the drawer is closed.
    QString Tab() const { return _tab; }
    // The administrators' account, written to from the ban card.
    static constexpr qint64 AdministratorsId = 1;

    // One resource counter of the top bar, moved on by the 100 ms tick.
    struct Counter {
        QPointer<QLabel> amount;
        QPointer<QWidget> fill;
        ResourceState resource;
    };
    const std::vector<Counter> &Counters() const { return _resources; }

private:
    VillageScreen &_v;
    std::vector<Counter> _resources;
    QString _tab;
    bool _gameOver = false;
    double _drawnAt = 0; // when the last overview was drawn: the drawer's clocks count from then
    QStringList _builtTabs; // the drawer tabs whose rows show the last overview
    bool _banShown = false;
};
