#pragma once

#include "VillageRecords.h"
#include "host/IScreenHost.h"
#include "scene/math/SceneMath.h"
#include "ui/ElementTimer.h"

#include <QRectF>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CentreStage;
class PaintedStage;
class QAbstractButton;
class QLabel;
class QWidget;
class VillageScreen;
class VillageStage;

// The village stages, the fields and the centre: which one is shown, its badges, bubbles and
// their placement, the stage camera with its gestures and tools, and the tap menu over a badge.
class StageController : public QObject {
public:
    StageController(VillageScreen &screen, VillageStage *stage, CentreStage *centre);

    // ---- stages: badges, bubbles and placement ----
    bool InCentre() const { return _inCentre; }
    void ShowCentre(bool centre);
    void PlaceStage();
    // The stage's free rectangle made smaller and moved, as little as needed, so that at the
    // resting zoom every shown site and its level mark (in the centre) or every field (in the
    // fields) stands clear of the orbs and tools at the screen's sides.
    ViewRect ClearOfOrbs(double width, double height, const ViewRect &free, const PaintedStage &stage) const;
    // The map covers both stages: they stop drawing and their badges are hidden.
    void HideStages();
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
    void TapMenu(QWidget *badge, const FieldState &state);
    // The tap menu open over a badge, or null; closing it drops the highlights too.
    QWidget *TapMenuShown() const { return _tapMenu; }
    void CloseTapMenu();
    static QAbstractButton *RingButton(const QString &name, const QString &icon, const QString &text,
        const QColor &colour, bool enabled, std::function<void()> act);
    // Where a ring button stands from its menu's origin, in reference pixels.
    static QPointF RingAt(const QWidget *button);
    double NearGoal() const { return _nearGoal; }
    std::optional<Vec3> LookGoal() const { return _lookGoal; }
    Vec3 Glide() const { return _glide; }

private:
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

    // The view's own elements, the map layer and the sheets; the rest through the host roles.
    VillageScreen &_v;
    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    VillageStage *_stage;
    CentreStage *_centre;
    bool _inCentre = false;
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
    QPointer<QWidget> _tapMenu;
};
