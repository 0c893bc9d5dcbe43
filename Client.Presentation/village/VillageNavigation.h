#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;
class VillageScreen;

// The village view's ways out: the dock, the village switcher, the player ring, the "more" and
// credits sheets, the side orb and shortcuts, and the access keys.
class VillageNavigation : public QObject {
public:
    explicit VillageNavigation(VillageScreen &screen);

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
