// The map layer: its widgets, drawing and placing the map, its gestures.
#include "world/MapLayer.h"

#include "ApiClient.h"
#include "host/FeatureScreens.h"
#include "host/ScreenHostBase.h"
#include "host/VillageTables.h"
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

namespace {

// The mouse shares the gestures' finger list with the touch points, so it needs an id of its own.
constexpr int MousePointer = -1;

// Drives the map gestures from one pointer event of a widget (positions go to root pixels):
// the mouse as one pointer, touch points by their ids; mouse events made from touches are left
// alone so a touch never counts twice. True when the event was the map's.
bool FeedMap(MapLayer *screen, QWidget *from, QEvent *e)
{
    const auto root = [from](QPointF local) { return QPointF(from->mapTo(from->window(), local.toPoint())); };
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(e);
        e->accept();
        const QPointingDevice *device = m->pointingDevice();
        // Such an event is still accepted and reported as handled, so it goes no further, but the
        // gestures never hear of it.
        if (m->source() != Qt::MouseEventNotSynthesized
            || (device && device->type() != QInputDevice::DeviceType::Mouse))
            return true;
        const QPointF at = root(m->position());
        // Moves are passed on whatever the button: while nothing is pressed or pinched, the
        // gestures drop them. Presses and releases count for the left button alone.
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
        e->accept();
        // One event can carry several fingers, and each is fed in turn, so two fingers landing
        // together still go through Down twice and end in a pinch. A point that has not moved is
        // in none of the three states and is skipped.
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
        for (const QEventPoint &p : static_cast<QTouchEvent *>(e)->points())
            screen->MapCancel(p.id());
        // Cancel ends the press and the pinch whatever the id, so this call clears them even when
        // the event lists no points. With no mouse down it finds nothing to erase.
        screen->MapCancel(MousePointer);
        return true;
    // After a lost grab the release may never come here, so the press ends now: a drag still
    // settles on whole cells, but nothing is tapped.
    case QEvent::UngrabMouse:
        screen->MapCancel(MousePointer);
        return true;
    case QEvent::Wheel:
        e->accept();
        screen->MapWheel(static_cast<QWheelEvent *>(e)->angleDelta().y());
        return true;
    default:
        return false;
    }
}

// The map's touch surface "map-touch".
class MapTouch final : public QWidget {
public:
    explicit MapTouch(MapLayer *screen)
        : _screen(screen)
    {
        // Without this attribute Qt delivers a touch as mouse events made from it, and FeedMap
        // ignores those, so fingers would do nothing.
        setAttribute(Qt::WA_AcceptTouchEvents);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    // Events the map does not take go on to the base class, as do all of them once the layer is
    // gone and the pointer reads null.
    bool event(QEvent *e) override { return (_screen && FeedMap(_screen, this, e)) || QWidget::event(e); }

private:
    QPointer<MapLayer> _screen;
};

// The view's empty middle lies over the stage: what lands there goes to the map while it is on.
class MapPassThrough final : public QObject {
public:
    MapPassThrough(MapLayer *screen, QWidget *over)
        : QObject(over)
        , _screen(screen)
    {
        // The filter is a child of the widget it watches, so it goes with it. The widget needs
        // touch events for the same reason as MapTouch: the mouse events made from touches are not
        // used.
        over->setAttribute(Qt::WA_AcceptTouchEvents);
        over->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        // Off the map the widget gets its events as if no filter stood there.
        if (!_screen || !w || !_screen->InMap())
            return false;
        return FeedMap(_screen, w, e);
    }

private:
    QPointer<MapLayer> _screen;
};

// Places the map again when the bars it fits between change their place or size (a new window
// size, a new panel scale), without waiting for the next tick; one placement for a burst.
class FollowBars final : public QObject {
public:
    FollowBars(MapLayer *screen, QWidget *owner, std::initializer_list<QWidget *> bars)
        : QObject(owner)
        , _screen(screen)
    {
        // A bar the view does not have comes in as null and is passed over.
        for (QWidget *bar : bars)
            if (bar)
                bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // A resize that moves three bars sends several events, but just the first queues a call;
        // the rest find _queued set. The placement runs from the event loop, when the whole burst
        // has been delivered.
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Move) && !_queued) {
            _queued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before Place, so a change that the placement itself causes can queue
                    // another one.
                    _queued = false;
                    if (_screen && _screen->InMap())
                        _screen->Place();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<MapLayer> _screen;
    bool _queued = false;
};

// The cell at (dx, dy) of a window, or null where the window has none (a missing entry reads
// as a record of id 0).
const MapCellState *CellOf(const MapWindowResponse &window, int dx, int dy)
{
    const qint64 r = window.Radius;
    if (std::abs(dx) > r || std::abs(dy) > r)
        return nullptr;
    // The cells run column by column, dy fastest. With Radius 2 a column has 5 cells: (0, 0) is 2
    // + 5 * 2 = 12, the middle of 25, and (1, 0) is 2 + 5 * 3 = 17.
    const qint64 index = r + dy + (2 * r + 1) * (r + dx);
    // The list may be shorter than the radius promises, so the index is checked against its real
    // size as well.
    if (index < 0 || index >= window.Cells.size() || window.Cells[index].Id == 0)
        return nullptr;
    return &window.Cells[index];
}

QRect InRoot(QWidget *w, QWidget *root)
{
    // A missing widget gives an empty rectangle; PlaceMap takes its zero height to mean that there
    // is nothing to place against yet.
    if (!w || !root)
        return {};
    return QRect(w->mapTo(root, QPoint()), w->size());
}

} // namespace

// The gestures merely store the reference to this layer here and call nothing on it, so handing it
// over during construction is fine.
MapLayer::MapLayer(ScreenHostBase &host, FeatureScreens &screens, MapStage *map, Stages stages)
    : _host(&host)
    , _work(&host)
    , _village(&host)
    , _nav(&host)
    , _view(host)
    , _screens(screens)
    , _map(map)
    , _stages(std::move(stages))
    , _gestures(std::make_unique<MapGestures>(static_cast<MapGestureHost &>(*this)))
{
}

MapLayer::~MapLayer() = default;

// ---- the gesture machine's view ----

bool MapLayer::HasWindow() const
{
    // Both are needed: the gestures start no press and change no zoom until a window has been
    // drawn on a stage.
    return _mapWindow && _map;
}

bool MapLayer::Ground(Vec2 position, Vec3 &point)
{
    if (!_map)
        return false;
    // MapRay places the map first, so the point is found with the camera of the current layout.
    return _map->Ground(MapRay(QPointF(position.x, position.y)), point);
}

double MapLayer::Zoom() const
{
    return _map ? _map->ZoomLevel() : 0;
}

void MapLayer::SetZoom(double level)
{
    if (_map)
        _map->Zoom(level);
}

void MapLayer::SetSlide(const Vec3 &slide)
{
    if (_map)
        _map->Slide(slide);
}

void MapLayer::Place()
{
    if (_stages.place)
        _stages.place();
}

void MapLayer::Fetch(long long dx, long long dy)
{
    // The centre moves against the drag: with the board pulled two cells towards +x at X = 10,
    // cells of lower X come into view, so the new centre is 8.
    if (_mapWindow)
        FetchMap(_mapWindow->X - dx, _mapWindow->Y - dy);
}

void MapLayer::Tap(Vec2 position)
{
    if (!_map || !_mapWindow)
        return;
    int dx = 0, dy = 0;
    // CellAt gives the offset from the window's centre, not a map coordinate. A ray that hits no
    // slot, or a slot the window has no record for, opens no menu.
    if (!_map->CellAt(MapRay(QPointF(position.x, position.y)), dx, dy))
        return;
    if (const MapCellState *cell = CellOf(*_mapWindow, dx, dy))
        MapTapMenu(cell->Id, QPointF(position.x, position.y));
}

// ---- showing the layer ----

void MapLayer::FetchMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    // The task holds the layer weakly: if it is gone when the task starts, nothing is requested.
    QPointer<MapLayer> self(this);
    _host->Run([self, x, y, cell]() -> QCoro::Task<void> {
        if (self)
            co_await self->LoadMapAsync(x, y, cell);
    });
}

void MapLayer::ShowMapLayer(bool on)
{
    // Set before the widgets are made: should the view not be there yet, MakeWidgets does nothing,
    // and a later MakeMap sees the flag and builds them.
    _inMap = on;
    if (on && !_mapTouch)
        MakeWidgets();
    // The village stages and their badges stand over their own stage only.
    if (on && _stages.aside)
        _stages.aside();
    if (_map)
        _map->SetActive(on);
    if (_mapTouch) {
        Element::SetDisplayed(_mapTouch, on);
        // Closed on the way in and on the way out. Going out, this must come before DropWidgets,
        // which removes the surface the menu sits on.
        CloseTapMenu();
    }
    if (_mapBar)
        Element::SetDisplayed(_mapBar, on);
    if (!on) {
        // The widgets live only as long as the layer is on; the changes to the view below belong
        // to the map and are not made on the way out.
        DropWidgets();
        return;
    }
    if (QWidget *centre = _view.Find(QStringLiteral("village-centre")))
        centre->setVisible(false);
    // While the map is on, this entry reads as the village centre and carries the castle icon.
    // Turning the layer off does not put the former text or icon back here.
    if (auto *label = qobject_cast<QLabel *>(_view.Find(QStringLiteral("nav-village2-label"))))
        label->setText(QStringLiteral("مركز القرية"));
    if (QWidget *icon = _view.Find(QStringLiteral("nav-village2-icon"))) {
        Classes::Add(icon, QStringLiteral("icon-castle"));
        Classes::Remove(icon, QStringLiteral("icon-crop"));
    }
}

// May be called with no menu open. The pointer is cleared after the removal so that a second call
// has nothing to remove, and the stages' own menu is closed through their callback.
void MapLayer::CloseTapMenu()
{
    if (_tapMenu)
        Element::Remove(_tapMenu);
    _tapMenu = nullptr;
    if (_stages.closeMenu)
        _stages.closeMenu();
}

QAbstractButton *MapLayer::MapButton(const QString &name, const QString &text, std::function<void()> clicked)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, QStringLiteral("map-button"));
    // The layer is the context of the connection, so the handler is cut off when the layer is
    // destroyed, even if the button lives longer. The button has no parent yet; the caller puts it
    // into a row.
    connect(button, &QAbstractButton::clicked, this, std::move(clicked));
    return button;
}

// Has to run for each new view: the pass-through filter belongs to that view's gap widget. With
// the map off no more is built here, since ShowMapLayer makes the widgets when they are needed.
void MapLayer::MakeMap()
{
    if (QWidget *gap = _view.Find(QStringLiteral("village-middle-gap")))
        new MapPassThrough(this, gap);
    // The widgets of a former view went with it.
    _mapLabels.clear();
    if (_inMap)
        MakeWidgets();
}

void MapLayer::MakeWidgets()
{
    QWidget *layer = _view.Find(QStringLiteral("stage-layer"));
    QWidget *view = _view.Find(QStringLiteral("village"));
    // Both parents are looked up before anything is created, so a view that lacks one gets no
    // half-built map.
    if (!layer || !view)
        return;
    auto *touch = new MapTouch(this);
    touch->setObjectName(QStringLiteral("map-touch"));
    Classes::Set(touch, QStringLiteral("map-touch"));
    Placement::Fill(touch);
    Element::Add(layer, touch);
    _mapTouch = touch;
    // One label for each slot of the largest window, in the order of MapStage::IndexOf. A smaller
    // window leaves the outer labels hidden, so a change of radius needs no new widgets.
    _mapLabels.assign(MapStage::Side * MapStage::Side, nullptr);
    for (int i = 0; i < int(_mapLabels.size()); ++i) {
        auto *label = new Label;
        label->setObjectName(QStringLiteral("map-cell-") + QString::number(i));
        Element::IgnorePointer(label);
        Classes::Set(label, QStringLiteral("map-name"));
        label->setAlignment(Qt::AlignCenter);
        label->SetIsolated();
        label->setParent(touch);
        // "kv-display" records that the cell has a text, apart from whether the label is visible
        // now: PlaceMap hides a name that leaves the free area and needs this to bring it back.
        // "keep" marks the names that stay when the map is zoomed far out.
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
    centre->setLayoutDirection(Qt::LeftToRight);
    Element::Add(row, centre);
    QPointer<TextField> x = new TextField;
    QPointer<TextField> y = new TextField;
    for (auto [field, name, label, typed] :
        { std::tuple { x.data(), "map-x", "X", _typedX }, std::tuple { y.data(), "map-y", "Y", _typedY } }) {
        field->setObjectName(QString::fromLatin1(name));
        field->SetLabel(QString::fromLatin1(label));
        field->SetMaxLength(5);
        // What stood in the field when DropWidgets last ran comes back, so leaving the map does
        // not lose a half-typed coordinate.
        field->SetValue(typed);
        Classes::Set(field, QStringLiteral("map-coord"));
        Style::Of(field).Width(120);
        // A coordinate reads left to right ("-7", not "7-").
        if (QWidget *editor = field->Editor())
            editor->setLayoutDirection(Qt::LeftToRight);
        Element::Add(row, field);
    }
    QPointer<MapLayer> self(this);
    // The handler holds the layer and both fields weakly. A field that is gone or whose text is no
    // number gives an empty value, and then the toast asks for both coordinates; no map is opened
    // with just one.
    QAbstractButton *go = MapButton(QStringLiteral("map-go"), QStringLiteral("اذهب"), [self, x, y] {
        if (!self)
            return;
        const auto gx = x ? UiKit::Number(x->Value()) : std::nullopt;
        const auto gy = y ? UiKit::Number(y->Value()) : std::nullopt;
        if (gx && gy)
            self->_nav->OpenMap(gx, gy, std::nullopt);
        else
            self->_host->Toast(QStringLiteral("اكتب الإحداثيّتين."));
    });
    Classes::Add(go, QStringLiteral("primary"));
    Element::Add(row, go);
    Element::Add(row, MapButton(QStringLiteral("map-home"), QStringLiteral("قريتي"), [self] {
        if (self)
            self->_nav->OpenMap(std::nullopt, std::nullopt, std::nullopt);
    }));
    // The two button factors are inverses: 0.7407407 * 1.35 is about 1, so by the factors alone
    // one press each way returns to the same level. Below 1 brings the map nearer.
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
            self->_screens.Get<MapViewsScreen>().OpenCrops();
    }));
    Element::Add(bar, row);
    // The top of 0 is a start value; PlaceMap moves the bar under "village-top" once that has a
    // height.
    Placement::Set(bar, Edges { .left = Length::Px(0), .right = Length::Px(0), .top = Length::Px(0) });
    Element::Insert(view, 1, bar);
    // Second from the bottom: over the stage, under the village view's own elements and sheets.
    if (QWidget *top = _view.Find(QStringLiteral("village-top")))
        bar->stackUnder(top);
    // Owned by the bar, so the watch on the root and the other bars ends when the bar is
    // destroyed, and each new set of widgets gets its own.
    new FollowBars(this, bar,
        { _view.Find(QStringLiteral("village-top")), _view.Find(QStringLiteral("nav")), _host->Root() });
    _mapBar = bar;
    // Both start hidden. ShowMapLayer displays them right after it has called this; after MakeMap
    // they stay hidden until ShowMapLayer(true) runs.
    Element::SetDisplayed(bar, false);
    Element::SetDisplayed(touch, false);
    // The new labels have no geometry. With the old key an unchanged layout would look already
    // placed and PlaceMap would skip them.
    _placedFor.clear();
    // The names of the window last drawn stand again until the next one comes.
    if (_mapWindow)
        DrawNames(*_mapWindow);
}

void MapLayer::DropWidgets()
{
    // Read before the bar is removed, as the fields go with it. With no bar the texts saved
    // earlier stay as they are.
    if (auto *x = _mapBar ? Element::Q<TextField>(_mapBar, QStringLiteral("map-x")) : nullptr)
        _typedX = x->Value();
    if (auto *y = _mapBar ? Element::Q<TextField>(_mapBar, QStringLiteral("map-y")) : nullptr)
        _typedY = y->Value();
    // The names and the tap menu are the touch surface's children.
    Element::Remove(_mapTouch);
    Element::Remove(_mapBar);
    _mapTouch = nullptr;
    _mapBar = nullptr;
    // Swapping with an empty vector gives back the memory too; clear() would keep the capacity.
    std::vector<QPointer<QLabel>>().swap(_mapLabels);
}

QCoro::Task<void> MapLayer::LoadMapAsync(
    std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    // Requests can overlap. If a second drag asks while the first answer is under way, _mapAsked
    // is 2 when answer 1 arrives with asked = 1, and that answer is dropped, be it a window or a
    // failure.
    const qint32 asked = ++_mapAsked;
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    // Taken before the wait and tested first after it: the layer or the client may go away
    // meanwhile, and the other conditions already read members.
    const Guard alive { this, api };
    auto result = co_await api->MapAsync(_village->VillageId(), x, y, cell, false, _host->Ct(), 10);
    // Only the newest request, while the view is shown and the layer is on.
    if (!alive || asked != _mapAsked || !_village->Shown() || !_inMap)
        co_return;
    if (!result.Ok()) {
        // The drag left the board slid towards a window that is not coming. Both copies of the
        // slide go back to zero, so the old window, still kept in _mapWindow, stands centred again
        // and the next drag starts from there.
        _gestures->ResetSlide();
        if (_map)
            _map->Slide(Vec3 {});
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // An answer without a body is drawn as a default window rather than treated as a failure.
    DrawMap(result.Value().value_or(MapWindowResponse {}));
}

void MapLayer::DrawMap(const MapWindowResponse &window)
{
    // A copy is kept because later taps, drags and newly built labels read it long after the
    // answer is gone.
    _mapWindow = window;
    _mapX = window.X;
    _mapY = window.Y;
    // A drag of two cells left the slide at 4.4. The new window is centred two cells over, so its
    // cells at slide 0 fall where the old ones stood, and the board does not seem to jump.
    _gestures->ResetSlide();
    // Without a map stage every stage call is skipped; the labels still follow the window.
    if (_map) {
        _map->Slide(Vec3 {});
        _map->Size(window.Radius);
        // Runs over the largest radius, not the window's: slots outside a smaller window get the
        // empty Show below, which clears what a larger window left there.
        for (int dx = -MapStage::MaxRadius; dx <= MapStage::MaxRadius; ++dx)
            for (int dy = -MapStage::MaxRadius; dy <= MapStage::MaxRadius; ++dy) {
                if (const MapCellState *cell = CellOf(window, dx, dy))
                    _map->Show(dx, dy, cell->Kind, cell->Image, cell->Size, cell->WonderPlan, cell->Relation,
                        cell->Mark, cell->TribeId);
                else
                    _map->Show(dx, dy, QString(), 0, 0, false, QString(), QString(), 0);
            }
    }
    DrawNames(window);
    _placedFor.clear(); // the new names are placed by the next placement
    if (_map) {
        std::vector<MapMarch> marches;
        // The offsets come as 64-bit numbers. Clamping keeps the direction of a march that is out
        // of range: 3000000000 becomes 2147483647, where a plain cast would give a negative
        // number.
        const auto narrow = [](qint64 v) {
            return int(
                std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        };
        for (const auto &m : window.Moves)
            marches.emplace_back(m.Kind, m.Outgoing, m.Known,
                std::pair { narrow(m.FromDx), narrow(m.FromDy) },
                std::pair { narrow(m.ToDx), narrow(m.ToDy) }, double(m.Remaining), double(m.Total), m.Public,
                m.Tribe);
        _map->Marches(marches);
    }
    // Comes last, so that the slide, the size and the names it works from are those of the new
    // window.
    Place();
}

void MapLayer::DrawNames(const MapWindowResponse &window)
{
    // Cleared first, because the loop below skips cells the window has no record for, and their
    // labels would keep the former names.
    for (const auto &label : _mapLabels)
        if (label) {
            label->setProperty("kv-display", false);
            label->hide();
        }
    for (int dx = -MapStage::MaxRadius; dx <= MapStage::MaxRadius; ++dx) {
        for (int dy = -MapStage::MaxRadius; dy <= MapStage::MaxRadius; ++dy) {
            const MapCellState *drawn = CellOf(window, dx, dy);
            // The label list is empty while the widgets are dropped, so the size is checked before
            // the index is used; then no name is drawn.
            QLabel *label = drawn && _mapLabels.size() > size_t(MapStage::IndexOf(dx, dy))
                ? _mapLabels[MapStage::IndexOf(dx, dy)].data()
                : nullptr;
            if (!label)
                continue;
            const MapCellState &cell = *drawn;
            QString marker;
            if (cell.Marker == QLatin1String("raid"))
                marker = QStringLiteral("نهب");
            else if (cell.Marker == QLatin1String("reinforce"))
                marker = QStringLiteral("تعزيز");
            else if (cell.Marker == QLatin1String("spy"))
                marker = QStringLiteral("تجسّس");
            QString name;
            if (cell.Kind == QLatin1String("village")) {
                name = cell.PlayerName;
                if (!cell.AllianceName.isEmpty())
                    name += QStringLiteral(" [") + cell.AllianceName + QLatin1Char(']');
            }
            QString text = name;
            // A village with an alliance and a marker reads "name [alliance]  ·  marker"; a cell
            // without a name shows its marker alone.
            if (!marker.isEmpty())
                text = name.isEmpty() ? marker : name + QStringLiteral("  ·  ") + marker;
            label->setText(text);
            Classes::Enable(label, QStringLiteral("own"), cell.Relation == QLatin1String("own"));
            Classes::Enable(label, QStringLiteral("ally"),
                cell.Relation == QLatin1String("ally") || cell.Relation == QLatin1String("pact"));
            Classes::Enable(label, QStringLiteral("war"), cell.Relation == QLatin1String("war"));
            Classes::Enable(label, QStringLiteral("marked"), !marker.isEmpty());
            MapShieldMark(label, cell.Kind == QLatin1String("village") && cell.Protected);
            // One's own cells and the marked ones keep their names at a far zoom, where PlaceMap
            // hides the others.
            label->setProperty("keep", cell.Relation == QLatin1String("own") || !marker.isEmpty());
            label->setProperty("kv-display", !text.isEmpty());
            // Shown by its text alone for now; the next PlaceMap decides whether its spot is in
            // view.
            label->setVisible(!text.isEmpty());
        }
    }
    if (auto *centre = qobject_cast<QLabel *>(_view.Find(QStringLiteral("map-centre"))))
        centre->setText(UiKit::Coords(window.X, window.Y));
}

void MapLayer::MapShieldMark(QWidget *label, bool shielded)
{
    if (!label)
        return;
    // The mark is a child of the label and is reused: once made it is shown or hidden as windows
    // come and go, never built twice for one label.
    QWidget *mark = Element::Q(label, QStringLiteral("shield-mark"));
    // Made for the first shielded village a name shows, not for every cell of the window.
    if (!mark && !shielded) {
        label->setToolTip(QString());
        return;
    }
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
    mark->setVisible(shielded);
    label->setToolTip(shielded ? QStringLiteral("تحت حماية المبتدئين: لا يمكن مهاجمته") : QString());
}

void MapLayer::PlaceMap(int width, int height)
{
    // The free rectangle divides by the height: nothing until the root has a size.
    QWidget *root = _host->Root();
    if (width <= 0 || height <= 0 || !_map || !_mapBar || !root)
        return;
    const QRect top = InRoot(_view.Kept(QStringLiteral("village-top")), root);
    const QRect nav = InRoot(_view.Kept(QStringLiteral("nav")), root);
    // Before the first layout the bars have no height. Nothing is stored in _placedFor yet, so the
    // next call tries again.
    if (top.height() <= 0 || nav.height() <= 0)
        return;
    const double barTop = top.y() + top.height() + Scale::Exact(6);
    if (Placement *p = Placement::Of(_mapBar)) {
        Edges e = p->Current();
        const QRect viewBox = InRoot(_view.View(), root);
        e.top = Length::Win(barTop - viewBox.y());
        // Compared with the current value first, so that repeated placements in an unchanged
        // layout do not set the bar's position again.
        if (!e.top || !p->Current().top || p->Current().top->value != e.top->value
            || !p->Current().top->window)
            Placement::Set(_mapBar, e);
    }
    const double barHeight = std::max(0, _mapBar->height());
    const double w = width, h = height;
    // The view rectangle is in fractions of the height, counted from the bottom. With h = 1000,
    // the nav at 900 and the map bar ending at 150, bottom is 100 * 0.5 / 1000 = 0.05 and upper is
    // 0.85, so the view is 0.8 high. Halving lets the map run on behind the upper half of the
    // strip that starts at the nav.
    const double bottom = Clamp01((h - nav.y()) * 0.5 / h);
    const double upper = Clamp01(1 - (barTop + barHeight) / h);
    _map->Frame(w / h, ViewRect { 0, bottom, 1, upper - bottom });
    OrthoCamera &camera = _map->View();
    // The width of one cell on screen, measured between the centre slot and its neighbour; it
    // limits how wide a name may grow.
    const double cellPx = std::abs(camera.Project(_map->SlotTop(MapStage::IndexOf(1, 0))).x
                              - camera.Project(_map->SlotTop(MapStage::IndexOf(0, 0))).x)
        * w;
    // The names move only with the layout, the camera or the board: placed once for each
    // (a new window's names clear the key).
    const Vec3 board = _map->board ? _map->board->LocalPosition() : Vec3 {};
    const QPoint touchAt = _mapTouch ? _mapTouch->mapTo(root, QPoint()) : QPoint();
    // Whatever a name's place or size is worked out from belongs in this key; an input left out
    // would leave the names standing when it changes. An empty key never equals it, which is how
    // clearing _placedFor forces a placement.
    std::vector<double> placedFor { -1, w, h, double(top.y()), double(top.height()), double(nav.y()),
        barHeight, Scale::Exact(1), _map->ZoomLevel(), camera.size, camera.aspect, camera.position.x,
        camera.position.y, camera.position.z, camera.rotation.w, camera.rotation.x, camera.rotation.y,
        camera.rotation.z, board.x, board.z, double(touchAt.x()), double(touchAt.y()) };
    // The camera has been framed by now, so this skips just the names.
    if (placedFor == _placedFor)
        return;
    _placedFor = std::move(placedFor);
    // In the table's own precision: a zoom of exactly 2.6 still shows every name.
    const bool far = float(_map->ZoomLevel()) > VillageTables::NamesUpTo;
    const bool small = _map->ZoomLevel() > 3.5;
    const double margin = Scale::Exact(12);
    // At scale 1, cells 50 pixels wide allow names of 90; cells of 20 would allow 36, so the floor
    // of 60 applies.
    const int maxWidth = int(std::max(Scale::Exact(60), cellPx * 1.8));
    for (int i = 0; i < int(_mapLabels.size()); ++i) {
        QLabel *label = _mapLabels[i];
        if (!label || !label->property("kv-display").toBool())
            continue;
        const Vec3 p = camera.Project(_map->SlotTop(i));
        const double left = p.x * w;
        // The projection counts upwards and widgets downwards: p.y = 0.75 with h = 1000 is 250
        // from the top.
        const double at = (1 - p.y) * h;
        // The name's anchor must lie in front of the camera and inside the free area between the
        // map bar and the nav, with a margin at both. Sideways just the anchor is tested, so a
        // name may run over the edge.
        const bool visible = left > 0 && left < w && p.z > 0 && at > barTop + barHeight + margin
            && at < nav.y() - margin && (!far || label->property("keep").toBool());
        // Changed before the label is measured, since the class can alter its text size, and only
        // when it differs, so that an unchanged label is not styled again.
        if (Classes::Has(label, QStringLiteral("small")) != small)
            Classes::Enable(label, QStringLiteral("small"), small);
        label->setMaximumWidth(maxWidth);
        // A name wider than its room breaks onto a second line rather than losing its end.
        label->setWordWrap(false);
        QSize size = label->sizeHint();
        if (size.width() > maxWidth) {
            label->setWordWrap(true);
            size = QSize(maxWidth, label->heightForWidth(maxWidth));
        }
        const QPoint origin = _mapTouch ? _mapTouch->mapTo(root, QPoint()) : QPoint();
        // Centred on the slot, with its top at the slot's point, then moved from root pixels to
        // those of the touch surface, the label's parent: left 300 and width 80 give 260 less the
        // surface's own x.
        label->setGeometry(int(std::lround(left - size.width() / 2.0)) - origin.x(),
            int(std::lround(at)) - origin.y(), size.width(), size.height());
        // Just the visibility changes; "kv-display" stays set, so the name returns when its slot
        // comes back into view.
        label->setVisible(visible);
    }
}

Ray MapLayer::MapRay(QPointF position)
{
    // Placing first brings the camera in line with the present layout; with a stale frame, a tap
    // after a resize would land on the wrong cell.
    Place();
    const QWidget *root = _host->Root();
    // At least 1, so a root that is missing or has no size yet does not divide by zero.
    const double w = std::max(1, root ? root->width() : 0);
    const double h = std::max(1, root ? root->height() : 0);
    if (!_map)
        return Ray {};
    // Viewport points are fractions with y upwards: (250, 100) in a root of 1000 by 500 becomes
    // (0.25, 0.8).
    return _map->View().ViewportRay(Vec2 { position.x() / w, 1 - position.y() / h });
}

void MapLayer::MapDown(int pointer, QPointF position)
{
    _gestures->Down(pointer, Vec2 { position.x(), position.y() });
}

void MapLayer::MapMove(int pointer, QPointF position)
{
    _gestures->Move(pointer, Vec2 { position.x(), position.y() });
}

void MapLayer::MapUp(int pointer, QPointF position)
{
    _gestures->Up(pointer, Vec2 { position.x(), position.y() });
}

void MapLayer::MapCancel(int pointer)
{
    _gestures->Cancel(pointer);
}

void MapLayer::MapWheel(double deltaY)
{
    _gestures->Wheel(deltaY);
}

double MapLayer::Spread() const
{
    return _gestures->Spread();
}

// Ends the press without taking the finger out of the gestures' list; just MapUp and MapCancel do
// that. With released false a drag still settles, but a press that did not move is no tap.
void MapLayer::EndDrag(bool released, QPointF position)
{
    _gestures->EndDrag(released, Vec2 { position.x(), position.y() });
}

// Multiplies the present level, so equal factors give equal steps at each zoom. Does nothing until
// a window is drawn.
void MapLayer::ZoomBy(double factor)
{
    _gestures->ZoomBy(factor);
}
