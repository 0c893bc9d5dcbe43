#pragma once

#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "VillageRecords.h"
#include "host/FeatureScreens.h"
#include "village/FieldSheets.h"
#include "village/LiveWords.h"
#include "village/StageController.h"
#include "village/VillageHud.h"
#include "village/VillageNavigation.h"
#include "world/MapLayer.h"
#include "host/PanelRegistry.h"
#include "host/ScreenHostBase.h"
#include "host/VillageTables.h"
#include "scene/math/SceneMath.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class AllianceScreen;
class ApiClient;
class BroadcastLayer;
class CentreStage;
class ChatScreen;
class CodexScreen;
class ExpansionScreen;
class HeroScreen;
class LiveChannel;
class MapStage;
class MapViewsScreen;
class MarketScreen;
class ProfileScreen;
class QAbstractButton;
class QLabel;
class QuestsScreen;
class SocialScreen;
class StatisticsScreen;
class StoreScreen;
class VillageStage;
class WarScreen;
class WorldScreen;

// The in-game shell: the village view, its work sheet and sheet screens, and the one host
// of every feature screen, which it makes on first use and keeps while it lives.
class VillageScreen : public ScreenHostBase, public std::enable_shared_from_this<VillageScreen> {
    Q_OBJECT

public:
    using Work = IScreenHost::Work;

    // What the application hands the screen: the client, the root, the three stages (any may be
    // null), the view loader, the run delegate, the way out, the lifetime, the live channel and
    // the way back into the game.
    struct Parts {
        ApiClient *api = nullptr;
        QWidget *root = nullptr;
        VillageStage *stage = nullptr;
        CentreStage *centre = nullptr;
        MapStage *map = nullptr;
        std::function<void(const QString &)> show;
        std::function<void(Work)> run;
        std::function<void()> signOut;
        std::stop_token ct;
        LiveChannel *live = nullptr;
        std::function<void()> reenter;
    };
    explicit VillageScreen(Parts parts);
    ~VillageScreen() override;

    // Opens the village view; called once.
    void Start();
    QCoro::Task<void> OpenAsync();
    // Reads the current village's overview once (a read asked for while one runs is dropped).
    QCoro::Task<void> ReadAsync();
    // Puts the next timed read off by the re-read time and reads now.
    void Reread();
    // The 100 ms step: counters, clocks, the re-read rule, the stage placement.
    void Tick();
    // Work through the run delegate; it keeps the screen alive until it ends.
    void Run(Work work) override;
    double ReadAt() const { return _readAt; }
    bool Reading() const { return _reading; }
    // Lets a new process run the "-hero=" argument again (tests).
    static void ResetHeroArgument();

    // ---- the host contract ----
    using IScreenHost::Draw;
    QCoro::Task<void> ReadVillageAsync() override;
    qint64 VillageId() const override { return _villageId; }
    QCoro::Task<void> SelectVillageAsync(qint64 id) override;
    const VillageOverviewResponse *Village() const override { return _village ? &*_village : nullptr; }

    // ---- collaborators ----
    VillageHud &Hud() { return _hud; }
    void ShowDrawer(const QString &tab) override { _hud.ShowDrawer(tab); }
    VillageNavigation &Navigation() { return _nav; }
    LiveWords &Live() { return _live; }

    // ---- work-panel router and work sheet ----
    QCoro::Task<void> LoadWorkAsync(QString panel, qint64 slot) override;
    const PanelRegistry &Registry() const { return _panels; }

    // ---- field and build sheets ----
    FieldSheets &Sheets() { return _sheets; }

    // ---- the village stages ----
    StageController &Stage() { return _stageControl; }

    // ---- the feature screens, each made on first use and kept ----
    template <class S> S &Screen() { return _screens.Get<S>(); }
    FeatureScreens &Screens() { return _screens; }

    // ---- map layer, map tap menu and cell actions ----
    MapLayer &Map() { return _mapLayer; }

protected:
    void CloseOverlays() override;

private:
    QCoro::Task<bool> ChooseVillageAsync();

    // Loads a view of that name into the root.
    std::function<void(const QString &)> _show;

    std::optional<VillageOverviewResponse> _village;
    qint64 _villageId = 0;
    double _readAt = 0;
    double _nextRead = 0;
    bool _reading = false;

    VillageHud _hud { *this };
    VillageNavigation _nav { *this };
    FieldSheets _sheets { *this };
    StageController _stageControl;
    LiveWords _live;

    // The work panels by key; the feature screens, made on first use (gone before the rest).
    PanelRegistry _panels;
    FeatureScreens _screens { this };

    // ---- map layer, map tap menu and cell actions (after the feature screens it opens) ----
    MapLayer _mapLayer;
};
