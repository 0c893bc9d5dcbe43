// The status bubbles over the village stages, the placement pass that pins badges, bubbles
// and the centre button to the stage camera, and the start of the camera step.
#include "village/StageController.h"

#include "platform/GameAudio.h"
#include "scene/math/StageMath.h"
#include "social/BroadcastLayer.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/PassThrough.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"

#include <QAbstractButton>
#include <QLayout>

#include <algorithm>
#include <cmath>

namespace {

// The element's rectangle in root coordinates.
QRect InRoot(const QWidget *w, const QWidget *root)
{
    // QWidget::mapTo needs the target to be an ancestor, so w has to stand somewhere under root.
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

} // namespace

// ---- bubbles ----

QWidget *StageController::Bubble(const QString &name)
{
    // The bubble is made without a parent and hidden; MakeTown puts it in the stage layer. Its two
    // children are found again by the names icon and text, which SetBubble and DrawTownBubbles
    // rely on.
    auto *bubble = Box::Row();
    bubble->setObjectName(name);
    Classes::Set(bubble, QStringLiteral("bubble"));
    // A plain QWidget does not paint a style sheet background unless this attribute is set.
    bubble->setAttribute(Qt::WA_StyledBackground);
    Style::Of(bubble)
        .Padding(3, 8, 3, 6)
        .Radius(16, 16, 16, 16)
        .BorderWidth(2)
        .BorderColour(QColor::fromRgbF(1, 0.86, 0.5, 0.9));
    if (bubble->layout())
        bubble->layout()->setAlignment(Qt::AlignCenter);
    auto *icon = new Image;
    icon->setObjectName(QStringLiteral("icon"));
    // Icon and text let presses through, so a tap anywhere on the bubble reaches the handler set
    // on the bubble itself.
    Element::IgnorePointer(icon);
    Style::Of(icon).Size(20, 20);
    Element::Add(bubble, icon);
    auto *text = new Label;
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    Element::IgnorePointer(text);
    Style::Of(text).Colour(Qt::white).FontSize(14).Bold().Margin(0, 0, 0, 4);
    Element::Add(bubble, text);
    SetDisplay(bubble, false);
    // Made without a parent it would keep a window's default size until first placed.
    bubble->adjustSize();
    return bubble;
}

// Shows the bubble by its display flag; whether it is seen also depends on the visibility set in
// PlaceBubbles.
void StageController::SetBubble(
    QWidget *bubble, const QString &icon, const QColor &colour, const QString &text)
{
    if (!bubble)
        return;
    SetDisplay(bubble, true);
    // Bubbles are set again on every redraw, so the colour and the icon are changed only when they
    // differ from what is there.
    if (Style::Of(bubble).Get(QStringLiteral("background-color")) != Style::Css(colour))
        Style::Of(bubble).Background(colour);
    if (auto *image = Element::Q<Image>(bubble, QStringLiteral("icon"))) {
        const QString source = QStringLiteral("Kavrolin/Icons/") + icon;
        if (image->Source() != source)
            image->SetSource(source);
    }
    if (auto *label = Element::Q<Label>(bubble, QStringLiteral("text"))) {
        label->setText(text);
        // An empty text hides the label and leaves the icon alone. A caller that wants a countdown
        // passes an empty text and shows the label itself afterwards.
        label->setVisible(!text.isEmpty());
    }
}

// Makes one bubble for each centre site and each field, plus one for the gate. A bubble's place in
// its list is the only link to its slot: index i is slot FirstSlot + i in the centre and slot i +
// 1 in the fields, so the lists must keep the stages' order.
void StageController::MakeTown()
{
    QWidget *layer = _v.Find(QStringLiteral("stage-layer"));
    QPointer<StageController> self(this);
    auto add = [layer](QWidget *bubble) {
        if (layer)
            bubble->setParent(layer);
    };
    _bubbles.clear();
    const int sites = _centre ? _centre->SlotCount() : 0;
    for (int i = 0; i < sites; ++i) {
        const qint32 slot = CentreStage::FirstSlot + i;
        QWidget *bubble = Bubble(QStringLiteral("bubble-") + QString::number(slot));
        // The tap can come after the controller is gone, hence the guarded pointer.
        Tap::On(bubble, [self, slot] {
            if (self)
                self->_v.Sheets().ShowSlot(slot);
        });
        add(bubble);
        _bubbles.emplace_back(bubble);
    }
    _fieldBubbles.clear();
    const int fields = _stage ? _stage->SlotCount() : 0;
    for (int i = 0; i < fields; ++i) {
        QWidget *bubble = Bubble(QStringLiteral("bubble-field-") + QString::number(i + 1));
        Tap::On(bubble, [self, i] {
            if (self)
                self->_v.Sheets().ShowField(i);
        });
        add(bubble);
        _fieldBubbles.emplace_back(bubble);
    }
    QWidget *gate = Bubble(QStringLiteral("bubble-gate"));
    // The gate's bubble only informs: it has no tap handler and lets presses through to what lies
    // under it.
    Element::IgnorePointer(gate);
    add(gate);
    _gateBubble = gate;
    // It stands over the centre's wall: with no centre stage it is never seen.
    if (!_centre)
        SetVisibility(gate, false);

    // The village view's fillers over the stage pass presses on to it; the centre button is
    // pinned by the placement, not by the layer's layout.
    if (QWidget *middle = _v.Find(QStringLiteral("village-middle")))
        PassThrough::Set(middle);
    if (QWidget *button = _v.Find(QStringLiteral("village-centre")))
        if (QWidget *parent = button->parentWidget(); parent && parent->layout())
            parent->layout()->removeWidget(button);

    _lastTick = ScreenHostBase::Now();
    WakeTown();
}

// Used both to start the timer and to keep it running, so the two cannot disagree about when the
// camera rests. The map has its own view, so nothing counts as moving while it is open.
bool StageController::CameraMoving() const
{
    const PaintedStage *stage = StageShown();
    if (_v.Map().InMap() || !stage)
        return false;
    // The glide is compared by its squared length, so 0.0004 stands for a length of 0.02, and it
    // waits while a finger is down. The zoom may still run under one finger but not under two,
    // when the pinch itself sets it. A look goal counts until it is cleared.
    return (_glide.Dot(_glide) > 0.0004 && _stageFingers.empty())
        || (std::abs(stage->Near() - _nearGoal) > 0.002 && _stageFingers.size() <= 1)
        || _lookGoal.has_value();
}

// May be called at any time: it does nothing while the timer runs or the camera is at rest. Code
// that gives the camera a new goal has to reach this call, directly or through PlaceStage, or the
// goal waits.
void StageController::WakeTown()
{
    if (_townTimer.Active() || !_host->Root() || !_v.View() || !CameraMoving())
        return;
    // The timer may have been stopped for long; stamping the time now keeps that pause out of the
    // first step.
    _lastTick = ScreenHostBase::Now();
    QPointer<StageController> self(this);
    QPointer<QWidget> view = _v.View();
    _townTimer = ElementTimer::Every(
        _host->Root(), int(VillageTables::FrameMs),
        [self, view] {
            // Returning false ends the timer. The controller is tested first, since the lambda
            // belongs to the root's timer and may outlast it.
            if (!self || !view || !Element::Attached(view))
                return false;
            self->TownTick();
            // Asked after the step, so the timer ends on the very tick that brings the camera to
            // rest.
            return self->CameraMoving();
        },
        int(VillageTables::FrameMs));
}

// Brings bubbles, working marks and the alarm in line with one village read. It sets the display
// half of what makes a bubble seen; PlaceBubbles sets the other half and the position.
void StageController::DrawTownBubbles(const VillageOverviewResponse &village)
{
    auto buildOf = [&village](qint32 slot) -> const BuildState * {
        for (const BuildState &b : village.Builds)
            if (b.Slot == slot)
                return &b;
        return nullptr;
    };
    // The order matters: SetBubble hides the label because its text is empty, then the clock takes
    // the label over and it is shown again.
    auto show = [this](QWidget *bubble, const BuildState &b) {
        SetBubble(bubble, QStringLiteral("builds"), VillageTables::BubbleBuild, QString());
        bubble->setToolTip((b.Name + QStringLiteral(" ← ") + QString::number(b.ToLevel)).toHtmlEscaped());
        if (auto *text = Element::Q<QLabel>(bubble, QStringLiteral("text"))) {
            _host->Clock(text, b.RemainingSeconds, QString(), QString());
            text->show();
        }
    };
    // A centre bubble needs both the site and a build on it in the read. The working mark asks for
    // more, an ItemId other than 0, so a site can show its countdown without being marked as
    // working.
    for (size_t i = 0; i < _bubbles.size(); ++i) {
        const qint32 slot = CentreStage::FirstSlot + qint32(i);
        const FieldState *s = nullptr;
        for (const FieldState &f : village.Centre)
            if (f.Slot == slot) {
                s = &f;
                break;
            }
        const BuildState *b = buildOf(slot);
        if (_centre)
            _centre->Working(slot, s && b && s->ItemId != 0);
        // The stage has been told by now, so a bubble that no longer exists does not keep the
        // site's mark from being updated.
        if (!_bubbles[i])
            continue;
        if (s && b)
            show(_bubbles[i], *b);
        else
            SetDisplay(_bubbles[i], false);
    }
    // Fields need a build and nothing else. The stage is given the index i, while the build is
    // looked up by slot i + 1.
    for (size_t i = 0; i < _fieldBubbles.size(); ++i) {
        const BuildState *b = buildOf(qint32(i) + 1);
        if (_stage)
            _stage->WorkingIndex(int(i), b != nullptr);
        if (!_fieldBubbles[i])
            continue;
        if (b)
            show(_fieldBubbles[i], *b);
        else
            SetDisplay(_fieldBubbles[i], false);
    }
    // Takes the first incoming attack in the order of the list, without comparing arrival times.
    const MovementState *attack = nullptr;
    for (const MovementState &m : village.Movements)
        if (m.Direction == QLatin1String("in") && m.Kind == QLatin1String("attack")) {
            attack = &m;
            break;
        }
    if (_gateBubble) {
        if (attack) {
            SetBubble(_gateBubble, QStringLiteral("swords"), VillageTables::BubbleAttack, QString());
            if (auto *text = Element::Q<QLabel>(_gateBubble, QStringLiteral("text"))) {
                _host->Clock(text, attack->FirstArrivesIn, QString(), QString());
                text->show();
            }
        } else {
            SetDisplay(_gateBubble, false);
        }
        // Called on every redraw with the present answer, so the alarm is also turned off once no
        // attack is coming. It does not depend on the bubble being seen: with the fields shown, or
        // with no centre stage, it still sounds.
        GameAudio::Alarm(attack != nullptr);
    }
}

// Projected points are fractions of the window with y counted upwards, while widgets count down
// from the layer's corner. In a window of 1000 by 800 with the layer 50 down, the point (0.25,
// 0.75) gives left 250 and top 800 * 0.25 - 50 = 150.
void StageController::PlaceBubbles(double width, double height)
{
    QWidget *layer = _v.Kept(QStringLiteral("stage-layer"));
    const QPoint offset = layer && _host->Root() ? layer->mapTo(_host->Root(), QPoint(0, 0)) : QPoint();
    auto place = [&](QWidget *bubble, const PaintedStage &stage, const Vec3 &point, bool visible) {
        if (!bubble)
            return;
        // Visibility is set even for a bubble that is then skipped, so one belonging to the other
        // stage is hidden. A bubble without display is not measured or moved.
        SetVisibility(bubble, visible);
        if (!visible || bubble->isHidden())
            return;
        const Vec3 v = stage.View().Project(point);
        // The anchor is the bottom middle, from the bubble's size now (its countdown changes it).
        Pin(bubble, width * v.x - offset.x(), height * (1 - v.y) - offset.y(), bubble->sizeHint(), 0.5, 1);
    };
    // At most one of these is true, and neither is while the map is open.
    const bool centre = _inCentre && !_v.Map().InMap();
    const bool fields = !_inCentre && !_v.Map().InMap();
    // Without its stage a bubble has nowhere to stand.
    if (!_centre) {
        for (const QPointer<QWidget> &b : _bubbles)
            SetVisibility(b, false);
        SetVisibility(_gateBubble, false);
    }
    if (!_stage)
        for (const QPointer<QWidget> &b : _fieldBubbles)
            SetVisibility(b, false);
    if (_centre) {
        // The bubbles were made from an earlier slot count, so the shorter of the two bounds the
        // loop.
        const int n = std::min(int(_bubbles.size()), _centre->SlotCount());
        for (int i = 0; i < n; ++i)
            place(_bubbles[size_t(i)], *_centre, _centre->SlotCrown(i), centre);
        // The gate's bubble stands 1.2 world units above that slot's crown, which keeps it clear
        // of the slot's own bubble.
        if (_gateBubble)
            place(_gateBubble, *_centre, _centre->SlotCrown(21) + Vec3 { 0, 1.2, 0 }, centre);
    }
    if (_stage) {
        const int n = std::min(int(_fieldBubbles.size()), _stage->SlotCount());
        for (int i = 0; i < n; ++i)
            place(_fieldBubbles[size_t(i)], *_stage, _stage->SlotCrown(i), fields);
    }
}

// ---- the placement pass ----

ViewRect StageController::ClearOfOrbs(
    double W, double H, const ViewRect &free, const PaintedStage &stage) const
{
    // Each early return in this method gives back the free rectangle unchanged, so the stage is
    // still framed when something cannot be measured.
    QWidget *root = _host->Root();
    QWidget *view = _v.View();
    if (!root || !view || W <= 0 || H <= 0)
        return free;
    // The band the stage is framed in, in window pixels, narrowed by what stands at its sides.
    const double gap = Scale::Exact(8);
    // ViewRect counts y from the bottom in fractions, the band counts from the top in pixels. With
    // y 0.05, height 0.85 and H 800, the band runs from 80 to 760.
    double left = 0, right = W;
    const double top = (1 - free.y - free.height) * H;
    // The free rectangle reaches halfway into the navigation; the sites stop above it.
    double bottom = (1 - free.y) * H;
    // With the navigation's top at 720 and a gap of 8, the band ends at 712 instead of 760.
    if (QWidget *nav = _v.Kept(QStringLiteral("nav")); nav && nav->isVisibleTo(root))
        bottom = std::min(bottom, nav->mapTo(root, QPoint()).y() - gap);
    // The orbs stand in the side column: a walk over it, not over the whole view, on every pass.
    QWidget *column = _v.Kept(QStringLiteral("hud-side"));
    QList<QWidget *> sides = Element::QAllClass(column ? column : view, QStringLiteral("orb"));
    if (_stageTools)
        sides.append(_stageTools);
    for (QWidget *w : sides) {
        if (!w->isVisibleTo(root))
            continue;
        const QRect r(w->mapTo(root, QPoint()), w->size());
        // Something wholly above or below the band takes no width from it.
        if (r.bottom() < top || r.top() > bottom)
            continue;
        // The widget's middle decides which side it narrows. QRect::right() is the last pixel
        // inside, hence the 1: an orb at x 10 with a width of 50 ends at 59, and with a gap of 8
        // the band starts at 68.
        if (r.center().x() < W / 2)
            left = std::max(left, r.right() + 1 + gap);
        else
            right = std::min(right, r.left() - gap);
    }
    // When the sides leave less than a fifth of the width, fitting the sites in would shrink the
    // stage too far, so the free rectangle is kept.
    if (right - left < W * 0.2)
        return free;
    // Where the shown sites or fields stand at the resting zoom, framed in the whole band,
    // against the point the band's middle looks at.
    OrthoCamera home = stage.View();
    const Vec3 origin = stage.Object().WorldPosition();
    // Frames a copy of the camera, so the real one is not touched. Using the resting zoom and not
    // the present one keeps the result the same while the player zooms.
    StageMath::FramePainted(home, W / H, free,
        { stage.paintedPitch, stage.paintedView, origin, stage.paintedMiddle, Vec3 {}, HomeNear() });
    auto at = [&home, W, H](const Vec3 &p) {
        const Vec3 v = home.Project(p);
        return QPointF(W * v.x, H * (1 - v.y));
    };
    // Sites are gathered relative to this point, so the rectangle can be scaled about it and then
    // moved as a whole.
    const QPointF middle = at(origin + stage.paintedMiddle);
    QRectF sites;
    if (&stage != _centre) {
        // Each field's shown picture, a quad lying on the ground.
        for (int i = 0; i < stage.SlotCount(); ++i) {
            const SceneNode *slot = stage.Slot(i);
            // A slot without a node adds nothing to the bounds.
            for (const Renderer *r : slot ? slot->Renderers(false) : std::vector<Renderer *> {}) {
                const SceneNode *node = r->Node();
                if (!node || node->name != QLatin1String("Picture"))
                    continue;
                // The picture lies flat, so its own height runs along the world's z axis. Opposite
                // corners are projected, and the rectangle is normalised because y turns over on
                // the way to the screen.
                const Vec3 c = node->WorldPosition(), half = node->LossyScale() * 0.5;
                const QPointF a = at(c - Vec3 { half.x, 0, half.y }) - middle;
                const QPointF b = at(c + Vec3 { half.x, 0, half.y }) - middle;
                sites |= QRectF(a, b).normalized();
            }
        }
    } else {
        // Each shown site's hit area and its level mark, in art pixels of the centre.
        const double px = std::abs(at(_centre->SlotTop(0) + Vec3 { _centre->ClassicPixel(), 0, 0 }).x()
            - at(_centre->SlotTop(0)).x());
        // Badges carry the display flag and the stage the geometry, so an index has to exist in
        // both.
        const int n = std::min(int(_slotBadges.size()), _centre->SlotCount());
        for (int i = 0; i < n; ++i) {
            // Only the sites the read displays (the flag the redraw sets).
            if (!_slotBadges[size_t(i)] || !_slotBadges[size_t(i)]->property("kv-stage-display").toBool())
                continue;
            const Vec2 hit = _centre->ClassicHitSize(i);
            const Vec2 from = _centre->ClassicHitFromLevel(i);
            const QPointF c = at(_centre->ClassicHitPoint(i)) - middle;
            // px is the size of one art pixel on screen, measured above by projecting two points
            // that far apart, so hit areas given in art pixels become window pixels here.
            sites |= QRectF(c.x() - px * hit.x / 2, c.y() - px * hit.y / 2, px * hit.x, px * hit.y);
            // The level mark is a square of 17 art pixels whose middle lies from.x left of and
            // from.y above the hit point. With px 2 and from (10, 20) it is 34 pixels wide,
            // centred 20 to the left and 40 up.
            sites |= QRectF(c.x() - px * from.x - 8.5 * px, c.y() - px * from.y - 8.5 * px, 17 * px, 17 * px);
        }
    }
    // With no site shown, or a projection that is not finite, there is nothing to fit, and the
    // divisions below would give no usable scale.
    if (sites.isEmpty() || !std::isfinite(sites.width()) || !std::isfinite(sites.height()))
        return free;
    // Smaller by as much as the sites overflow the band, then moved so they stand in it.
    const double s = std::min({ 1.0, (right - left) / sites.width(), (bottom - top) / sites.height() });
    // cx and cy are where the stage's middle must land for the scaled sites to be centred in the
    // band. For a band from 68 to 1000 and sites from -400 to 500 at scale 1, cx is 534 - 50 =
    // 484, and the sites run from 84 to 984.
    const double cx = (left + right) / 2 - (sites.left() + sites.right()) * s / 2;
    const double cy = (top + bottom) / 2 - (sites.top() + sites.bottom()) * s / 2;
    ViewRect out;
    out.width = free.width * s;
    out.height = free.height * s;
    out.x = cx / W - out.width / 2;
    // Back to fractions counted from the bottom. The rectangle is centred on the wanted point and
    // may reach past the window's edges: with W 1000, cx 484 and a width of 1, x is -0.016.
    out.y = 1 - cy / H - out.height / 2;
    return out;
}

// One pass from layout to screen: measure the bars, frame the camera in what they leave, then pin
// badges, bubbles and the centre button through that camera. Whatever is pinned reads the camera,
// so the framing has to come first.
void StageController::PlaceStage()
{
    if (!_host->Root())
        return;
    const double W = _host->Root()->width();
    const double H = _host->Root()->height();
    // Runs before the framing, because ClearOfOrbs makes room for the tools only while they are
    // visible.
    ShowStageTools();
    // Over the map the stage is not framed; its bubbles are hidden and the map places its own
    // elements.
    if (_v.Map().InMap()) {
        for (const auto *list : { &_bubbles, &_fieldBubbles })
            for (const QPointer<QWidget> &b : *list)
                SetVisibility(b, false);
        SetVisibility(_gateBubble, false);
        _v.Map().PlaceMap(int(W), int(H));
        return;
    }
    PaintedStage *stage = StageShown();
    QWidget *top = _v.Kept(QStringLiteral("village-top"));
    QWidget *nav = _v.Kept(QStringLiteral("nav"));
    // Bars of height 0 have not been laid out yet. Framing against them would use a wrong
    // rectangle, so the pass waits for a later call.
    if (W <= 0 || H <= 0 || !stage || !top || !nav || top->height() <= 0 || nav->height() <= 0)
        return;
    const QRect topRect = InRoot(top, _host->Root());
    const QRect navRect = InRoot(nav, _host->Root());
    if (QWidget *notices
        = _v.Screens().Made<BroadcastLayer>() ? _v.Screens().Made<BroadcastLayer>()->Notices() : nullptr)
        if (Placement *p = Placement::Of(notices)) {
            // Puts the notices 6 pixels under the top bar, in their parent's coordinates. The
            // placement is set only when the value differs, so a pass that changes nothing does
            // not cause a new layout.
            Edges e = p->Current();
            const QWidget *parent = notices->parentWidget();
            const double below = topRect.y() + topRect.height() + 6
                - (parent ? parent->mapTo(_host->Root(), QPoint()).y() : 0);
            if (!e.top || !e.top->window || e.top->value != below) {
                e.top = Length::Win(below);
                Placement::Set(notices, e);
            }
        }
    // Half of the navigation's reach is given to the stage: with its top at 720 of 800, bottom is
    // 80 * 0.5 / 800 = 0.05. A top bar ending at 80 then leaves a height of 1 - 0.1 - 0.05 = 0.85.
    const double bottom = std::clamp((H - navRect.y()) * 0.5 / H, 0.0, 1.0);
    const double height = std::clamp(1 - (topRect.y() + topRect.height()) / H, 0.0, 1.0) - bottom;
    ViewRect free { 0, bottom, 1, height };
    free = ClearOfOrbs(W, H, free, *stage);
    stage->Frame(W / H, free);

    QWidget *layer = _v.Kept(QStringLiteral("stage-layer"));
    const QPoint offset = layer ? layer->mapTo(_host->Root(), QPoint(0, 0)) : QPoint();
    // The badges move only with the layout or the camera: placed once for each, one rounding.
    const OrthoCamera &camera = stage->View();
    // Holds what the badge positions are computed from, read after the framing. A new input to
    // those positions has to be added here, or the badges would stay put when it changes.
    std::vector<double> placedFor { W, H, double(offset.x()), double(offset.y()), _inCentre ? 1.0 : 0.0,
        stage->Near(), camera.size, camera.aspect, camera.position.x, camera.position.y, camera.position.z,
        camera.rotation.w, camera.rotation.x, camera.rotation.y, camera.rotation.z };
    if (placedFor != _placedFor) {
        const auto &badges = _inCentre ? _slotBadges : _badges;
        const int n = std::min(int(badges.size()), stage->SlotCount());
        for (int i = 0; i < n; ++i) {
            const Vec3 point = _inCentre && _centre ? _centre->ClassicHitPoint(i) : stage->SlotTop(i);
            const Vec3 v = stage->View().Project(point);
            // Only the wanted point is stored here; the sizing after the loop needs it to pin each
            // badge by its own size, so the two must stay in this order.
            Anchor(badges[size_t(i)], W * v.x - offset.x(), H * (1 - v.y) - offset.y());
        }
        SizeClassicBadges(W, H);
        _placedFor = std::move(placedFor);
    }
    // Bubbles are placed on every pass, outside the check above, because their countdowns change
    // their size while the camera stands still.
    PlaceBubbles(W, H);
    ShowPlates(stage->Near() >= 1.3);
    if (layer) {
        // The limit follows the resting zoom: 1.25 normally and 1.55 * 1.25 = 1.94 on a tall root.
        // The class is changed only when the answer does, which spares the layer a needless
        // restyle.
        const bool far = stage->Near() < HomeNear() * 1.25;
        if (Classes::Has(layer, QStringLiteral("far")) != far)
            Classes::Enable(layer, QStringLiteral("far"), far);
    }
    if (!_inCentre && _stage)
        if (QWidget *button = _v.Find(QStringLiteral("village-centre"))) {
            const Vec3 v = _stage->View().Project(_stage->CentreTop());
            const QPoint at
                = button->parentWidget() ? button->parentWidget()->mapTo(_host->Root(), QPoint()) : QPoint();
            // This button is pinned in its own parent, not in the stage layer, so it is that
            // parent's offset that is taken away.
            Pin(button, W * v.x - at.x(), H * (1 - v.y) - at.y(), button->sizeHint(), 0.5, 0.5);
        }
    // A switch of stage, a press or a tool may have given the camera somewhere to go.
    WakeTown();
}
