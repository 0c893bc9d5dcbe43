#pragma once

#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "VillageRecords.h"
#include "host/FeatureScreens.h"
#include "village/FieldSheets.h"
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
class VillageScreen : public ScreenHostBase,
                      public VillageTables,
                      public std::enable_shared_from_this<VillageScreen> {
    Q_OBJECT

public:
    using Work = IScreenHost::Work;

    VillageScreen(ApiClient *api, QWidget *root, VillageStage *stage, CentreStage *centre, MapStage *map,
        std::function<void(const QString &)> show, std::function<void(Work)> run,
        std::function<void()> signOut, std::stop_token ct, LiveChannel *live, std::function<void()> reenter);
    ~VillageScreen() override;

    // Opens the village view; called once.
    void Start();
    QCoro::Task<void> OpenAsync();
    // The live channel's word handler.
    void OnLive(const QString &word);
    // Reads the current village's overview once (a read asked for while one runs is dropped).
    QCoro::Task<void> ReadAsync();
    // The least time between two runs that live words of one kind start.
    static constexpr double LiveGapSeconds = 2;
    // Moves to the village step places away in the overview's village list; false when there is none.
    bool StepVillage(qint32 step);
    // The 100 ms step: counters, clocks, the re-read rule, the stage placement.
    void Tick();
    void MoveCounters();
    void MakeSignal();
    void ShowSignal(std::optional<qint64> ms);
    void OpenHeroFromCommandLine();
    // Work through the run delegate; it keeps the screen alive until it ends.
    void Run(Work work) override;
    double ReadAt() const { return _readAt; }
    double NextRead() const { return _nextRead; }
    bool Reading() const { return _reading; }
    // Lets a new process run the "-hero=" argument again (tests).
    static void ResetHeroArgument() { _heroArgUsed = false; }

    // ---- the host contract ----
    using IScreenHost::Draw;
    QCoro::Task<void> ReadVillageAsync() override;
    void OpenProfile(qint64 uid) override;
    void OpenAlliance(std::optional<qint64> allianceId) override;
    void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) override;
    qint64 VillageId() const override { return _villageId; }
    QCoro::Task<void> SelectVillageAsync(qint64 id) override;
    void OpenReport(qint64 reportId) override;
    void Follow(const QString &target) override;
    void Write(const SendMessageRequest &draft) override;
    void OpenCredits() override { _nav.OpenCredits(); }
    void SignOut() override;
    void OpenHero(const QString &tab) override;
    void Reenter() override;
    const VillageOverviewResponse *Village() const override { return _village ? &*_village : nullptr; }
    void OpenChat(qint64 shareReport) override;
    void Navigate(const Destination &to) override;
    void Act(const CellCardResponse &cell, const QString &kind) override;

    // ---- HUD ----
    VillageHud &Hud() { return _hud; }
    void ShowDrawer(const QString &tab) override { _hud.ShowDrawer(tab); }

    // ---- navigation ----
    VillageNavigation &Navigation() { return _nav; }

    // ---- work-panel router and work sheet ----
    QCoro::Task<void> LoadWorkAsync(QString panel, qint64 slot) override;
    // Wires the work sheet's buttons and the field sheet's panel button.
    void WireWork();
    // The slot of the built market of the last overview, 0 when none.
    qint32 MarketSlot() const;

    // ---- the village view's own members, built out by their owners ----

    // ---- field and build sheets ----
    FieldSheets &Sheets() { return _sheets; }

    // ---- the village stages ----
    StageController &Stage() { return _stageControl; }

    // ---- the feature screens, each made on first use and kept ----
    template <class S> S &Screen() { return _screens.Get<S>(); }
    FeatureScreens &Screens() { return _screens; }

    // ---- map layer, map tap menu and cell actions ----
    // Closes the open tap menu, of the map or of a village stage.
    void CloseTapMenu();
    QWidget *TapMenuShown() const;
    MapLayer &Map() { return _mapLayer; }

protected:
    void CloseOverlays() override;

private:
    void BackStep();
    void ToggleTab(const QString &tab);
    QCoro::Task<bool> ChooseVillageAsync();
    QCoro::Task<void> PingAsync();
    void Say(const QString &text);

    std::function<void(const QString &)> _show;
    std::function<void()> _signOut;
    std::function<void()> _reenter;

    std::optional<VillageOverviewResponse> _village;
    qint64 _villageId = 0;
    double _readAt = 0;
    double _nextRead = 0;
    bool _reading = false;
    // What the live words start, each kind folded: one run pending at a time, runs of a kind at
    // least LiveGapSeconds apart, so a flood of words costs a few requests a second in all.
    enum class LiveWork { Read, Notices, Chat, Broadcasts };
    struct LiveFold {
        bool pending = false;
        double ranAt = -1e9;
    };
    LiveFold _liveFolds[4];
    // Runs work of that kind delayMs from now, or later to keep the gap; nothing when one waits.
    void FoldLive(LiveWork kind, int delayMs);
    void RunLive(LiveWork kind);
    QPointer<QWidget> _signal;
    QPointer<LiveChannel> _live;
    static bool _heroArgUsed;

    VillageHud _hud { *this };
    VillageNavigation _nav { *this };
    FieldSheets _sheets { *this };
    StageController _stageControl;

    // The work panels by key; the feature screens, made on first use (gone before the rest).
    PanelRegistry _panels;
    FeatureScreens _screens { this };

    // ---- map layer, map tap menu and cell actions (after the feature screens it opens) ----
    MapLayer _mapLayer;
    friend class VillageHud;
    friend class VillageNavigation;
};
