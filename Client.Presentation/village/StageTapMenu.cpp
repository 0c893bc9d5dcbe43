// The tap menu over a field or building badge: its ring of buttons and their orders.
#include "kit/FailureText.h"
#include "village/StageController.h"

#include "ApiClient.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <cmath>

namespace {

// Below these window sizes the ring grows as a whole: a button a finger can hit, a caption
// that can be read.
constexpr double LeastSide = 44;
// The larger of the two shortfalls sets the growth, so a ring that is big enough to hit may still
// grow for its captions.
constexpr double LeastCaption = 11;
// Space kept between two neighbours of the ring (button and caption), in reference pixels.
constexpr double RingGap = 6;
// These two properties hold where the menu's origin lies in its box, as a fraction of the box's
// width and height. PlaceInside reads them back, so they have to be set before the menu is first
// placed.
constexpr const char *AnchorX = "kvMenuAnchorX";
constexpr const char *AnchorY = "kvMenuAnchorY";

// A press on the menu stops there.
class StopPress : public QObject {
public:
    using QObject::QObject;

protected:
    // Accepting the event and returning true ends it here: the menu does not handle it and it does
    // not travel up to the stage layer underneath. Other events, painting and resizing among them,
    // go on as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        default:
            return false;
        }
    }
};

// Stands the menu with its origin on the point, moved in from the screen's edge so that all of
// it can be seen and pressed.
void PlaceInside(QWidget *menu, QPointF at)
{
    // With no layer to stand in, or a point that is not finite, the menu keeps its last place;
    // rounding a NaN to an integer would give no usable position.
    const QWidget *layer = menu ? menu->parentWidget() : nullptr;
    if (!layer || !std::isfinite(at.x()) || !std::isfinite(at.y()))
        return;
    const QSize size = menu->size();
    // The origin's fraction turns the point into the box's left edge: at x 30, with a fraction of
    // 0.5 and a width of 240, that is 30 - 120 = -90, which the clamp below moves to 0. The inner
    // max keeps the clamp's upper bound from falling under its lower one when the menu is larger
    // than the layer; it then stands at 0.
    const int x = int(std::lround(at.x() - menu->property(AnchorX).toDouble() * size.width()));
    const int y = int(std::lround(at.y() - menu->property(AnchorY).toDouble() * size.height()));
    const QRect r(std::clamp(x, 0, std::max(0, layer->width() - size.width())),
        std::clamp(y, 0, std::max(0, layer->height() - size.height())), size.width(), size.height());
    // The follow timer comes through here on every frame, so an unchanged rectangle is not set
    // again.
    if (menu->geometry() != r)
        menu->setGeometry(r);
}

// Shows the button pressed: drawn at 0.9 of its size about its middle, its icon with it.
class PressScale : public QObject {
public:
    // The button is this object's parent, so the helper is destroyed with it and the plain pointer
    // lasts as long as the connections do.
    explicit PressScale(QAbstractButton *button)
        : QObject(button)
        , _button(button)
    {
        connect(button, &QAbstractButton::pressed, this, [this] { Set(0.9); });
        connect(button, &QAbstractButton::released, this, [this] { Set(1); });
    }

private:
    void Set(double scale)
    {
        // The resting rectangle is taken only on the way from full size to pressed. Taken while
        // the button is already shrunk, it would make the button smaller with each press.
        if (scale < 1 && _button->property("scale").toDouble() >= 1)
            _rest = _button->geometry();
        _button->setProperty("scale", scale);
        // A release with no press before it has no resting rectangle to return to.
        if (_rest.isEmpty())
            return;
        // The size comes from the resting rectangle and not from the present one, so rounding does
        // not add up over many presses. A button 60 wide is drawn 54 wide and moves in by 3 on
        // either side.
        const QSizeF size = QSizeF(_rest.size()) * scale;
        const QPointF centre = QRectF(_rest).center();
        _button->setGeometry(QRectF(centre - QPointF(size.width(), size.height()) / 2, size).toRect());
        // The icon has its own geometry and does not follow the button's size. It is laid out
        // again at half the button's width, the same 28 to 56 ratio it is made with.
        if (auto *icon = Element::Q(_button, QStringLiteral("ring-icon"))) {
            const int side = int(std::lround(_button->width() / 2.0));
            icon->setGeometry((_button->width() - side) / 2, (_button->height() - side) / 2, side, side);
        }
    }
    QAbstractButton *_button;
    QRect _rest;
};

} // namespace

// Builds one round button with no parent; the caller gives it one and may resize it, as TapMenu
// does. The icon is found later by its object name, both by PressScale and by TapMenu, so the name
// has to stay the same in all three places.
QAbstractButton *StageController::RingButton(const QString &name, const QString &icon, const QString &text,
    const QColor &colour, bool enabled, std::function<void()> act)
{
    auto *button = new Button;
    button->setObjectName(name);
    // A tooltip may be read as rich text, so the text is escaped to keep any markup characters in
    // it literal.
    button->setToolTip(text.toHtmlEscaped());
    Classes::Set(button, QStringLiteral("ring-button"));
    Style::Of(button)
        .Size(56, 56)
        .Background(colour)
        .Radius(28)
        .BorderWidth(2)
        .BorderColour(QColor::fromRgbF(1, 0.85, 0.45, 1))
        .Set(QStringLiteral("padding-left"), Style::Px(0))
        .Set(QStringLiteral("padding-right"), Style::Px(0));
    auto *image = new Image(button);
    image->setObjectName(QStringLiteral("ring-icon"));
    // The icon covers the middle of the button; without this a press there would land on the image
    // instead of the button.
    Element::IgnorePointer(image);
    image->SetSource(QStringLiteral("Kavrolin/Icons/") + icon);
    const int side = Scale::Px(28);
    const int whole = Scale::Px(56);
    image->setGeometry((whole - side) / 2, (whole - side) / 2, side, side);
    // PressScale compares this property with 1 to tell a resting button from a pressed one, so it
    // needs its starting value before the first press.
    button->setProperty("scale", 1.0);
    new PressScale(button);
    button->setEnabled(enabled);
    if (!enabled) {
        auto *dim = new QGraphicsOpacityEffect(button);
        dim->setOpacity(0.45);
        button->setGraphicsEffect(dim);
    }
    // The action may close the menu and with it this button. The button is therefore disabled
    // before the action runs, and nothing touches it afterwards.
    QPointer<QAbstractButton> self(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [self, act] {
        if (!self || !self->isEnabled())
            return;
        self->setEnabled(false); // acts at most once
        if (act)
            act();
    });
    return button;
}

// Builds the menu in three steps: the pieces are made and measured, set out around the origin (0,
// 0) that stands for the badge, then shifted into a box that just holds them. The state is copied
// into the button actions, because they run after this call has returned.
void StageController::TapMenu(QWidget *badge, const FieldState &state)
{
    // The old menu goes before the new focus: closing a stage menu drops the highlights of both
    // stages, which would also take one made for the new slot.
    _v.Map().CloseTapMenu();
    const qint32 slot = state.Slot;
    // Field slots count from 1 and centre slots from FirstSlot, while both stages index from 0.
    // Field slot 5 is therefore index 4, and FirstSlot itself is index 0 of the centre.
    if (slot < CentreStage::FirstSlot)
        Focus(_stage, slot - 1, slot);
    else
        Focus(_centre, slot - CentreStage::FirstSlot, slot);
    QWidget *layer = _v.Find(QStringLiteral("stage-layer"));
    if (!layer)
        return;

    auto *menu = new QWidget(layer);
    menu->setObjectName(QStringLiteral("tap-menu"));
    Classes::Set(menu, QStringLiteral("tap-menu"));
    // The filter belongs to the menu and is deleted with it.
    menu->installEventFilter(new StopPress(menu));
    // At a scale of 1 both ratios are below 1 and grow stays 1. At 0.5 a button would be 28 pixels
    // and needs 44 / 28 = 1.57, a caption would be 6 and needs 11 / 6 = 1.83; the larger wins,
    // giving buttons of about 51 pixels and captions of 11.
    const double grow
        = std::max({ 1.0, LeastSide / (56 * Scale::Current()), LeastCaption / (12 * Scale::Current()) });

    auto *title = new Label(state.Name + QStringLiteral("  ·  ") + QString::number(state.Level), menu);
    title->setObjectName(QStringLiteral("tap-title"));
    title->setTextFormat(Qt::PlainText);
    Element::IgnorePointer(title);
    Style::Of(title)
        .Colour(QColor::fromRgbF(1, 0.94, 0.8, 1))
        .FontSize(16 * grow)
        .Bold()
        .Background(QColor::fromRgbF(0.16, 0.1, 0.05, 0.92))
        .Padding(3 * grow, 12 * grow, 3 * grow, 12 * grow);
    UiKit::Round(title, 8 * grow, QColor::fromRgbF(0.85, 0.65, 0.3, 1));
    title->adjustSize();

    // Without a village read there is no build to find, and the ring simply has no finish button.
    const VillageOverviewResponse *overview = _village->Village();
    const BuildState *build = nullptr;
    if (overview)
        for (const BuildState &b : overview->Builds)
            if (b.Slot == slot) {
                build = &b;
                break;
            }
    // The actions and the timer outlive this call, so they hold guarded pointers: one to the
    // controller, one to the very menu they were made for. The village id is also taken now, so an
    // order goes to the village the menu was opened in even if another is chosen meanwhile.
    QPointer<StageController> self(this);
    QPointer<QWidget> asked(menu);
    const qint64 village = _village->VillageId();
    struct Ring {
        QString name, icon, text;
        QColor colour;
        bool enabled;
        std::function<void()> act;
    };
    // The order of this list decides the angle of each button. Upgrade is disabled, not left out,
    // when the slot cannot be upgraded or already has something queued, so the other buttons keep
    // their places.
    std::vector<Ring> ring {
        { QStringLiteral("tap-upgrade"), QStringLiteral("up"), QStringLiteral("ترقية"),
            QColor::fromRgbF(0.2, 0.58, 0.24, 1), state.Upgradable && state.Queued == 0,
            [self, asked, village, state] {
                if (self)
                    self->_host->Run([self, asked, village, state]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->TapUpgradeAsync(asked, village, state);
                    });
            } },
        { QStringLiteral("tap-enter"), QStringLiteral("enter"), QStringLiteral("دخول"),
            QColor::fromRgbF(0.55, 0.36, 0.14, 1), true,
            [self, asked, village, state] {
                if (self)
                    self->_host->Run([self, asked, village, state]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->TapEnterAsync(asked, village, state);
                    });
            } },
        { QStringLiteral("tap-info"), QStringLiteral("info"), QStringLiteral("معلومات"),
            QColor::fromRgbF(0.2, 0.36, 0.62, 1), true,
            [self, state] {
                if (!self)
                    return;
                // This needs no request, so the menu closes at once and the card opens from the
                // state copied when the menu was made.
                self->_v.Map().CloseTapMenu();
                self->_v.Sheets().OpenCard(state);
            } },
    };
    // Finishing is offered for a slot that is being built, in a village that is not special, when
    // the gold covers the cost; gold equal to the cost is enough. It goes last and so does not
    // move the other three.
    if (build && overview && !overview->IsSpecial && overview->Gold >= overview->FinishNowCost)
        ring.push_back({ QStringLiteral("tap-finish"), QStringLiteral("bolt"),
            UiKit::N(overview->FinishNowCost) + QStringLiteral(" ذهب"), QColor::fromRgbF(0.78, 0.58, 0.1, 1),
            true, [self, asked, village] {
                if (self)
                    self->_host->Run([self, asked, village]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->TapFinishAsync(asked, village);
                    });
            } });
    // The Part's sizes, scaled; on a small window the ring grows as a whole so its buttons can
    // be hit and its captions read.
    const double unit = Scale::Current() * grow; // window pixels of a reference pixel of the ring
    // Widget geometry is in window pixels while Style takes reference pixels. The side is rounded
    // once here and used for all geometry below, so buttons, captions and mask agree to the pixel.
    const int side = int(std::lround(56 * unit));
    struct Item {
        QAbstractButton *button;
        Label *caption;
        double x, y;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Ring &r = ring[i];
        QAbstractButton *button = RingButton(r.name, r.icon, r.text, r.colour, r.enabled, r.act);
        button->setParent(menu);
        // A radius past half the side would be drawn square: half the rounded side at most.
        Style::Of(button).Size(56 * grow, 56 * grow).Radius(std::floor(side / 2.0) / Scale::Current());
        button->resize(side, side);
        if (auto *icon = Element::Q(button, QStringLiteral("ring-icon"))) {
            const int iconSide = int(std::lround(28 * unit));
            icon->setGeometry((side - iconSide) / 2, (side - iconSide) / 2, iconSide, iconSide);
        }
        // Angles are in degrees, and an index past 3 would reuse the fourth. The ring is an
        // ellipse, 84 wide and 60 high in radius, with its centre 18 below the badge; an angle of
        // 0 gives (84, 18).
        const double a = VillageTables::RingAngles[std::min<size_t>(i, 3)] * M_PI / 180;
        const double x = std::cos(a) * 84;
        const double y = std::sin(a) * 60 + 18;
        // These are the positions on the arc before the spread below is worked out, in reference
        // pixels; RingAt returns them as they are.
        button->setProperty("ring-x", x);
        button->setProperty("ring-y", y);
        auto *caption = new Label(r.text, menu);
        caption->setObjectName(r.name + QStringLiteral("-caption"));
        caption->setTextFormat(Qt::PlainText);
        Element::IgnorePointer(caption);
        Style::Of(caption)
            .Colour(Qt::white)
            .FontSize(12 * grow)
            .Bold()
            .Background(QColor::fromRgbF(0, 0, 0, 0.55))
            .Padding(0, 5 * grow, 0, 5 * grow);
        UiKit::Round(caption, 6 * grow, Qt::transparent);
        // The caption needs its final size now, since the spread and the bounds are computed from
        // its width and height.
        caption->adjustSize();
        items.push_back({ button, caption, x, y });
    }
    // The Part's arc puts neighbours closer than a button is wide: it is spread about the badge
    // until no two buttons or captions meet.
    const double gap = RingGap * unit;
    // Two neighbours are apart as soon as they clear each other on one axis, so each pair asks for
    // the smaller of its two factors and the ring takes the largest request. With 60 pixels
    // across, a needed width of 56 and a gap of 6, kx is 62 / 60 = 1.03; with 20 down and a height
    // of 72, ky is 78 / 20 = 3.9, so that pair asks for 1.03.
    double spread = 1;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        const Item &p = items[i], &q = items[i + 1];
        const double dx = std::abs(q.x - p.x) * unit, dy = std::abs(q.y - p.y) * unit;
        const double wide
            = (std::max<double>(side, p.caption->width()) + std::max<double>(side, q.caption->width())) / 2;
        // A caption hangs below its button, so stacked neighbours need a whole button side plus a
        // caption's height between their centres.
        const double tall = side + (p.caption->height() + q.caption->height()) / 2.0;
        const double kx = dx > 0 ? (wide + gap) / dx : HUGE_VAL;
        const double ky = dy > 0 ? (tall + gap) / dy : HUGE_VAL;
        spread = std::max(spread, std::min(kx, ky));
    }
    QRect bounds;
    QRegion hits;
    for (const Item &item : items) {
        const QPointF centre(item.x * unit * spread, item.y * unit * spread);
        // The centre is relative to the badge, so positions may be negative here; the shift after
        // the loop brings them into the box.
        item.button->move(
            int(std::lround(centre.x() - side / 2.0)), int(std::lround(centre.y() - side / 2.0)));
        item.caption->move(int(std::lround(centre.x() - item.caption->width() / 2.0)),
            int(std::lround(centre.y() + side / 2.0)));
        bounds |= item.button->geometry() | item.caption->geometry();
        // The mask bounds the drawing too: the captions keep their place in it.
        hits += item.button->geometry();
        hits += item.caption->geometry();
        // The button was made without a parent and then moved into the menu, which leaves a widget
        // hidden until it is shown itself. The labels were made as children of the menu and appear
        // with it.
        item.button->show();
    }
    title->move(int(std::lround(-title->width() / 2.0)), int(std::lround(-86 * unit)));
    bounds |= title->geometry();
    hits += title->geometry();
    // The box holds every piece; its origin is the badge's point.
    for (QObject *o : menu->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            w->move(w->pos() - bounds.topLeft());
    // The mask is in the menu's own coordinates, so it has to be shifted by the same amount as the
    // pieces.
    hits.translate(-bounds.topLeft());
    menu->resize(bounds.size());
    // Only the buttons and captions take presses: the rest of the box lets them through to the
    // stage.
    menu->setMask(hits);
    // After the shift the badge's point lies at -left and -top inside the box. Bounds from -120
    // with a width of 240 give 120 / 240 = 0.5.
    menu->setProperty(AnchorX, -bounds.left() / std::max(1.0, double(bounds.width())));
    menu->setProperty(AnchorY, -bounds.top() / std::max(1.0, double(bounds.height())));
    const QPointF at = badge ? Pinned(badge) : QPointF();
    Anchor(menu, at.x(), at.y());
    PlaceInside(menu, at);
    menu->show();
    menu->raise();
    // Set before the timer starts, because the timer takes a different current menu as its sign to
    // stop.
    _tapMenu = menu;
    QPointer<QWidget> followed(badge);
    // Keeps the menu on its badge while the camera moves. The timer ends once the menu is gone or
    // another has replaced it; if just the badge is gone, the menu stays where it last stood.
    ElementTimer::Every(menu, int(VillageTables::FrameMs), [self, asked, followed] {
        if (!self || !asked || self->_tapMenu != asked.data())
            return false;
        if (followed && Element::Attached(followed)) {
            const QPointF p = Pinned(followed);
            Anchor(asked, p.x(), p.y());
            PlaceInside(asked, p);
        }
        return true;
    });
}

QPointF StageController::RingAt(const QWidget *button)
{
    return button ? QPointF(button->property("ring-x").toDouble(), button->property("ring-y").toDouble())
                  : QPointF();
}

// Also drops the highlights when no menu is open, so it can be called without checking first.
void StageController::CloseTapMenu()
{
    if (_tapMenu)
        Element::Remove(_tapMenu);
    _tapMenu = nullptr;
    DropHighlights();
}

// The outcome closes the menu only while it is still the one that asked.
void StageController::CloseTapMenuOf(const QPointer<QWidget> &asked)
{
    if (asked && _tapMenu == asked.data())
        _v.Map().CloseTapMenu();
}

// The three orders below share one shape: ask the server, stop if the controller, the client or
// the shown village view has gone during the wait, then close the menu that asked. Whatever was
// read before the wait may have changed after it.
QCoro::Task<void> StageController::TapUpgradeAsync(QPointer<QWidget> asked, qint64 village, FieldState state)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const Guard alive { this, api };
    const auto result = co_await api->UpgradeFieldAsync(
        village, qint32(std::clamp<qint64>(state.Slot, INT32_MIN, INT32_MAX)), false, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    // The menu closes on failure as well, since its button has already been used up; the toast
    // then carries the reason.
    CloseTapMenuOf(asked);
    _host->Toast(result.Ok() ? QStringLiteral("بدأت ترقية ") + state.Name + QStringLiteral(".")
                             : FailureText::WorkReason(result));
    // A refused order changed nothing worth reading again. After an accepted one the village is
    // read anew, so that badges and bubbles show the new build.
    if (result.Ok())
        co_await _village->ReadVillageAsync();
}

QCoro::Task<void> StageController::TapEnterAsync(QPointer<QWidget> asked, qint64 village, FieldState state)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const Guard alive { this, api };
    // The field is asked for first because its panel decides what opens, and the state held by the
    // menu is not used for that choice.
    const auto result = co_await api->FieldAsync(village, state.Slot, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    // Only for the menu that asked, in the village it was asked in.
    const bool still = asked && _tapMenu == asked.data() && _village->VillageId() == village;
    // Closing clears the current menu, so the check above has to be made before it. If the player
    // has closed the menu, opened another or changed village, nothing more opens.
    CloseTapMenuOf(asked);
    if (!still)
        co_return;
    // The work sheet opens for a panel listed in PanelButtons. A failed request, an empty answer
    // or any other panel falls back to the card of the state the menu was opened with.
    if (result.Ok() && result.Value() && VillageTables::PanelButtons.contains(result.Value()->Panel))
        _work->OpenWork(result.Value()->Panel, state.Slot, result.Value()->Name);
    else
        _v.Sheets().OpenCard(state);
}

// The order names the village and no slot, although the button is offered over a single building.
QCoro::Task<void> StageController::TapFinishAsync(QPointer<QWidget> asked, qint64 village)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const Guard alive { this, api };
    const auto result = co_await api->FinishBuildsAsync(village, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    CloseTapMenuOf(asked);
    _host->Toast(result.Ok() ? QStringLiteral("استُكملت أوامر البناء.") : FailureText::WorkReason(result));
    if (result.Ok())
        co_await _village->ReadVillageAsync();
}
