// Which village stage is shown, its camera and the gestures and tools that move it.
#include "village/StageController.h"

#include "platform/GameAudio.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/KeepBelow.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The mouse is handled as one more finger in _stageFingers, under this id beside the ids Qt gives
// to touch points.
constexpr int MousePointer = -1;

// The touch surface's and the layer's input, handed to the stages in root coordinates.
class StageInput : public QObject {
public:
    // The filter is a child of the widget it watches and is deleted with it. The controller and
    // the root are held by QPointer, since either may go first.
    StageInput(QWidget *watched, StageController *screen, QWidget *root, bool wheelOnly)
        : QObject(watched)
        , _screen(screen)
        , _root(root)
        , _wheelOnly(wheelOnly)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (!_screen)
            return false;
        QWidget *root = _root;
        // Both watched widgets report in their own coordinates, while the camera maths divides by
        // the root's size. Without a root the point passes unchanged.
        auto toRoot = [&](QPointF p) { return root ? QPointF(w->mapTo(root, p.toPoint())) : p; };
        if (event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            // The start and end of a scroll phase carry no turn.
            if ((wheel->phase() == Qt::ScrollBegin || wheel->phase() == Qt::ScrollEnd)
                && wheel->angleDelta().isNull() && wheel->pixelDelta().isNull())
                return true;
            _screen->StageWheel(wheel->angleDelta().y());
            wheel->accept();
            return true;
        }
        // The layer's filter takes the wheel alone and lets all other events through, so presses
        // on the badges and tools are not swallowed.
        if (_wheelOnly)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A finger is counted once: through the touch events, not their synthesised mouse.
            if (mouse->source() != Qt::MouseEventNotSynthesized)
                return true;
            if (event->type() == QEvent::MouseButtonPress)
                _screen->StageDown(MousePointer, toRoot(mouse->position()));
            else if (event->type() == QEvent::MouseMove)
                _screen->StageMoveTo(MousePointer, toRoot(mouse->position()));
            else
                _screen->StageLetGo(MousePointer);
            return true;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto *touch = static_cast<QTouchEvent *>(event);
            // One touch event can carry several fingers in different states, so each point is
            // dispatched separately. A cancelled touch releases all its points, which keeps no
            // finger behind in the list.
            for (const QEventPoint &p : touch->points()) {
                const int id = p.id();
                if (event->type() == QEvent::TouchCancel || p.state() == QEventPoint::Released)
                    _screen->StageLetGo(id);
                else if (p.state() == QEventPoint::Pressed)
                    _screen->StageDown(id, toRoot(p.position()));
                else
                    _screen->StageMoveTo(id, toRoot(p.position()));
            }
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QPointer<StageController> _screen;
    QPointer<QWidget> _root;
    bool _wheelOnly;
};

// Drops the height, so focusing and measuring the remaining distance work along the floor only.
Vec3 OnFloor(Vec3 v)
{
    v.y = 0;
    return v;
}

} // namespace

StageController::StageController(VillageScreen &screen, VillageStage *stage, CentreStage *centre)
    : _v(screen)
    , _host(&screen)
    , _work(&screen)
    , _village(&screen)
    , _stage(stage)
    , _centre(centre)
{
}

// May return null, because either stage can be absent. Callers check before using it.
PaintedStage *StageController::StageShown() const
{
    if (_inCentre)
        return _centre;
    return _stage;
}

// Tall layouts start closer in, at 1.55, and others at the widest view, 1.0.
double StageController::HomeNear() const
{
    return _host->Root() && Classes::Has(_host->Root(), QStringLiteral("tall")) ? 1.55 : 1.0;
}

void StageController::ShowCentre(bool centre)
{
    // Set before anything else, as StageShown and the calls below depend on it.
    _inCentre = centre;
    _v.Map().ShowMapLayer(false);
    if (PaintedStage *shown = StageShown())
        _nearGoal = shown->Near() <= 1.001 ? HomeNear() : shown->Near();
    // A pending focus or glide belongs to the stage being left and would otherwise move the new
    // one.
    _lookGoal.reset();
    _glide = {};
    if (_stage)
        _stage->SetActive(!centre);
    if (_centre)
        _centre->SetActive(centre);
    if (centre)
        EnterTown();
    for (const QPointer<QAbstractButton> &badge : _badges)
        SetVisibility(badge, !centre);
    for (const QPointer<QAbstractButton> &badge : _slotBadges)
        SetVisibility(badge, centre);
    if (QWidget *button = _v.Find(QStringLiteral("village-centre")))
        button->setVisible(!centre);
    if (auto *label = qobject_cast<QLabel *>(_v.Find(QStringLiteral("nav-village2-label"))))
        label->setText(centre ? QStringLiteral("الحقول") : QStringLiteral("مركز القرية"));
    if (QWidget *icon = _v.Find(QStringLiteral("nav-village2-icon"))) {
        Classes::Enable(icon, QStringLiteral("icon-crop"), centre);
        Classes::Enable(icon, QStringLiteral("icon-castle"), !centre);
    }
    _v.Map().CloseTapMenu();
    _v.Sheets().CloseSheet();
    _v.Sheets().CloseBuildSheet();
    PlaceStage();
}

void StageController::HideStages()
{
    if (_centre)
        _centre->SetActive(false);
    if (_stage)
        _stage->SetActive(false);
    for (const QPointer<QAbstractButton> &badge : _badges)
        SetVisibility(badge, false);
    for (const QPointer<QAbstractButton> &badge : _slotBadges)
        SetVisibility(badge, false);
    _placedFor.clear(); // placed again when a stage is shown
}

// Gives the first visit an opening move: the camera jumps to home at zoom 1.9, and TownTick then
// eases it out to the home zoom. Without a centre stage it returns before _townSeen is set, so the
// move is not used up.
void StageController::EnterTown()
{
    if (_townSeen || !_centre)
        return;
    _townSeen = true;
    _centre->Home();
    _centre->Nearer(1.9);
    _nearGoal = HomeNear();
}

// ---- tools ----

QAbstractButton *StageController::StageButton(
    const QString &name, const QString &text, std::function<void()> clicked)
{
    QAbstractButton *button = _v.Map().MapButton(name, text, std::move(clicked));
    Classes::Add(button, QStringLiteral("stage-tool"));
    Style::Of(button).Size(76, 76).Margin(0, 0, 10, 0).FontSize(34);
    return button;
}

void StageController::MakeStageTools()
{
    QWidget *layer = _v.Find(QStringLiteral("stage-layer"));
    if (!layer)
        return;
    auto *touch = new QWidget;
    touch->setObjectName(QStringLiteral("stage-touch"));
    Classes::Set(touch, QStringLiteral("map-touch"));
    // Qt delivers touch events to a widget only with this attribute; otherwise a finger arrives
    // just as synthesised mouse events, which StageInput discards.
    touch->setAttribute(Qt::WA_AcceptTouchEvents);
    Placement::Fill(touch);
    Element::Add(layer, touch);
    // Kept beneath its siblings so that badges and tools receive their own presses and only the
    // free area moves the camera.
    touch->lower();
    new StageInput(touch, this, _host->Root(), false);
    // A wheel turn over a badge that ignores it travels up to the layer, so zooming works there as
    // well.
    new StageInput(layer, this, _host->Root(), true);
    _stageTouch = touch;

    auto *tools = Box::Column();
    tools->setObjectName(QStringLiteral("stage-tools"));
    QPointer<StageController> self(this);
    // Binds a member function and its factor into a click handler that does nothing once the
    // controller is gone.
    auto act = [self](void (StageController::*step)(double), double factor) {
        return [self, step, factor] {
            if (self)
                (self.data()->*step)(factor);
        };
    };
    // The factors are reciprocals, 1.35 times 0.7407407 being about 1, so one step in and one step
    // out cancel unless a limit was hit.
    for (const auto &[name, text, factor] :
        { std::tuple { "stage-near", "＋", 1.35 }, std::tuple { "stage-far", "－", 0.7407407 } })
        Element::Add(tools,
            StageButton(QString::fromLatin1(name), QString::fromUtf8(text),
                act(&StageController::StageNearer, factor)));
    QAbstractButton *sound = StageButton(QStringLiteral("stage-sound"),
        GameAudio::Muted() ? QStringLiteral("صامت") : QStringLiteral("صوت"), [self] {
            if (!self)
                return;
            GameAudio::SetMuted(!GameAudio::Muted());
            // Looks the button up by name at the time of the click, since the handler is created
            // before the button exists. The caption tells the current state.
            if (auto *b = qobject_cast<QAbstractButton *>(self->_v.Find(QStringLiteral("stage-sound"))))
                Button::SetCaptionOf(b, GameAudio::Muted() ? QStringLiteral("صامت") : QStringLiteral("صوت"));
        });
    Style::Of(sound).FontSize(19);
    Element::Add(tools, sound);
    QAbstractButton *home = StageButton(QStringLiteral("stage-home"), QStringLiteral("الوسط"), [self] {
        if (!self)
            return;
        if (PaintedStage *stage = self->StageShown())
            stage->Home();
        // Zoom goal, focus and glide are all reset, or TownTick would carry the camera away from
        // home again.
        self->_nearGoal = self->HomeNear();
        self->_lookGoal.reset();
        self->_glide = {};
        self->PlaceStage();
    });
    Style::Of(home).FontSize(19);
    Element::Add(tools, home);
    Edges e;
    e.right = Length::Px(10);
    e.top = Length::Pct(24);
    Placement::Set(tools, e);
    Element::Add(layer, tools);
    // A short window's top bar reaches past 24%: the tools start under it.
    new KeepBelow(tools, { QStringLiteral("village-top") }, Length::Px(10), Length::Pct(24));
    _stageTools = tools;
}

void StageController::ShowStageTools()
{
    for (QWidget *w : { _stageTouch.data(), _stageTools.data() })
        if (w && w->isHidden() == !_v.Map().InMap())
            w->setVisible(!_v.Map().InMap());
}

void StageController::StageNearer(double factor)
{
    _v.Map().CloseTapMenu();
    PaintedStage *stage = StageShown();
    const double most = stage ? stage->MostNearHere() : 2.6;
    // Multiplies the goal rather than the current zoom, so quick clicks add up during the easing:
    // from 1.0, two steps of 1.35 aim at about 1.82. The goal stays between 1.0 and the stage's
    // limit, or 2.6 without a stage.
    _nearGoal = std::clamp(_nearGoal * factor, 1.0, most);
    WakeTown();
}

void StageController::StageWheel(int delta)
{
    if (_v.Map().InMap())
        return;
    // A positive delta zooms out. 0.8695652 is 1 / 1.15, so equal turns back and forth return to
    // the same zoom.
    StageNearer(delta > 0 ? 0.8695652 : 1.15);
}

// ---- gestures ----

Ray StageController::StageRay(QPointF position) const
{
    // Widths and heights below 1 are raised to 1 to keep the divisions valid.
    const double W = _host->Root() ? std::max(1, _host->Root()->width()) : 1;
    const double H = _host->Root() ? std::max(1, _host->Root()->height()) : 1;
    const PaintedStage *stage = StageShown();
    // Viewport coordinates run from 0 to 1 with y upwards, while Qt's y runs down. In a root of
    // 800 by 600 the point (200, 150) becomes (0.25, 0.75).
    return stage ? stage->View().ViewportRay({ position.x() / W, 1 - position.y() / H }) : Ray {};
}

double StageController::StageSpread() const
{
    if (_stageFingers.size() < 2)
        return 0;
    // Uses the two fingers that have been down longest; further ones do not affect the pinch.
    const QPointF d = _stageFingers[0].second - _stageFingers[1].second;
    return std::hypot(d.x(), d.y());
}

void StageController::StageDown(int pointer, QPointF at)
{
    PaintedStage *stage = StageShown();
    if (_v.Map().InMap() || !stage)
        return;
    _v.Map().CloseTapMenu();
    // A touch stops whatever the camera was still doing, so the ground stays put under the finger.
    _lookGoal.reset();
    _glide = {};
    auto it = std::find_if(
        _stageFingers.begin(), _stageFingers.end(), [pointer](const auto &f) { return f.first == pointer; });
    if (it == _stageFingers.end())
        _stageFingers.emplace_back(pointer, at);
    else
        it->second = at;
    _stageDragging = false;
    if (_stageFingers.size() >= 2) {
        // Spread and zoom at the start of the pinch are the reference for every later move, so
        // rounding does not pile up from event to event.
        _stagePinchFrom = StageSpread();
        _stagePinchNear = stage->Near();
        return;
    }
    _stagePressAt = at;
    PlaceStage();
    Vec3 grip;
    // The grip is the floor point under the finger. Dragging keeps bringing that same point back
    // under it.
    stage->Floor(StageRay(at), grip);
    _stageGrip = grip;
}

void StageController::StageMoveTo(int pointer, QPointF at)
{
    auto it = std::find_if(
        _stageFingers.begin(), _stageFingers.end(), [pointer](const auto &f) { return f.first == pointer; });
    PaintedStage *stage = StageShown();
    // A pointer that is not in the list never went down on the stage, as with a mouse that merely
    // hovers.
    if (it == _stageFingers.end() || !stage || _v.Map().InMap())
        return;
    it->second = at;
    if (_stageFingers.size() >= 2) {
        const double s = StageSpread();
        // Fingers this close together give no usable ratio.
        if (s <= 1)
            return;
        if (_stagePinchFrom > 1) {
            // Scales the starting zoom by the change in spread: from 100 to 200 pixels at zoom 1.5
            // asks for 3.0. The goal then takes the zoom actually reached, so TownTick does not
            // pull it back.
            stage->Nearer(s * _stagePinchNear / _stagePinchFrom);
            _nearGoal = stage->Near();
            PlaceStage();
        }
        return;
    }
    if (!_stageDragging) {
        const QPointF d = at - _stagePressAt;
        // Until the pointer has travelled DragStart from where it was pressed, it may still be a
        // tap and the camera holds still.
        if (std::hypot(d.x(), d.y()) < VillageTables::DragStart)
            return;
        _stageDragging = true;
        PlaceStage();
    }
    Vec3 h;
    // A ray that does not meet the floor gives no point to follow, so that move is skipped.
    if (!stage->Floor(StageRay(at), h))
        return;
    // With the grip at x 5 and the finger now over x 7, the view shifts by -2 and the gripped
    // ground is under the finger again.
    const Vec3 d = _stageGrip - h;
    stage->Move(d);
    PlaceStage();
    const double now = ScreenHostBase::Now();
    // At least 8 ms, so two events in quick succession cannot divide by zero or produce a wild
    // speed.
    const double dt = std::max(now - _stageMovedAt, 0.008);
    _stageMovedAt = now;
    // Averages each new speed half and half with the old one. From rest, a steady 10 reads as 5,
    // then 7.5, which smooths out single jerks.
    _stageSpeed = _stageSpeed + (d / dt - _stageSpeed) * 0.5;
}

void StageController::StageLetGo(int pointer)
{
    auto it = std::find_if(
        _stageFingers.begin(), _stageFingers.end(), [pointer](const auto &f) { return f.first == pointer; });
    if (it == _stageFingers.end())
        return;
    _stageFingers.erase(it);
    PaintedStage *stage = StageShown();
    // When a pinch ends with one finger left, the grip and the press point are taken anew from
    // that finger. With the old grip the ground would jump on its next move.
    if (_stageFingers.size() == 1) {
        _stagePressAt = _stageFingers.front().second;
        PlaceStage();
        Vec3 grip;
        if (stage)
            stage->Floor(StageRay(_stagePressAt), grip);
        _stageGrip = grip;
        return;
    }
    if (!_stageFingers.empty())
        return;
    // The camera glides on only if the last move was less than 0.08 s ago; a finger that rested
    // before lifting leaves it still.
    if (_stageDragging && ScreenHostBase::Now() - _stageMovedAt < 0.08 - 1e-9) {
        _glide = _stageSpeed;
        // 1600 is 40 squared. A speed of (60, 0, 80) has length 100 and is scaled down to (24, 0,
        // 32), length 40.
        if (_glide.Dot(_glide) > 1600)
            _glide = _glide * (40 / _glide.Length());
    }
    _stageDragging = false;
    _stageSpeed = {};
    WakeTown();
}

void StageController::StageUp(int pointer)
{
    StageLetGo(pointer);
}

void StageController::TownTick()
{
    const double now = ScreenHostBase::Now();
    // After a long pause the step counts as 0.1 s at most, so the camera does not leap when
    // ticking resumes.
    const double dt = std::clamp(now - _lastTick, 0.001, 0.1);
    _lastTick = now;
    PaintedStage *stage = StageShown();
    if (_v.Map().InMap() || !stage)
        return;
    bool moved = false;
    // Glides until the speed falls to 0.02, and only with no finger down. The exponential decay
    // depends on elapsed time, not on the number of ticks, and leaves about 1% after one second.
    if (_glide.Dot(_glide) > 0.0004 && _stageFingers.empty()) {
        stage->Move(_glide * dt);
        _glide = _glide * std::exp(-4.5 * dt);
        moved = true;
    } else {
        _glide = {};
    }
    // Two fingers control the zoom directly, so easing waits until at most one is down. At 16 ms k
    // is about 0.13, which takes zoom 1.0 with goal 2.0 to about 1.13.
    if (std::abs(stage->Near() - _nearGoal) > 0.002 && _stageFingers.size() <= 1) {
        const double k = std::clamp(1 - std::exp(-9 * dt), 0.0, 1.0);
        stage->Nearer(stage->Near() + k * (_nearGoal - stage->Near()));
        moved = true;
    }
    if (_lookGoal) {
        const double t = std::clamp(1 - std::exp(-7 * dt), 0.0, 1.0);
        const Vec3 look = stage->Look();
        stage->LookAt(look + (*_lookGoal - look) * t);
        const Vec3 left = OnFloor(*_lookGoal - stage->Look());
        // The focus ends within 0.02 of its target, or as soon as a finger touches the stage, so
        // the player always wins over the automatic move.
        if (left.Dot(left) < 0.0004 || !_stageFingers.empty())
            _lookGoal.reset();
        // This placement also covers any glide or zoom from the steps above, hence the return.
        PlaceStage();
        return;
    }
    if (moved)
        PlaceStage();
}

void StageController::Focus(PaintedStage *stage, int index, qint32 slot)
{
    if (!stage)
        return;
    // Subtracting the stage object's position turns the world point into one relative to the
    // stage, the form in which TownTick compares it with Look.
    _lookGoal = OnFloor(stage->SlotTop(index) - stage->Object().WorldPosition());
    PaintedStage *shown = StageShown();
    const double zoom = shown ? shown->Near() : 1;
    // Moves in to at least 1.5 but never backs out from a closer view, within the stage's limit:
    // 1.0 becomes 1.5 and 2.0 stays.
    _nearGoal = std::min(std::max(zoom, 1.5), stage->MostNearHere());
    // The centre highlights by slot number and the fields by index, so the caller passes both.
    if (stage == _centre && _centre)
        _centre->Highlight(slot);
    else
        stage->HighlightIndex(index);
    WakeTown();
}

void StageController::DropHighlights()
{
    // -1 selects nothing in either numbering, which clears the highlight.
    if (_centre)
        _centre->Highlight(-1);
    if (_stage)
        _stage->HighlightIndex(-1);
}
