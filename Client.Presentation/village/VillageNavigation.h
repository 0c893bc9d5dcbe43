#pragma once

#include "host/IScreenHost.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;
class VillageScreen;

// The village view's ways out: the dock, the village switcher, the player ring, the "more" and
// credits sheets, the side orb and shortcuts, and the access keys; and the host's ways from one
// screen to another, which the host hands here.
class VillageNavigation : public QObject, public INavigation {
public:
    explicit VillageNavigation(VillageScreen &screen);

    // ---- the ways between screens ----
    void OpenProfile(qint64 uid) override;
    void OpenAlliance(std::optional<qint64> allianceId) override;
    void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) override;
    void OpenReport(qint64 reportId) override;
    void OpenChat(qint64 shareReport) override;
    // The work sheet's: the host opens them.
    void OpenMarket(const QString &panel, qint64 slot) override;
    void OpenWar(const QString &panel) override;
    void Write(const SendMessageRequest &draft) override;
    void Follow(const QString &target) override;
    void Act(const CellCardResponse &cell, const QString &kind) override;
    void Navigate(const Destination &to) override;
    Handoff &Handed() override;
    void OpenHero(const QString &tab);
    // The work sheet's back button: the panel's own way back, else the building's card.
    void BackStep();
    // Moves to the village step places away in the overview's village list; false when there is none.
    bool StepVillage(qint32 step);
    // The slot of the built market of the last overview, 0 when none.
    qint32 MarketSlot() const;

    void WireNavigation();
    void MakeDock();
    void MakeVillageSwitcher();
    void ToggleVillageList();
    void CloseVillageList();
    // Opens the player ring around the avatar, or closes it when it is open.
    void OpenPlayerMenu();
    void CloseHeroRing();
    void OpenMore();
    QWidget *MenuGrid(QWidget *body);
    void MenuTile(QWidget *grid, const QString &name, const QString &icon, const QString &title,
        const QString &line, bool alarm, std::function<void(VillageScreen &)> open);
    void ConfirmSignOut();
    void MakeShortcuts();
    QAbstractButton *SideOrb(const QString &name, const QString &icon);
    // A large round button with a caption under it; the holder of both is its parent.
    QAbstractButton *Shortcut(const QString &name, const std::optional<QString> &icon,
        const std::optional<QString> &letter, const QString &title);
    void WireAccessKeys();
    // Runs the action of an access key (a Qt::Key); true when the key was used.
    bool AccessKey(int key);
    // The statistics (the tribe filter reset) and the news or, after the round, its end.
    void OpenStatisticsTarget();
    void OpenNewsTarget();
    void OpenSettings();
    void OpenCredits();

private:
    VillageScreen &_v;
};
