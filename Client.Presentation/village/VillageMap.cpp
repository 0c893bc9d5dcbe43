// The village screen's map layer: opening, drawing and placing the map, its gestures.
#include "village/VillageScreen.h"

#include "ApiClient.h"
#include "kit/AppKit.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "world/MapViewsScreen.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/TextField.h"
#include "village/CentreStage.h"
#include "village/VillageStage.h"
#include "world/MapGestures.h"
#include "world/MapStage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

// The gesture machine's view of the village screen.
class MapLayerHost final : public MapGestureHost {
public:
    // Holds the screen as a plain pointer and does not own it. MakeMap stores this host in the
    // screen's _mapHost, so the host's life is bounded by the screen's.
    explicit MapLayerHost(VillageScreen *screen)
        : _s(screen)
    {
    }
    // Needs both the last drawn window and the stage. Fetch and Tap test the window again
    // themselves before reading its centre or cells.
    bool HasWindow() const override { return _s->_mapWindow && _s->_parts.map; }
    bool Ground(Vec2 position, Vec3 &point) override
    {
        if (!_s->_parts.map)
            return false;
        // The position is in root pixels with y downward. MapRay turns it into a camera ray and
        // the stage meets that ray with the ground; the result tells whether point was filled.
        return _s->_parts.map->Ground(_s->MapRay(QPointF(position.x, position.y)), point);
    }
    double Zoom() const override { return _s->_parts.map ? _s->_parts.map->ZoomLevel() : 0; }
    void SetZoom(double level) override
    {
        if (_s->_parts.map)
            _s->_parts.map->Zoom(level);
    }
    void SetSlide(const Vec3 &slide) override
    {
        if (_s->_parts.map)
            _s->_parts.map->Slide(slide);
    }
    void Place() override { _s->PlaceStage(); }
    void Fetch(long long dx, long long dy) override
    {
        if (!_s->_mapWindow)
            return;
        // The new centre is the drawn centre minus the offset in cells: with X at 40 and dx of 3,
        // the request asks for 37. Both numbers are fixed here, before Run, so a window drawn in
        // the meantime cannot shift them.
        const qint64 x = _s->_mapWindow->X - dx;
        const qint64 y = _s->_mapWindow->Y - dy;
        // The task may start after the screen is gone, so the lambda holds a QPointer and tests it
        // instead of capturing this.
        QPointer<VillageScreen> self(_s);
        _s->Run([self, x, y]() -> QCoro::Task<void> {
            if (self)
                co_await self->LoadMapAsync(x, y);
        });
    }
    void Tap(Vec2 position) override
    {
        if (!_s->_parts.map || !_s->_mapWindow)
            return;
        int dx = 0, dy = 0;
        if (!_s->_parts.map->CellAt(_s->MapRay(QPointF(position.x, position.y)), dx, dy))
            return;
        const MapWindowResponse &window = *_s->_mapWindow;
        const qint64 r = window.Radius;
        // This range test must come before the index. With r = 5, dx = 0 and dy = 6 would give 66,
        // which is also the index of dx = 1, dy = -5, so a tap outside the window would open
        // another cell.
        if (std::abs(dx) > r || std::abs(dy) > r)
            return;
        // Cells are stored by dx first, with dy running fastest, each from -r to r. With r = 5 a
        // run is 11 long, so dx = 1, dy = -2 gives 3 + 11 * 6 = 69. DrawMap uses the same formula,
        // and the two must stay alike.
        const qint64 index = r + dy + (2 * r + 1) * (r + dx);
        if (index < 0 || index >= window.Cells.size())
            return;
        const MapCellState &cell = window.Cells[index];
        // A missing entry (read as a record of id 0) opens nothing.
        if (cell.Id == 0)
            return;
        _s->MapTapMenu(cell.Id, QPointF(position.x, position.y));
    }
    void CloseMenu() override { _s->CloseTapMenu(); }

private:
    VillageScreen *_s;
};

namespace {

// The mouse's id in the gesture machine, kept apart from the ids Qt gives to touch points.
constexpr int MousePointer = -1;

// Drives the map gestures from one pointer event of a widget (positions go to root pixels):
// the mouse as one pointer, touch points by their ids; mouse events made from touches are left
// alone so a touch never counts twice. True when the event was the map's.
bool FeedMap(VillageScreen *screen, QWidget *from, QEvent *e)
{
    // Rounds to whole pixels, then maps through the parents up to the top-level window.
    const auto root = [from](QPointF local) { return QPointF(from->mapTo(from->window(), local.toPoint())); };
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(e);
        // Accepted before the checks below, so mouse events that drive no gesture, such as a
        // right-button press, are still consumed and reach nothing underneath.
        e->accept();
        const QPointingDevice *device = m->pointingDevice();
        // Two tests for a mouse event that came from a finger: Qt marks it as synthesized, or its
        // device is not a mouse. The finger already arrives through the touch cases.
        if (m->source() != Qt::MouseEventNotSynthesized
            || (device && device->type() != QInputDevice::DeviceType::Mouse))
            return true;
        const QPointF at = root(m->position());
        // Only the left button starts or ends a gesture. Moves are forwarded without looking at
        // the buttons, so MapMove can arrive with no press before it.
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
            screen->MapDown(MousePointer, at);
        else if (e->type() == QEvent::MouseMove)
            screen->MapMove(MousePointer, at);
        else if (e->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton)
            screen->MapUp(MousePointer, at);
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *t = static_cast<QTouchEvent *>(e);
        // Qt sends the later updates of a touch only to a widget that accepted its beginning.
        e->accept();
        // One event can carry points in different states, for example one finger pressed while
        // another moves, so each is dispatched by its own state. Stationary points are passed
        // over.
        for (const QEventPoint &p : t->points()) {
            const QPointF at = root(from->mapFromGlobal(p.globalPosition()));
            if (p.state() == QEventPoint::Pressed)
                screen->MapDown(p.id(), at);
            else if (p.state() == QEventPoint::Updated)
                screen->MapMove(p.id(), at);
            else if (p.state() == QEventPoint::Released)
                screen->MapUp(p.id(), at);
        }
        return true;
    }
    case QEvent::TouchCancel:
        e->accept();
        // A cancelled touch gets no release, so its points are withdrawn one by one. The mouse
        // pointer is cancelled with them.
        for (const QEventPoint &p : static_cast<QTouchEvent *>(e)->points())
            screen->MapCancel(p.id());
        screen->MapCancel(MousePointer);
        return true;
    case QEvent::UngrabMouse:
        // Once the grab is lost the release may go to another widget; cancelling keeps the mouse
        // from staying down in the gesture machine.
        screen->MapCancel(MousePointer);
        return true;
    case QEvent::Wheel:
        e->accept();
        // Qt gives the angle in eighths of a degree, so a common wheel notch is 120 or -120. The
        // raw value is passed on and the gesture machine turns it into zoom.
        screen->MapWheel(static_cast<QWheelEvent *>(e)->angleDelta().y());
        return true;
    default:
        return false;
    }
}

// The map's touch surface "map-touch".
class MapTouch final : public QWidget {
public:
    explicit MapTouch(VillageScreen *screen)
        : _screen(screen)
    {
        // Without this attribute Qt would deliver fingers only as synthesized mouse events, which
        // FeedMap swallows, and touch would do nothing.
        setAttribute(Qt::WA_AcceptTouchEvents);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    // What FeedMap does not claim, such as painting and resizing, goes on to QWidget. Once the
    // screen is gone, so does everything else.
    bool event(QEvent *e) override { return (_screen && FeedMap(_screen, this, e)) || QWidget::event(e); }

private:
    QPointer<VillageScreen> _screen;
};

// The view's empty middle lies over the stage: what lands there goes to the map while it is on.
class MapPassThrough final : public QObject {
public:
    // Owned by the widget it watches, so the filter goes away with that widget and the caller need
    // not keep the pointer.
    MapPassThrough(VillageScreen *screen, QWidget *over)
        : QObject(over)
        , _screen(screen)
    {
        over->setAttribute(Qt::WA_AcceptTouchEvents);
        over->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        // With the map off, the event is left to the watched widget, which then behaves as if no
        // filter were there.
        if (!_screen || !w || !_screen->InMap())
            return false;
        return FeedMap(_screen, w, e);
    }

private:
    QPointer<VillageScreen> _screen;
};

// The widget's rectangle in root's coordinates. root must be an ancestor of w, as mapTo requires.
// A null widget gives an empty rectangle, whose height of 0 makes PlaceMap wait for a later call.
QRect InRoot(QWidget *w, QWidget *root)
{
    if (!w || !root)
        return {};
    return QRect(w->mapTo(root, QPoint()), w->size());
}

} // namespace

// Switching on silences the two village stages and their badges before the map is activated.
// Switching off hides only the map's own parts: the stages, the badges and the navigation entry
// are not restored here, so the caller has to show what comes next.
void VillageScreen::ShowMapLayer(bool on)
{
    // Read outside this method too: MapPassThrough routes input by it, and LoadMapAsync drops a
    // reply that arrives once the layer is off.
    _inMap = on;
    if (on && _parts.centre)
        _parts.centre->SetActive(false);
    if (on && _parts.stage)
        _parts.stage->SetActive(false);
    // The village stages' badges stand over their own stage only.
    if (on) {
        for (const QPointer<QAbstractButton> &badge : _badges)
            SetVisibility(badge, false);
        for (const QPointer<QAbstractButton> &badge : _slotBadges)
            SetVisibility(badge, false);
    }
    if (_parts.map)
        _parts.map->SetActive(on);
    if (_mapTouch) {
        Element::SetDisplayed(_mapTouch, on);
        // Runs in both directions, so an open tap menu does not outlive a switch of layer.
        CloseTapMenu();
    }
    if (_mapBar)
        Element::SetDisplayed(_mapBar, on);
    if (!on)
        return;
    if (QWidget *centre = Find(QStringLiteral("village-centre")))
        centre->setVisible(false);
    // While the map is on, this navigation entry reads "village centre" and carries the castle
    // icon in place of the crop one.
    if (auto *label = qobject_cast<QLabel *>(Find(QStringLiteral("nav-village2-label"))))
        label->setText(QStringLiteral("مركز القرية"));
    if (QWidget *icon = Find(QStringLiteral("nav-village2-icon"))) {
        Classes::Add(icon, QStringLiteral("icon-castle"));
        Classes::Remove(icon, QStringLiteral("icon-crop"));
    }
}

// Highlights are dropped even when no menu is open, and the pointer is cleared so a second call
// has nothing to remove.
void VillageScreen::CloseTapMenu()
{
    if (_tapMenu)
        Element::Remove(_tapMenu);
    _tapMenu = nullptr;
    DropHighlights();
}

// The button is returned without a parent, so the caller must add it to a row, which MakeMap does
// each time. Using this as the connection's context ends the connection when the screen is
// destroyed.
QAbstractButton *VillageScreen::MapButton(
    const QString &name, const QString &text, std::function<void()> clicked)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, QStringLiteral("map-button"));
    connect(button, &QAbstractButton::clicked, this, std::move(clicked));
    return button;
}

void VillageScreen::MakeMap()
{
    // The host comes first because MapGestures is built on a reference to it. Both are kept if
    // they already exist, and they are made even when the layout elements below are missing.
    if (!_mapHost)
        _mapHost = std::make_unique<MapLayerHost>(this);
    if (!_gestures)
        _gestures = std::make_unique<MapGestures>(*_mapHost);
    QWidget *layer = Find(QStringLiteral("stage-layer"));
    QWidget *view = Find(QStringLiteral("village"));
    if (!layer || !view)
        return;
    auto *touch = new MapTouch(this);
    touch->setObjectName(QStringLiteral("map-touch"));
    Classes::Set(touch, QStringLiteral("map-touch"));
    Placement::Fill(touch);
    Element::Add(layer, touch);
    _mapTouch = touch;
    if (QWidget *gap = Find(QStringLiteral("village-middle-gap")))
        new MapPassThrough(this, gap);
    // One label per stage cell, made once and reused by each window. A label's position in this
    // list is its MapStage::IndexOf, which DrawMap and PlaceMap both rely on.
    _mapLabels.assign(MapStage::Side * MapStage::Side, nullptr);
    for (int i = 0; i < int(_mapLabels.size()); ++i) {
        auto *label = new Label;
        label->setObjectName(QStringLiteral("map-cell-") + QString::number(i));
        // The labels lie on the touch surface; ignoring the pointer lets a press on a name reach
        // the map beneath.
        Element::IgnorePointer(label);
        Classes::Set(label, QStringLiteral("map-name"));
        label->setAlignment(Qt::AlignCenter);
        label->SetIsolated();
        label->setParent(touch);
        // Two flags carry state from DrawMap to PlaceMap: "kv-display" means the label has text to
        // show, "keep" means it stays when the map is zoomed far out.
        label->setProperty("kv-display", false);
        label->setProperty("keep", false);
        label->hide();
        _mapLabels[i] = label;
    }

    auto *bar = Box::Column();
    bar->setObjectName(QStringLiteral("map-bar"));
    Classes::Set(bar, QStringLiteral("map-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("map-row"));
    auto *centre = new Label;
    centre->setObjectName(QStringLiteral("map-centre"));
    Classes::Set(centre, QStringLiteral("map-centre"));
    // Keeps the coordinate pair in left-to-right order inside the Arabic interface.
    centre->setLayoutDirection(Qt::LeftToRight);
    Element::Add(row, centre);
    // The button's lambda below outlives this call, so it holds the two fields by QPointer and
    // treats a vanished field as one without a number.
    QPointer<TextField> x = new TextField;
    QPointer<TextField> y = new TextField;
    for (auto [field, name, label] :
        { std::tuple { x.data(), "map-x", "X" }, std::tuple { y.data(), "map-y", "Y" } }) {
        field->setObjectName(QString::fromLatin1(name));
        field->SetLabel(QString::fromLatin1(label));
        field->SetMaxLength(5);
        Classes::Set(field, QStringLiteral("map-coord"));
        Style::Of(field).Width(120);
        Element::Add(row, field);
    }
    QPointer<VillageScreen> self(this);
    QAbstractButton *go = MapButton(QStringLiteral("map-go"), QStringLiteral("اذهب"), [self, x, y] {
        if (!self)
            return;
        const auto gx = x ? UiKit::Number(x->Value()) : std::nullopt;
        const auto gy = y ? UiKit::Number(y->Value()) : std::nullopt;
        // Both fields must parse as numbers. If either is empty or unreadable, nothing is opened
        // and the toast asks for the two coordinates.
        if (gx && gy)
            self->OpenMap(gx, gy, std::nullopt);
        else
            self->Toast(QStringLiteral("اكتب الإحداثيّتين."));
    });
    Classes::Add(go, QStringLiteral("primary"));
    Element::Add(row, go);
    Element::Add(row, MapButton(QStringLiteral("map-home"), QStringLiteral("قريتي"), [self] {
        if (self)
            self->OpenMap(std::nullopt, std::nullopt, std::nullopt);
    }));
    Element::Add(row, MapButton(QStringLiteral("map-zoom-in"), QStringLiteral("＋"), [self] {
        if (self)
            self->ZoomBy(MapGestures::ButtonIn);
    }));
    Element::Add(row, MapButton(QStringLiteral("map-zoom-out"), QStringLiteral("－"), [self] {
        if (self)
            self->ZoomBy(MapGestures::ButtonOut);
    }));
    Element::Add(row, MapButton(QStringLiteral("map-crops"), QStringLiteral("باحث القمح"), [self] {
        if (self)
            self->Screen<MapViewsScreen>().OpenCrops();
    }));
    Element::Add(bar, row);
    // The top of 0 is provisional: PlaceMap moves the bar under the top bar once the layout has
    // sizes.
    Placement::Set(bar, Edges { .left = Length::Px(0), .right = Length::Px(0), .top = Length::Px(0) });
    Element::Insert(view, 1, bar);
    // Second from the bottom: over the stage, under the village view's own elements and sheets.
    if (QWidget *top = Find(QStringLiteral("village-top")))
        bar->stackUnder(top);
    _mapBar = bar;
    // Both parts start hidden; ShowMapLayer is what displays them.
    Element::SetDisplayed(bar, false);
    Element::SetDisplayed(touch, false);
}

QCoro::Task<void> VillageScreen::LoadMapAsync(
    std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    // Each call takes a number, and only the holder of the latest may draw. If request 4 is still
    // waiting when a drag starts request 5, the reply to 4 finds 5 in _mapAsked and is dropped,
    // even if it arrives last.
    const qint32 asked = ++_mapAsked;
    if (!_api)
        co_return;
    // Watches the screen and the API client across the wait. It must be tested before any member
    // is touched after co_await, because either may have been destroyed meanwhile.
    const Guard alive { this, _api };
    auto result = co_await _api->MapAsync(_villageId, x, y, cell, false, _ct, 10);
    // Only the newest request, while the view is shown and the layer is on.
    if (!alive || asked != _mapAsked || !Shown() || !_inMap)
        co_return;
    if (!result.Ok()) {
        // The old window stays on screen, so the drag that led to this request is undone in both
        // the gesture machine and the stage, bringing that window back to its own centre.
        if (_gestures)
            _gestures->ResetSlide();
        if (_parts.map)
            _parts.map->Slide(Vec3 {});
        Toast(FailureText::WarReason(result));
        co_return;
    }
    // A successful reply without a value is drawn as a default-built window.
    DrawMap(result.Value().value_or(MapWindowResponse {}));
}

// Replaces the shown window. The steps depend on their order: store the window, clear the slide,
// refill cells and labels, hand over the marches, then place everything.
void VillageScreen::DrawMap(const MapWindowResponse &window)
{
    _mapWindow = window;
    _mapX = window.X;
    _mapY = window.Y;
    // The new window is already centred where the drag led. A slide left over from the drag would
    // shift it a second time.
    if (_gestures)
        _gestures->ResetSlide();
    // Without a map stage every stage call is skipped; the labels still follow the window.
    if (_parts.map) {
        _parts.map->Slide(Vec3 {});
        _parts.map->Size(window.Radius);
    }
    // Hiding the labels first is what clears old names: cells outside the window or without an
    // entry skip the label code below.
    for (const auto &label : _mapLabels)
        if (label) {
            label->setProperty("kv-display", false);
            label->hide();
        }
    const qint64 r = window.Radius;
    // Runs over the stage's largest radius rather than the window's, so when a smaller window
    // follows a larger one, the outer stage cells are blanked.
    for (int dx = -MapStage::MaxRadius; dx <= MapStage::MaxRadius; ++dx) {
        for (int dy = -MapStage::MaxRadius; dy <= MapStage::MaxRadius; ++dy) {
            const qint64 index = r + dy + (2 * r + 1) * (dx + r);
            const bool inside = std::abs(dx) <= r && std::abs(dy) <= r && index >= 0
                && index < window.Cells.size() && window.Cells[index].Id != 0;
            if (!inside) {
                if (_parts.map)
                    _parts.map->Show(dx, dy, QString(), 0, 0, false, QString(), QString(), 0);
                continue;
            }
            const MapCellState &cell = window.Cells[index];
            if (_parts.map)
                _parts.map->Show(dx, dy, cell.Kind, cell.Image, cell.Size, cell.WonderPlan, cell.Relation,
                    cell.Mark, cell.TribeId);
            // The label is found by the stage's fixed index, not by the window index above, which
            // changes with the radius. The size test covers a list that MakeMap has not filled.
            QLabel *label = _mapLabels.size() > size_t(MapStage::IndexOf(dx, dy))
                ? _mapLabels[MapStage::IndexOf(dx, dy)].data()
                : nullptr;
            if (!label)
                continue;
            QString marker;
            if (cell.Marker == QLatin1String("raid"))
                marker = QStringLiteral("نهب");
            else if (cell.Marker == QLatin1String("reinforce"))
                marker = QStringLiteral("تعزيز");
            else if (cell.Marker == QLatin1String("spy"))
                marker = QStringLiteral("تجسّس");
            // Only villages get a name, as "player [alliance]" or the player alone. A marker
            // follows after a dot, and stands by itself on a cell that has no name.
            QString name;
            if (cell.Kind == QLatin1String("village")) {
                name = cell.PlayerName;
                if (!cell.AllianceName.isEmpty())
                    name += QStringLiteral(" [") + cell.AllianceName + QLatin1Char(']');
            }
            QString text = name;
            if (!marker.isEmpty())
                text = name.isEmpty() ? marker : name + QStringLiteral("  ·  ") + marker;
            label->setText(text);
            Classes::Enable(label, QStringLiteral("own"), cell.Relation == QLatin1String("own"));
            Classes::Enable(label, QStringLiteral("ally"),
                cell.Relation == QLatin1String("ally") || cell.Relation == QLatin1String("pact"));
            Classes::Enable(label, QStringLiteral("war"), cell.Relation == QLatin1String("war"));
            Classes::Enable(label, QStringLiteral("marked"), !marker.isEmpty());
            MapShieldMark(label, cell.Kind == QLatin1String("village") && cell.Protected);
            // Own cells and marked cells keep their label at far zoom, where PlaceMap hides the
            // others.
            label->setProperty("keep", cell.Relation == QLatin1String("own") || !marker.isEmpty());
            label->setProperty("kv-display", !text.isEmpty());
            // Provisional visibility: PlaceMap decides it again from the position, using
            // "kv-display" as the lasting record that there is text.
            label->setVisible(!text.isEmpty());
        }
    }
    if (auto *centre = qobject_cast<QLabel *>(Find(QStringLiteral("map-centre"))))
        centre->setText(UiKit::Coords(window.X, window.Y));
    _placedFor.clear(); // the new names are placed by the next placement
    if (_parts.map) {
        std::vector<MapMarch> marches;
        // Offsets arrive as 64-bit numbers and the stage takes int. Clamping makes an offset of
        // 3,000,000,000 become 2,147,483,647, where a plain cast could turn it negative.
        const auto narrow = [](qint64 v) {
            return int(
                std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        };
        for (const auto &m : window.Moves)
            marches.emplace_back(m.Kind, m.Outgoing, m.Known,
                std::pair { narrow(m.FromDx), narrow(m.FromDy) },
                std::pair { narrow(m.ToDx), narrow(m.ToDy) }, double(m.Remaining), double(m.Total), m.Public,
                m.Tribe);
        _parts.map->Marches(marches);
    }
    PlaceStage();
}

// The mark is created at a label's first call, found by name afterwards and only shown or hidden.
// Unprotected cells must call this too, since labels are reused and would keep the mark of an
// earlier window.
void VillageScreen::MapShieldMark(QWidget *label, bool shielded)
{
    if (!label)
        return;
    QWidget *mark = Element::Q(label, QStringLiteral("shield-mark"));
    if (!mark) {
        auto *image = new Image;
        image->setObjectName(QStringLiteral("shield-mark"));
        Element::IgnorePointer(image);
        if (auto art = Assets::Texture(QStringLiteral("Kavrolin/Icons/shield"), QSize(14, 14)))
            image->SetPixmap(*art);
        Style::Of(image).Place(Edges { .left = Length::Px(-16),
            .top = Length::Px(2),
            .width = Length::Px(14),
            .height = Length::Px(14) });
        image->setParent(label);
        mark = image;
    }
    // Needed for a new mark as well: Qt leaves a widget hidden after setParent until it is shown.
    mark->setVisible(shielded);
    label->setToolTip(shielded ? QStringLiteral("تحت حماية المبتدئين: لا يمكن مهاجمته") : QString());
}

// Sets the bar under the top bar, frames the camera to the space left between the bar and the
// navigation, then projects each cell to place its name. It can be called often: unchanged input
// ends at the key comparison.
void VillageScreen::PlaceMap(int width, int height)
{
    // The free rectangle divides by the height: nothing until the root has a size.
    if (width <= 0 || height <= 0 || !_parts.map || !_mapBar || !_root)
        return;
    const QRect top = InRoot(Kept(QStringLiteral("village-top")), _root);
    const QRect nav = InRoot(Kept(QStringLiteral("nav")), _root);
    // A height of 0 means the element is missing or not laid out yet, so nothing is placed from
    // it.
    if (top.height() <= 0 || nav.height() <= 0)
        return;
    const double barTop = top.y() + top.height() + Scale::Exact(6);
    if (Placement *p = Placement::Of(_mapBar)) {
        Edges e = p->Current();
        const QRect viewBox = InRoot(_view, _root);
        // barTop is measured from the root, while the bar is placed inside the view, so the view's
        // own offset is taken off.
        e.top = Length::Win(barTop - viewBox.y());
        // The placement is written only when its value or unit differs, which avoids a new layout
        // pass on each call.
        if (!e.top || !p->Current().top || p->Current().top->value != e.top->value
            || !p->Current().top->window)
            Placement::Set(_mapBar, e);
    }
    const double barHeight = std::max(0, _mapBar->height());
    const double w = width, h = height;
    // Viewport fractions count upward from the bottom. With h = 1000, the navigation at y = 900
    // and the bar ending at 150, bottom is 0.05 and upper is 0.85, so the view is 0.80 high.
    // Halving the navigation strip lets the map run behind its upper half.
    const double bottom = Clamp01((h - nav.y()) * 0.5 / h);
    const double upper = Clamp01(1 - (barTop + barHeight) / h);
    _parts.map->Frame(w / h, ViewRect { 0, bottom, 1, upper - bottom });
    OrthoCamera &camera = _parts.map->View();
    // The horizontal pixel distance between two neighbouring cells, used to limit name width.
    // Projected x values of 0.46 and 0.52 at a width of 1000 give 60 pixels.
    const double cellPx = std::abs(camera.Project(_parts.map->SlotTop(MapStage::IndexOf(1, 0))).x
                              - camera.Project(_parts.map->SlotTop(MapStage::IndexOf(0, 0))).x)
        * w;
    // The names move only with the layout, the camera or the board: placed once for each
    // (a new window's names clear the key).
    const Vec3 board = _parts.map->board ? _parts.map->board->LocalPosition() : Vec3 {};
    const QPoint touchAt = _mapTouch ? _mapTouch->mapTo(_root, QPoint()) : QPoint();
    // The key holds what the label geometry depends on, compared exactly. A new input to the loop
    // below must be added here, or names would stay in their old places when it changes. DrawMap's
    // cleared key can never equal this one, which forces a placement.
    std::vector<double> placedFor { -1, w, h, double(top.y()), double(top.height()), double(nav.y()),
        barHeight, Scale::Exact(1), _parts.map->ZoomLevel(), camera.size, camera.aspect, camera.position.x,
        camera.position.y, camera.position.z, camera.rotation.w, camera.rotation.x, camera.rotation.y,
        camera.rotation.z, board.x, board.z, double(touchAt.x()), double(touchAt.y()) };
    if (placedFor == _placedFor)
        return;
    _placedFor = std::move(placedFor);
    // In the table's own precision: a zoom of exactly 2.6 still shows every name.
    const bool far = float(_parts.map->ZoomLevel()) > VillageTables::NamesUpTo;
    const bool small = _parts.map->ZoomLevel() > 3.5;
    const double margin = Scale::Exact(12);
    // A name may span 1.8 cells, 108 pixels for cells of 60, but is never limited below the scaled
    // minimum, so names stay readable when cells are tiny.
    const int maxWidth = int(std::max(Scale::Exact(60), cellPx * 1.8));
    for (int i = 0; i < int(_mapLabels.size()); ++i) {
        QLabel *label = _mapLabels[i];
        if (!label || !label->property("kv-display").toBool())
            continue;
        const Vec3 p = camera.Project(_parts.map->SlotTop(i));
        const double left = p.x * w;
        // Projection counts y upward and widgets count it downward: p.y of 0.75 at a height of 800
        // is pixel 200.
        const double at = (1 - p.y) * h;
        // The test is on the cell's projected point, not the label's whole rectangle. It must lie
        // in front of the camera, within the width, and clear of the bar and navigation by the
        // margin; at far zoom the label also needs "keep".
        const bool visible = left > 0 && left < w && p.z > 0 && at > barTop + barHeight + margin
            && at < nav.y() - margin && (!far || label->property("keep").toBool());
        // The class is settled before sizeHint is read, since it can change the text size, and
        // touched only on a change to avoid needless restyling.
        if (Classes::Has(label, QStringLiteral("small")) != small)
            Classes::Enable(label, QStringLiteral("small"), small);
        label->setMaximumWidth(maxWidth);
        const QSize size = label->sizeHint().boundedTo(QSize(maxWidth, QWIDGETSIZE_MAX));
        const QPoint origin = _mapTouch ? _mapTouch->mapTo(_root, QPoint()) : QPoint();
        // Centred on the point with its top edge there: a point at 500 and a width of 80 start the
        // label at 420 + 40 = 460. The origin is subtracted because the labels are children of the
        // touch surface.
        label->setGeometry(int(std::lround(left - size.width() / 2.0)) - origin.x(),
            int(std::lround(at)) - origin.y(), size.width(), size.height());
        label->setVisible(visible);
    }
}

Ray VillageScreen::MapRay(QPointF position)
{
    // Placing first makes the ray use the camera of the present layout, not that of an earlier
    // size or zoom.
    PlaceStage();
    // At least 1, so a missing or unsized root cannot cause a division by zero below.
    const double w = std::max(1, _root ? _root->width() : 0);
    const double h = std::max(1, _root ? _root->height() : 0);
    if (!_parts.map)
        return Ray {};
    // Pixels become viewport fractions with y flipped: (200, 150) in an 800 by 600 root is (0.25,
    // 0.75).
    return _parts.map->View().ViewportRay(Vec2 { position.x() / w, 1 - position.y() / h });
}

// This and the handlers below only forward root-pixel positions to the gesture machine, and do
// nothing until MakeMap has created it. The pointer is a touch id or MousePointer, and the same
// value must be used from press to release or cancel.
void VillageScreen::MapDown(int pointer, QPointF position)
{
    if (_gestures)
        _gestures->Down(pointer, Vec2 { position.x(), position.y() });
}

void VillageScreen::MapMove(int pointer, QPointF position)
{
    if (_gestures)
        _gestures->Move(pointer, Vec2 { position.x(), position.y() });
}

void VillageScreen::MapUp(int pointer, QPointF position)
{
    if (_gestures)
        _gestures->Up(pointer, Vec2 { position.x(), position.y() });
}

void VillageScreen::MapCancel(int pointer)
{
    if (_gestures)
        _gestures->Cancel(pointer);
}

void VillageScreen::MapWheel(double deltaY)
{
    if (_gestures)
        _gestures->Wheel(deltaY);
}

double VillageScreen::Spread() const
{
    // Without a gesture machine there are no pointers, so the spread is 0.
    return _gestures ? _gestures->Spread() : 0;
}

void VillageScreen::EndDrag(bool released, QPointF position)
{
    if (_gestures)
        _gestures->EndDrag(released, Vec2 { position.x(), position.y() });
}

// The bar's zoom buttons come through here with MapGestures::ButtonIn and ButtonOut, so they share
// the gesture machine with the wheel.
void VillageScreen::ZoomBy(double factor)
{
    if (_gestures)
        _gestures->ZoomBy(factor);
}
