#pragma once

#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "VillageRecords.h"
#include "host/FeatureScreens.h"
#include "village/FieldSheets.h"
#include "village/LiveWords.h"
#include "village/VillageHud.h"
#include "village/VillageNavigation.h"
#include "host/PanelRegistry.h"
#include "host/ScreenHostBase.h"
#include "host/VillageTables.h"
#include "scene/math/SceneMath.h"
#include "ui/ElementTimer.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSizeF>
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
class PaintedStage;
class ChatScreen;
class CodexScreen;
class ExpansionScreen;
class HeroScreen;
class LiveChannel;
class MapGestureHost;
class MapGestures;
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
    // What it was made with (its client, root and lifetime are read from the host).
    const Parts &Given() const { return _parts; }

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
    bool InCentre() const { return _inCentre; }

    // ---- work-panel router and work sheet ----
    QCoro::Task<void> LoadWorkAsync(QString panel, qint64 slot) override;
    const PanelRegistry &Registry() const { return _panels; }

    // ---- the village view's own members, built out by their owners ----
    void ShowCentre(bool centre);
    void TapMenu(QWidget *badge, const FieldState &state);
    void PlaceStage();
    void ShowMapLayer(bool on);
    void PlaceMap(int width, int height);
    QAbstractButton *MapButton(const QString &name, const QString &text, std::function<void()> clicked);
    void MakeMap();

    // ---- field and build sheets ----
    FieldSheets &Sheets() { return _sheets; }

    // ---- stages: badges, bubbles and placement ----
    // The village stage shown: the centre or the fields (null when the application has none).
    PaintedStage *StageShown() const;
    // The zoom the camera rests at: 1.55 on a tall root, else 1.
    double HomeNear() const;
    void MakeBadges();
    void DrawFields(const VillageOverviewResponse &village);
    void DrawCentre(const VillageOverviewResponse &village);
    void ClassicBadge(QAbstractButton *badge, qint32 level);
    void ClassicSlotBadge(QAbstractButton *badge, const FieldState &state, bool special);
    // Sizes the shown stage's badges from the root width (the height is not used).
    void SizeClassicBadges(double width, double height);
    void SizeClassicSlotBadges(double width);
    void KindMarks(QAbstractButton *badge);
    static void ShowKind(QAbstractButton *badge, const FieldState &state);
    void ShowPlates(bool near);
    void MakeTown();
    static QWidget *Bubble(const QString &name);
    static void SetBubble(QWidget *bubble, const QString &icon, const QColor &colour, const QString &text);
    void DrawTownBubbles(const VillageOverviewResponse &village);
    void PlaceBubbles(double width, double height);
    // The 16 ms camera step of the shown village stage.
    void TownTick();
    // Whether a glide, a zoom or a look goal still moves the shown stage's camera.
    bool CameraMoving() const;
    // Starts the camera step when the camera has somewhere to go; it stops once it is there.
    void WakeTown();
    // Where a stage element is pinned in the stage layer (its style left and top); a badge's
    // middle and a bubble's bottom middle stand there.
    static QPointF Pinned(const QWidget *w);

    // ---- stage camera, tools and tap menu ----
    void EnterTown();
    QAbstractButton *StageButton(const QString &name, const QString &text, std::function<void()> clicked);
    void MakeStageTools();
    void ShowStageTools();
    void StageNearer(double factor);
    // A wheel turn over the stage (Qt's vertical angle delta).
    void StageWheel(int delta);
    Ray StageRay(QPointF position) const;
    // Pointers on the touch surface, by id, in root coordinates.
    void StageDown(int pointer, QPointF at);
    void StageMoveTo(int pointer, QPointF at);
    void StageUp(int pointer);
    void StageLetGo(int pointer);
    double StageSpread() const;
    void Focus(PaintedStage *stage, int index, qint32 slot);
    // Both village stages drop the highlight of the slot a tap menu was over.
    void DropHighlights();
    static QAbstractButton *RingButton(const QString &name, const QString &icon, const QString &text,
        const QColor &colour, bool enabled, std::function<void()> act);
    // Where a ring button stands from its menu's origin, in reference pixels.
    static QPointF RingAt(const QWidget *button);
    double NearGoal() const { return _nearGoal; }
    std::optional<Vec3> LookGoal() const { return _lookGoal; }
    Vec3 Glide() const { return _glide; }

    // ---- the feature screens, each made on first use and kept ----
    template <class S> S &Screen() { return _screens.Get<S>(); }
    FeatureScreens &Screens() { return _screens; }

    // ---- map layer, map tap menu and cell actions ----
    // Opens the tap menu of a map cell at a position on the root.
    void MapTapMenu(qint64 cellId, QPointF at);
    static QAbstractButton *TapButton(const QString &name, const QString &text, bool primary);
    // Back from a sent order: to the map cell it came from while the map is shown, else the rally point.
    void ReturnAfterSend();
    // Closes the open tap menu, of the map or of a village stage.
    void CloseTapMenu();
    QWidget *TapMenuShown() const { return _tapMenu; }
    // Asks for the window around the centre or cell (none: the server's choice) and draws the newest reply.
    QCoro::Task<void> LoadMapAsync(
        std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell = std::nullopt);
    void DrawMap(const MapWindowResponse &window);
    static void MapShieldMark(QWidget *label, bool shielded);
    // The map camera's ray through a root position (after placing the stage).
    Ray MapRay(QPointF position);
    void MapDown(int pointer, QPointF position);
    void MapMove(int pointer, QPointF position);
    void MapUp(int pointer, QPointF position);
    void MapCancel(int pointer);
    void MapWheel(double deltaY);
    double Spread() const;
    void EndDrag(bool released, QPointF position);
    void ZoomBy(double factor);
    MapGestures &Gestures() { return *_gestures; }
    bool InMap() const { return _inMap; }
    std::optional<qint64> MapX() const { return _mapX; }
    std::optional<qint64> MapY() const { return _mapY; }

protected:
    void CloseOverlays() override;

private:
    QCoro::Task<bool> ChooseVillageAsync();

    // ---- stages: badges, bubbles and placement ----
    // An element is seen when both its display (from the read) and its visibility (from the
    // stage shown) allow it.
    static void SetDisplay(QWidget *w, bool on);
    static void SetVisibility(QWidget *w, bool on);
    // Pins w at (left, top) of the stage layer by the point (ax, ay) of its own size.
    static void Pin(QWidget *w, double left, double top, QSizeF size, double ax, double ay);
    // Keeps where a stage element belongs (its style left and top) for the next Pin of its size.
    static void Anchor(QWidget *w, double left, double top);
    void CloseTapMenuOf(const QPointer<QWidget> &asked);
    QCoro::Task<void> TapUpgradeAsync(QPointer<QWidget> asked, qint64 village, FieldState state);
    QCoro::Task<void> TapEnterAsync(QPointer<QWidget> asked, qint64 village, FieldState state);
    QCoro::Task<void> TapFinishAsync(QPointer<QWidget> asked, qint64 village);
    QPointer<QWidget> _stageTouch;
    QPointer<QWidget> _stageTools;
    std::vector<std::pair<int, QPointF>> _stageFingers;
    bool _stageDragging = false;
    QPointF _stagePressAt;
    Vec3 _stageGrip;
    double _stagePinchFrom = 0;
    double _stagePinchNear = 1;
    Vec3 _stageSpeed;
    double _stageMovedAt = 0;
    Vec3 _glide;
    double _nearGoal = 1;
    std::optional<Vec3> _lookGoal;
    bool _townSeen = false;
    std::vector<QPointer<QAbstractButton>> _badges;
    std::vector<QPointer<QAbstractButton>> _slotBadges;
    std::vector<QPointer<QLabel>> _plates;
    std::vector<QPointer<QWidget>> _bubbles;
    std::vector<QPointer<QWidget>> _fieldBubbles;
    QPointer<QWidget> _gateBubble;
    double _lastTick = 0;
    ElementTimer _townTimer;
    // The layout and camera the badges were last placed for (empty: place them again).
    std::vector<double> _placedFor;

    Parts _parts;

    std::optional<VillageOverviewResponse> _village;
    qint64 _villageId = 0;
    bool _inCentre = false;
    bool _inMap = false;
    double _readAt = 0;
    double _nextRead = 0;
    bool _reading = false;

    VillageHud _hud { *this };
    VillageNavigation _nav { *this };
    FieldSheets _sheets { *this };
    LiveWords _live;

    // The work panels by key; the feature screens, made on first use (gone before the rest).
    PanelRegistry _panels;
    FeatureScreens _screens { this };

    // ---- map layer, map tap menu and cell actions ----
    QPointer<QWidget> _tapMenu;
    std::optional<qint64> _mapX;
    std::optional<qint64> _mapY;
    std::optional<MapWindowResponse> _mapWindow;
    qint32 _mapAsked = 0;
    std::vector<QPointer<QLabel>> _mapLabels;
    QPointer<QWidget> _mapTouch;
    QPointer<QWidget> _mapBar;
    std::unique_ptr<MapGestureHost> _mapHost;
    std::unique_ptr<MapGestures> _gestures;
    friend class MapLayerHost;
};
