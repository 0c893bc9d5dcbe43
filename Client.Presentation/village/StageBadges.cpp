// The badges over the village stages: made once per view, redrawn after every read, and placed
// and sized from the stage camera once per change of layout or camera.
#include "village/StageController.h"

#include "kit/UiKit.h"
#include "scene/Texture.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Overhang.h"
#include "ui/PassThrough.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

// DisplayProp and VisibilityProp are two independent switches kept as dynamic properties on the
// widget itself. Drawing sets the first, according to whether a slot has data, and the choice of
// stage sets the second. Neither overwrites the other, so changing stages cannot reveal a badge
// that has nothing to show.
const char *const DisplayProp = "kv-stage-display";
const char *const VisibilityProp = "kv-stage-visibility";
// The anchor is kept unrounded, so sizing a badge again and again from the stored point does not
// let it drift by rounding.
const char *const LeftProp = "kv-stage-left";
const char *const TopProp = "kv-stage-top";
const char *const PlateFlag = "plate";
const char *const SlotProp = "slot";

// Screen pixels of one picture pixel of a stage, measured at its slot 0.
double PixelOf(const PaintedStage &stage, double picture, double width)
{
    // Projects the slot's top and a second point shifted sideways by one picture pixel, then takes
    // the distance between them as a share of the view width. With x at 0.500 and 0.502 and a
    // width of 1000, one picture pixel is 2 screen pixels.
    const Vec3 p = stage.SlotTop(0);
    const double a = stage.View().Project(p).x;
    const double b = stage.View().Project(p + Vec3 { picture, 0, 0 }).x;
    const double px = std::abs(b - a) * width;
    // A projection that gives infinity or NaN becomes 0 here, so no such value reaches the
    // rounding of sizes and positions.
    return std::isfinite(px) ? px : 0;
}

// Sets the font size of a label in window pixels, re-styling only when it changes.
void FontPixels(QLabel *label, double px)
{
    const int size = std::max(1, int(std::lround(px)));
    // A label without the property reads as 0, and size is at least 1, so the first call sets the
    // style.
    if (label->property("kv-font-px").toInt() == size)
        return;
    label->setProperty("kv-font-px", size);
    label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(size));
}

void Resize(QWidget *w, QSizeF size)
{
    // Rounds to whole pixels and stops at zero, since a negative size would be no valid widget
    // size. The comparison below avoids needless resize events.
    const QSize s(std::max(0, int(std::lround(size.width()))), std::max(0, int(std::lround(size.height()))));
    if (w->size() != s)
        w->resize(s);
}

void MoveTo(QWidget *w, QPointF at)
{
    const QPoint p(int(std::lround(at.x())), int(std::lround(at.y())));
    if (w->pos() != p)
        w->move(p);
}

} // namespace

// ---- shared by the stage elements ----

namespace {

// A property that was never set counts as on, so a widget given only one of the two switches
// follows that one alone.
bool Flag(const QWidget *w, const char *name)
{
    const QVariant v = w->property(name);
    return !v.isValid() || v.toBool();
}

void ShowIfSeen(QWidget *w)
{
    // Both switches must be on. The test uses isHidden rather than isVisible because isVisible is
    // also false while a parent is hidden, which would trigger a needless setVisible on each call.
    const bool seen = Flag(w, DisplayProp) && Flag(w, VisibilityProp);
    if (w->isHidden() == seen)
        w->setVisible(seen);
}

} // namespace

void StageController::SetDisplay(QWidget *w, bool on)
{
    if (!w)
        return;
    w->setProperty(DisplayProp, on);
    ShowIfSeen(w);
}

void StageController::SetVisibility(QWidget *w, bool on)
{
    if (!w)
        return;
    w->setProperty(VisibilityProp, on);
    ShowIfSeen(w);
}

// Stores the point without moving the widget. A coordinate that is not finite leaves the previous
// anchor in force.
void StageController::Anchor(QWidget *w, double left, double top)
{
    if (!w || !std::isfinite(left) || !std::isfinite(top))
        return;
    w->setProperty(LeftProp, left);
    w->setProperty(TopProp, top);
}

// Remembers the anchor and sets the geometry around it. ax and ay are the shares of the size lying
// left of and above the anchor: with left 100, width 56 and ax 0.5, the widget starts at x 72.
void StageController::Pin(QWidget *w, double left, double top, QSizeF size, double ax, double ay)
{
    if (!w || !std::isfinite(left) || !std::isfinite(top))
        return;
    Anchor(w, left, top);
    const QRect rect(int(std::lround(left - ax * size.width())), int(std::lround(top - ay * size.height())),
        std::max(0, int(std::lround(size.width()))), std::max(0, int(std::lround(size.height()))));
    if (w->geometry() != rect)
        w->setGeometry(rect);
}

QPointF StageController::Pinned(const QWidget *w)
{
    // A widget that was never anchored reads as (0, 0), because a missing property converts to 0.
    return w ? QPointF(w->property(LeftProp).toDouble(), w->property(TopProp).toDouble()) : QPointF();
}

// ---- making and redrawing ----

void StageController::MakeBadges()
{
    QWidget *layer = _v.Find(QStringLiteral("stage-layer"));
    // The view's own fillers let taps through to the stage beneath them, and the orbs in them
    // take theirs.
    if (QWidget *middle = _v.Find(QStringLiteral("village-middle")))
        PassThrough::Set(middle);
    QPointer<StageController> self(this);
    auto make = [&](const QString &name, const QString &cls) {
        auto *badge = new Button;
        badge->setObjectName(name);
        Classes::Set(badge, cls);
        badge->setFocusPolicy(Qt::NoFocus);
        auto *ready = new Image(badge);
        ready->setObjectName(QStringLiteral("badge-ready"));
        Classes::Set(ready, QStringLiteral("badge-ready"));
        Element::IgnorePointer(ready);
        if (layer)
            badge->setParent(layer);
        // Must follow setParent: KindMarks looks at the badge's parent to decide where the mark
        // and the plate hang.
        KindMarks(badge);
        // Starts hidden, and is shown only once a read supplies a state for its slot.
        SetDisplay(badge, false);
        return badge;
    };
    // Clearing the list deletes no widget, it only forgets them.
    _badges.clear();
    const int fields = _stage ? _stage->SlotCount() : 0;
    for (int i = 0; i < fields; ++i) {
        // Object names count from 1 while indices count from 0, so tapping field-1 calls
        // ShowField(0).
        auto *badge = make(QStringLiteral("field-") + QString::number(i + 1), QStringLiteral("field-badge"));
        connect(badge, &QAbstractButton::clicked, this, [self, i] {
            if (self)
                self->_v.Sheets().ShowField(i);
        });
        _badges.emplace_back(badge);
    }
    _slotBadges.clear();
    const int sites = _centre ? _centre->SlotCount() : 0;
    for (int j = 0; j < sites; ++j) {
        const qint32 slot = CentreStage::FirstSlot + j;
        auto *badge = make(QStringLiteral("slot-") + QString::number(slot), QStringLiteral("slot-badge"));
        // DrawCentre matches states by this slot number, not by the badge's position in the list.
        badge->setProperty(SlotProp, slot);
        connect(badge, &QAbstractButton::clicked, this, [self, slot] {
            if (self)
                self->_v.Sheets().ShowSlot(slot);
        });
        _slotBadges.emplace_back(badge);
    }
}

// Builds the round kind mark and the name plate once, both empty and hidden. ShowKind fills them
// on each redraw, and ShowPlates later decides whether a plate is seen.
void StageController::KindMarks(QAbstractButton *badge)
{
    if (!badge)
        return;
    // The mark and the plate stand over the badge's edges: they hang in the stage layer.
    QWidget *host = badge->parentWidget() ? badge->parentWidget() : _v.Find(QStringLiteral("stage-layer"));
    // Overhang needs a host that really contains the badge. If the badge is not below the host,
    // for instance because it has no parent yet, the widget becomes a plain child of the badge
    // instead.
    auto hang = [badge, host](QWidget *w, const Edges &e) {
        if (host && host->isAncestorOf(badge))
            Overhang::Set(w, badge, host, e);
        else
            w->setParent(badge);
    };
    auto *kind = new Box;
    kind->setObjectName(QStringLiteral("badge-kind"));
    Element::IgnorePointer(kind);
    kind->setAttribute(Qt::WA_StyledBackground);
    Style::Of(kind).Size(30, 30).Background(QColor::fromRgbF(0.36, 0.22, 0.08, 0.96));
    UiKit::Round(kind, 15, QColor::fromRgbF(0.95, 0.78, 0.4, 1));
    auto *icon = new Image;
    icon->setObjectName(QStringLiteral("badge-kind-icon"));
    Element::IgnorePointer(icon);
    Style::Of(icon).Size(18, 18);
    Element::Add(kind, icon);
    kind->hide();
    Edges k;
    // The 30 pixel disc starts 18 pixels left of the badge and 10 above it, so 12 pixels of its
    // width and 20 of its height overlap the badge's corner.
    k.left = Length::Px(-18);
    k.top = Length::Px(-10);
    k.width = k.height = Length::Px(30);
    hang(kind, k);

    auto *plate = new Label;
    plate->setObjectName(QStringLiteral("badge-plate"));
    plate->setTextFormat(Qt::PlainText);
    Element::IgnorePointer(plate);
    plate->setProperty(PlateFlag, false);
    Style::Of(plate)
        .FontSize(13)
        .Bold()
        .Colour(QColor::fromRgbF(1, 0.95, 0.82, 1))
        .Background(QColor::fromRgbF(0.12, 0.08, 0.04, 0.88))
        .Padding(1, 7, 1, 7);
    UiKit::Round(plate, 6, QColor::fromRgbF(0.78, 0.6, 0.27, 0.9));
    plate->setWordWrap(false);
    plate->hide();
    Edges e;
    e.top = Length::Px(58);
    e.centerX = true;
    hang(plate, e);
    // Plates of field and slot badges go into the same list, so ShowPlates can switch them all in
    // one pass.
    _plates.emplace_back(plate);
}

// ItemId 0 means nothing stands there: the mark is hidden and the plate gets no text. A kind
// without an entry in KindIcons also loses its mark but keeps its name.
void StageController::ShowKind(QAbstractButton *badge, const FieldState &state)
{
    if (!badge)
        return;
    QWidget *kind = Element::Q(badge, QStringLiteral("badge-kind"));
    auto *plate = Element::Q<Label>(badge, QStringLiteral("badge-plate"));
    if (!kind || !plate)
        return;
    const QString icon = state.ItemId != 0 ? VillageTables::KindIcons.value(state.ItemId) : QString();
    Overhang::Show(kind, !icon.isEmpty());
    if (auto *image = Element::Q<Image>(kind, QStringLiteral("badge-kind-icon")); image && !icon.isEmpty())
        image->SetSource(QStringLiteral("Kavrolin/Icons/") + icon);
    plate->setText(state.ItemId != 0 ? state.Name : QString());
    // Only records that the plate has something to say. It becomes visible when ShowPlates runs
    // with near set.
    plate->setProperty(PlateFlag, state.ItemId != 0);
}

void StageController::ShowPlates(bool near)
{
    for (const QPointer<QLabel> &plate : _plates)
        if (plate) {
            // A plate needs both closeness and content. Comparing with Overhang::Wanted means
            // repeated calls with the same answer change nothing.
            const bool on = near && plate->property(PlateFlag).toBool();
            if (Overhang::Wanted(plate) != on)
                Overhang::Show(plate, on);
        }
}

// Fields are matched by position: entry i of the response belongs to badge i and to stage slot i.
void StageController::DrawFields(const VillageOverviewResponse &village)
{
    if (_stage)
        _stage->Lay(village.FieldMapsId);
    for (size_t i = 0; i < _badges.size(); ++i) {
        QAbstractButton *badge = _badges[i];
        const int index = int(i);
        // When the response has fewer fields than there are badges, the surplus ones are hidden
        // and their stage slots set back to level 0 and kind 0, so nothing from an earlier read
        // remains.
        if (index >= village.Fields.size()) {
            SetDisplay(badge, false);
            if (_stage) {
                _stage->Show(index, 0);
                _stage->Kind(index, 0);
            }
            continue;
        }
        const FieldState &state = village.Fields[index];
        if (_stage) {
            _stage->Show(index, state.Level);
            _stage->Kind(index, state.ItemId);
        }
        // Checked only after the stage was updated, so the picture stays right even if the button
        // is gone.
        if (!badge)
            continue;
        ShowKind(badge, state);
        QStringList classes = Classes::List(badge);
        // Removes the class before adding it, so repeated redraws leave neither duplicates nor
        // stale states.
        auto set = [&classes](const QString &cls, bool on) {
            classes.removeAll(cls);
            if (on)
                classes.append(cls);
        };
        // At most one of the four classes is set: ItemId 3 gives kind-3 alone, and ItemId 0 or
        // anything above 4 gives none.
        for (int k = 1; k <= 4; ++k)
            set(QStringLiteral("kind-") + QString::number(k), state.ItemId == k);
        set(QStringLiteral("upgrading"), state.Queued > 0);
        set(QStringLiteral("ready"), state.Upgradable && state.Queued == 0);
        set(QStringLiteral("classic"), true);
        // The comparison is by order as well. The set calls re-append the active classes in a
        // fixed sequence, so an unchanged state can skip Classes::Set.
        if (classes != Classes::List(badge))
            Classes::Set(badge, classes.join(QLatin1Char(' ')));
        SetDisplay(badge, true);
        // Has to come after ShowKind, because it hides the kind mark and clears the plate flag
        // that ShowKind has just set.
        ClassicBadge(badge, state.Level);
    }
}

void StageController::DrawCentre(const VillageOverviewResponse &village)
{
    if (_centre)
        _centre->Tribe(village.TribeId);
    for (const QPointer<QAbstractButton> &badge : _slotBadges) {
        if (!badge)
            continue;
        const qint32 slot = badge->property(SlotProp).toInt();
        const FieldState *state = nullptr;
        // The first entry with the slot number wins if the response holds several.
        for (const FieldState &f : village.Centre)
            if (f.Slot == slot) {
                state = &f;
                break;
            }
        if (!state) {
            SetDisplay(badge, false);
            continue;
        }
        if (_centre)
            _centre->Show(slot, state->ItemId, state->Level, state->Queued);
        // Qt tooltips can interpret rich text, so markup characters in the name are escaped.
        if (const QString tip = state->Name.toHtmlEscaped(); badge->toolTip() != tip)
            badge->setToolTip(tip);
        ShowKind(badge, *state);
        QStringList classes = Classes::List(badge);
        auto set = [&classes](const QString &cls, bool on) {
            classes.removeAll(cls);
            if (on)
                classes.append(cls);
        };
        set(QStringLiteral("site"), state->ItemId == 0 && state->Queued == 0);
        set(QStringLiteral("upgrading"), state->Queued > 0);
        set(QStringLiteral("ready"), state->ItemId != 0 && state->Upgradable && state->Queued == 0);
        set(QStringLiteral("classic"), true);
        if (classes != Classes::List(badge))
            Classes::Set(badge, classes.join(QLatin1Char(' ')));
        SetDisplay(badge, true);
        // Runs after ShowKind for the same reason as with the fields, but it turns the plate flag
        // on again for an occupied slot.
        ClassicSlotBadge(badge, *state, village.IsSpecial);
    }
}

namespace {

// Steps shared by both looks: the class, no caption, the kind mark and the plate put away.
void ClassicLook(QAbstractButton *badge)
{
    if (!Classes::Has(badge, QStringLiteral("classic")))
        Classes::Add(badge, QStringLiteral("classic"));
    if (!badge->text().isEmpty())
        badge->setText(QString());
    if (QWidget *kind = Element::Q(badge, QStringLiteral("badge-kind")))
        Overhang::Show(kind, false);
    if (QWidget *plate = Element::Q(badge, QStringLiteral("badge-plate"))) {
        // Hiding alone would not last: ShowPlates would bring the plate back while its flag is on.
        plate->setProperty(PlateFlag, false);
        Overhang::Show(plate, false);
    }
}

// Returns the badge's existing mark or makes it on first use. withNumber counts only at that first
// use, and the new mark stays hidden until the caller has a picture for it.
Image *LevelMarkOf(QAbstractButton *badge, bool withNumber)
{
    auto *mark = Element::Q<Image>(badge, QStringLiteral("classic-level"));
    if (mark)
        return mark;
    mark = new Image(badge);
    mark->setObjectName(QStringLiteral("classic-level"));
    Classes::Set(mark, QStringLiteral("classic-level"));
    Element::IgnorePointer(mark);
    if (withNumber) {
        auto *number = new Label(mark);
        number->setObjectName(QStringLiteral("classic-level-number"));
        Classes::Set(number, QStringLiteral("classic-level-number"));
        number->setTextFormat(Qt::PlainText);
        number->setAlignment(Qt::AlignCenter);
        Element::IgnorePointer(number);
    }
    mark->hide();
    return mark;
}

} // namespace

void StageController::ClassicBadge(QAbstractButton *badge, qint32 level)
{
    if (!badge)
        return;
    _placedFor.clear(); // a new level mark is sized by the next placement
    ClassicLook(badge);
    Image *mark = LevelMarkOf(badge, false);
    // Without a stage, or without a picture for this level, the source becomes empty and the mark
    // is hidden.
    const auto picture = _stage ? _stage->ClassicBadge(level) : nullptr;
    const QString source = picture ? picture->Path() : QString();
    if (mark->Source() != source)
        mark->SetSource(source);
    mark->setVisible(picture != nullptr);
}

void StageController::ClassicSlotBadge(QAbstractButton *badge, const FieldState &state, bool special)
{
    if (!badge)
        return;
    // Forces the next placement to run, as a mark made just below has no size yet.
    _placedFor.clear();
    ClassicLook(badge);
    // A building keeps its name plate: the centre's pictures alone do not tell the kinds apart.
    if (QWidget *plate = Element::Q(badge, QStringLiteral("badge-plate")))
        plate->setProperty(PlateFlag, state.ItemId != 0);
    Image *mark = LevelMarkOf(badge, true);
    const auto picture = _centre ? _centre->LevelMark() : nullptr;
    const QString source = picture ? picture->Path() : QString();
    if (mark->Source() != source)
        mark->SetSource(source);
    static const QList<qint32> hiddenWhenSpecial = { 25, 26, 29, 30, 33 };
    // Three separate reasons hide the mark: a listed slot in a special village, nothing built and
    // nothing queued, or no picture. Level 0 with one order queued still shows its mark, reading
    // 0.
    const bool hidden = (special && hiddenWhenSpecial.contains(state.Slot))
        || (state.Level <= 0 && state.Queued <= 0) || !picture;
    mark->setVisible(!hidden);
    if (auto *number = Element::Q<Label>(mark, QStringLiteral("classic-level-number")))
        number->setText(QString::number(state.Level));
}

// ---- sizing ----

void StageController::SizeClassicBadges(double width, double)
{
    // The two stages have different pixel sizes and hit areas, so only the badges of the stage on
    // view are sized here.
    if (_inCentre) {
        SizeClassicSlotBadges(width);
        return;
    }
    if (!_stage || _stage->SlotCount() < 1)
        return;
    const double px = PixelOf(*_stage, _stage->ClassicPixel(), width);
    const double side = 56 * px;
    const double minWidth = Scale::Exact(VillageTables::LevelMarkMinWidth);
    // Width and height each have a lower limit in the same 17 to 12 ratio. If minWidth is 17 and
    // px is 0.5, the mark would be 8.5 by 6 but is kept at 17 by 12.
    const QSizeF mark(std::max(17 * px, minWidth), std::max(12 * px, minWidth * 12 / 17));
    for (const QPointer<QAbstractButton> &badge : _badges) {
        if (!badge)
            continue;
        // Re-pins the badge around its stored anchor, so only the size changes. The anchor has to
        // be set before this runs.
        Pin(badge, Pinned(badge).x(), Pinned(badge).y(), QSizeF(side, side), 0.5, 0.5);
        // badge->rect() is in the badge's own coordinates, so it fits only a direct child.
        if (QWidget *ready = Element::Q(badge, QStringLiteral("badge-ready"));
            ready && ready->parentWidget() == badge)
            ready->setGeometry(badge->rect());
        if (QWidget *level = Element::Q(badge, QStringLiteral("classic-level"))) {
            // With px 1 and no minimum in force, the badge is 56 wide and the 17 by 12 mark lands
            // at (20, 38) after rounding.
            Resize(level, mark);
            // The level sits low on the field, over its lower edge when the field is small.
            MoveTo(level, QPointF((side - mark.width()) / 2, side * 0.78 - mark.height() / 2));
        }
    }
}

void StageController::SizeClassicSlotBadges(double width)
{
    if (!_centre || _centre->SlotCount() < 1)
        return;
    const double px = PixelOf(*_centre, _centre->ClassicPixel(), width);
    // The number follows the zoom but never falls below 8 scaled pixels, so it stays readable from
    // afar.
    const double number = std::max(10 * px, Scale::Exact(8));
    // Limits the loop to indices valid in both the badge list and the stage, should their counts
    // differ.
    const int count = std::min(int(_slotBadges.size()), _centre->SlotCount());
    for (int index = 0; index < count; ++index) {
        QAbstractButton *badge = _slotBadges[size_t(index)];
        if (!badge)
            continue;
        // hit is the size of the tap area and from the offset of its centre from the level mark,
        // both in picture pixels.
        const Vec2 hit = _centre->ClassicHitSize(index);
        const Vec2 from = _centre->ClassicHitFromLevel(index);
        const QSizeF size(px * hit.x, px * hit.y);
        Pin(badge, Pinned(badge).x(), Pinned(badge).y(), size, 0.5, 0.5);
        if (QWidget *ready = Element::Q(badge, QStringLiteral("badge-ready"));
            ready && ready->parentWidget() == badge)
            ready->setGeometry(badge->rect());
        if (QWidget *level = Element::Q(badge, QStringLiteral("classic-level"))) {
            // The mark is resized first because the number label below takes over its rectangle.
            Resize(level, QSizeF(17 * px, 17 * px));
            // Finds the mark's corner from the badge's centre: back by the offset, then by half of
            // the mark's 17 pixels. With px 1, hit.x 80 and from.x 10 the corner is at 21.5 and
            // the mark's centre at 30, 10 left of the badge's centre.
            MoveTo(level,
                QPointF(px * hit.x / 2 - px * from.x - 8.5 * px, px * hit.y / 2 - px * from.y - 8.5 * px));
            if (auto *label = Element::Q<QLabel>(level, QStringLiteral("classic-level-number"))) {
                label->setGeometry(level->rect());
                FontPixels(label, number);
            }
        }
    }
}
