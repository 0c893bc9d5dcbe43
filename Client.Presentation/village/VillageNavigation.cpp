// Every way out of the village view: the HUD and dock buttons, the "more" sheet, the credits, the
// player ring, the village list, the side orb and shortcuts, and the access keys.
#include "village/VillageNavigation.h"

#include "village/VillageScreen.h"

#include "kit/Dialogs.h"
#include "kit/UiKit.h"
#include "market/StoreScreen.h"
#include "player/CodexScreen.h"
#include "player/QuestsScreen.h"
#include "player/StatisticsScreen.h"
#include "player/WorldScreen.h"
#include "social/SocialScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/PassThrough.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Runs an action on every geometry change of the watched element.
class GeometryWatch : public QObject {
public:
    // The owner is the parent, so the watch dies with it; Qt then drops the filter from the
    // watched widget by itself. If the watched widget goes first, the watch stays idle until the
    // owner is deleted.
    GeometryWatch(QWidget *watched, QObject *owner, std::function<void()> act)
        : QObject(owner)
        , _act(std::move(act))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // LayoutRequest is included because children can ask for a new layout while the watched
        // widget keeps its own size and place.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move
            || event->type() == QEvent::LayoutRequest)
            _act();
        // Returning false lets the event go on to the widget; true would swallow its resizes and
        // layout requests.
        return false;
    }

private:
    std::function<void()> _act;
};

// The rectangle of w in root's coordinates, in widget pixels. The root must be an ancestor of w,
// as mapTo demands. Callers convert the values with Scale::ToReference before they use them as
// Length::Px.
QRectF BoundsIn(const QWidget *w, const QWidget *root)
{
    return QRectF(w->mapTo(root, QPoint(0, 0)), QSizeF(w->size()));
}

// Fills the parent but for a margin of inset reference pixels on every side.
void Inset(QWidget *w, double inset)
{
    Edges e;
    e.left = e.right = e.top = e.bottom = Length::Px(inset);
    Placement::Set(w, e);
}

// A button laid out as a column of its children, edge to edge.
template <class B> B *Holding(B *button)
{
    // A layout built with a parent installs itself on that parent, so the button must not have a
    // layout yet. The button comes back with its own type, which lets callers write Holding(new
    // Button) in one expression.
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return button;
}

// A label that takes no presses, so a press on it reaches the button or row it lies on. It has no
// parent yet: the caller must add it to one.
Label *Passive(const QString &text, const QString &classes)
{
    auto *label = new Label(text);
    Classes::Set(label, classes);
    Element::IgnorePointer(label);
    return label;
}

} // namespace

// Only a reference is kept, and the handlers set up below reach the game through it, so the screen
// must outlive this object.
VillageNavigation::VillageNavigation(VillageScreen &screen)
    : _v(screen)
{
}

// ---- the fixed buttons ----

void VillageNavigation::WireNavigation()
{
    // Handlers hold this guarded pointer and test it before they touch the object, which covers
    // callbacks that do not end with a Qt connection, such as taps and dialog answers.
    QPointer<VillageNavigation> self(this);
    auto click = [this, self](const char *name, std::function<void(VillageScreen &)> act) {
        // A name that is not found, or is not a button, is passed over in silence, so a layout may
        // leave buttons out. Each run connects anew: a second run on the same buttons would make
        // one press act twice.
        if (auto *b = qobject_cast<QAbstractButton *>(_v.Find(QString::fromLatin1(name))))
            connect(b, &QAbstractButton::clicked, this, [self, act] {
                if (self)
                    act(self->_v);
            });
    };
    // A toggle with one exception. From the map it leads to the centre whatever was shown before;
    // off the map it swaps: in the centre gives ShowCentre(false), outside it gives
    // ShowCentre(true).
    click("nav-village2", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Stage().ShowCentre(s.Map().InMap() || !s.Stage().InCentre());
    });
    // Unlike nav-village2 this never toggles: pressed in the centre, it stays there.
    click("village-centre", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Stage().ShowCentre(true);
    });
    click("nav-map", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.OpenMap(std::nullopt, std::nullopt, std::nullopt);
    });
    // Wired even though MakeDock hides this button; the same target is then reached from the
    // "more" sheet.
    click("nav-statistics", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Navigation().OpenStatisticsTarget();
    });
    click("nav-reports", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Screen<SocialScreen>().OpenReports(0);
    });
    click("nav-messages", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Screen<SocialScreen>().OpenMessages(false);
    });
    click("gold", [](VillageScreen &s) { s.Screen<StoreScreen>().Open(QStringLiteral("balance")); });
    click("ban-chip", [](VillageScreen &s) { s.Hud().OpenBanned(); });
    click("news", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Navigation().OpenNewsTarget();
    });
    click("villages-overview", [](VillageScreen &s) {
        s.ShowDrawer(QString());
        s.Screen<WorldScreen>().OpenOverview(0);
    });
    // The drawer is not dismissed here because OpenPlayerMenu does that itself, and does it only
    // when it opens the ring, not when it closes it.
    click("avatar", [](VillageScreen &s) { s.Navigation().OpenPlayerMenu(); });
    click("drawer-close", [](VillageScreen &s) { s.ShowDrawer(QString()); });
    // Both alerts lead to the same drawer, since attacks and reinforcements are listed together
    // under movements.
    click("attack-alert", [](VillageScreen &s) { s.ShowDrawer(QStringLiteral("movements")); });
    click("reinforce-alert", [](VillageScreen &s) { s.ShowDrawer(QStringLiteral("movements")); });
    click("build-chip", [](VillageScreen &s) { s.ShowDrawer(QStringLiteral("builds")); });
    click("protection-chip",
        [](VillageScreen &s) { s.Screen<StoreScreen>().Open(QStringLiteral("protection")); });
    // The buttons made here connect their own clicks, so they need no entry above. MakeDock looks
    // for one of them, shortcut-guide, and so has to run after this.
    MakeShortcuts();
    WireAccessKeys();
}

void VillageNavigation::OpenStatisticsTarget()
{
    // Every way in from the village view starts on all tribes.
    _v.Screen<StatisticsScreen>().ResetTribe();
    // The tribe is reset before opening, so a choice left from an earlier visit does not carry
    // over.
    _v.Screen<StatisticsScreen>().Open(0, -1);
}

// The target is chosen at the moment of the press. Once the game is over, both the news button and
// the "more-news" tile lead to the end-of-round panel, though the tile keeps its news title.
void VillageNavigation::OpenNewsTarget()
{
    if (_v.Hud().GameOver())
        _v.OpenWork(QString(VillageTables::OverPanel), 0, QStringLiteral("نهاية الجولة"));
    else
        _v.OpenWork(QString(VillageTables::NewsPanel), 0, QStringLiteral("الأخبار"));
}

// Adapts the wired view to the dock: it hides what the "more" sheet offers instead and makes
// further parts pressable. It works on elements found by name, so it must follow WireNavigation,
// which creates the guide shortcut hidden here.
void VillageNavigation::MakeDock()
{
    QPointer<VillageNavigation> self(this);
    if (auto *more = qobject_cast<QAbstractButton *>(_v.Find(QStringLiteral("nav-more"))))
        connect(more, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->OpenMore();
        });
    if (QWidget *statistics = _v.Find(QStringLiteral("nav-statistics")))
        Element::SetDisplayed(statistics, false);
    // The holder is hidden rather than the button, because the caption is the button's sibling and
    // would otherwise stay on the screen alone.
    if (QWidget *guide = _v.Find(QStringLiteral("shortcut-guide")))
        if (QWidget *holder = Element::ParentOf(guide))
            Element::SetDisplayed(holder, false);
    if (QWidget *resources = _v.Find(QStringLiteral("resources"))) {
        // The strip must accept the pointer before a tap on it can be noticed.
        Element::IgnorePointer(resources, false);
        Tap::On(resources, [self] {
            if (self)
                self->_v.Hud().ToggleTab(QStringLiteral("production"));
        });
    }
    // A navigation button's counter stands on its icon's corner, not in the column under the
    // caption, where it pushed the icon onto the caption and hung at the screen's edge.
    if (QWidget *nav = _v.Find(QStringLiteral("nav")))
        for (QWidget *button : Element::QAllClass(nav, QStringLiteral("nav-button")))
            if (QWidget *count = Element::QClass(button, QStringLiteral("nav-count"));
                count && !Placement::IsPlaced(count)) {
                // The counter leaves the column before it is placed, so the layout no longer
                // reserves room for it. The IsPlaced test above skips counters already moved, so a
                // repeated call does not move them again.
                if (QWidget *body = count->parentWidget(); body && body->layout())
                    body->layout()->removeWidget(count);
                Edges e;
                e.top = Length::Px(0);
                // Measured from the right edge as a share of the button: on a button 200 wide the
                // counter ends 110 from the right, which is 90 from the left, and grows leftwards
                // with more digits.
                e.right = Length::Pct(55);
                Placement::Set(count, e);
                count->setParent(button);
                // Reparenting does not promise a place above the icon, so the counter is raised to
                // be drawn over its siblings.
                count->raise();
            }
    _v.Hud().MakeArmyTabs();
    _v.Live().MakeSignal();
    MakeVillageSwitcher();
}

// ---- the village list ----

void VillageNavigation::MakeVillageSwitcher()
{
    QWidget *player = _v.Root() ? Element::QClass(_v.Root(), QStringLiteral("player-text")) : nullptr;
    if (!player)
        return;
    // The text block has to accept the pointer, as it now works as the button that opens the list.
    Element::IgnorePointer(player, false);
    Classes::Add(player, QStringLiteral("village-switch"));
    if (QWidget *row = Element::QClass(player, QStringLiteral("village-title-row"));
        row && !Element::Q(row, QStringLiteral("village-chevron"))) {
        // Looked up by name first, so the row gets one chevron however often this runs. It is
        // passive, so a press on it is not lost to the arrow.
        Label *chevron = Passive(QStringLiteral("‹"), QStringLiteral("village-chevron"));
        chevron->setObjectName(QStringLiteral("village-chevron"));
        Element::Add(row, chevron);
    }
    QPointer<VillageNavigation> self(this);
    Tap::On(player, [self] {
        if (self)
            self->ToggleVillageList();
    });
}

// Opens the list or closes the open one. No flag is kept: the list counts as open while an element
// with its name is in the tree, so removing that element is enough to reset the state.
void VillageNavigation::ToggleVillageList()
{
    if (!_v.Root())
        return;
    if (Element::Q(_v.Root(), QString(VillageTables::VillageListName))) {
        CloseVillageList();
        return;
    }
    // With no village loaded, or no villages in its frame, nothing opens, and the drawer and the
    // ring stay as they were.
    if (!_v.Village() || _v.Village()->Frame.Villages.isEmpty())
        return;
    // The drawer and the player ring give way first. OpenPlayerMenu does the same to this list, so
    // the two overlays do not lie over each other.
    _v.ShowDrawer(QString());
    CloseHeroRing();
    QPointer<VillageNavigation> self(this);

    auto *veil = new Box;
    // The name goes to the veil and not to the panel, because ToggleVillageList and
    // CloseVillageList look for it: removing the veil takes the panel and its rows along.
    veil->setObjectName(QString(VillageTables::VillageListName));
    Classes::Set(veil, QStringLiteral("village-list-veil"));
    // Qt paints a style sheet background on a plain widget subclass only with this attribute.
    veil->setAttribute(Qt::WA_StyledBackground);
    Placement::Fill(veil);
    FieldSheets::OnShadePress(veil, [self] {
        if (self)
            self->CloseVillageList();
    });

    auto *panel = Box::Column();
    panel->setObjectName(QStringLiteral("village-list-panel"));
    Classes::Set(panel, QStringLiteral("village-list"));
    // Keeps a press that nothing in the panel handles from rising to its parent, the veil, where a
    // press closes the list.
    panel->setAttribute(Qt::WA_NoMousePropagation);
    QWidget *player = Element::QClass(_v.Root(), QStringLiteral("player-text"));
    Edges at;
    at.width = Length::Px(600);
    if (player) {
        const QRectF b = BoundsIn(player, _v.Root());
        // The panel hangs 10 reference pixels under the player text with the right edges in line.
        // The right inset is counted from the root's right edge: a root 1000 wide and a text
        // ending at 980 give 20, then converted to reference pixels.
        at.top = Length::Px(Scale::ToReference(b.bottom()) + 10);
        at.right = Length::Px(Scale::ToReference(_v.Root()->width() - b.right()));
    } else {
        at.top = Length::Px(10);
        at.right = Length::Px(0);
    }
    Placement::Set(panel, at);

    const auto &villages = _v.Village()->Frame.Villages;
    Element::Add(panel,
        Passive(QStringLiteral("قراك (") + QString::number(villages.size()) + QStringLiteral(")"),
            QStringLiteral("village-list-head")));
    auto *scroll = new ScrollView;
    scroll->setObjectName(QStringLiteral("village-list-scroll"));
    Classes::Set(scroll, QStringLiteral("village-list-scroll"));
    // The scroll takes the panel's spare height over a minimum of 84 a row, counted for at most
    // six rows: 3 villages give 252, while 10 give 504.
    Grow::Set(scroll, 1);
    // Tall enough for a few rows; more scroll.
    Style::Of(scroll).MinSize(-1, std::min<qsizetype>(villages.size(), 6) * 84);
    for (const VillageLinkState &link : villages) {
        const bool current = link.Id == _v.VillageId();
        auto *row = Holding(new Button);
        row->setObjectName(QStringLiteral("village-row-") + QString::number(link.Id));
        QString classes = QStringLiteral("village-row");
        // The two marks are independent: the current village under attack carries both classes.
        if (current)
            classes += QStringLiteral(" current");
        if (link.IncomingAttacks > 0)
            classes += QStringLiteral(" danger");
        Classes::Set(row, classes);
        auto *body = Box::Row();
        Classes::Set(body, QStringLiteral("village-row-body"));
        // The body covers the whole row, so it must let presses through to the button beneath it.
        Element::IgnorePointer(body);
        Label *name = Passive(link.Name, QStringLiteral("village-row-name"));
        name->SetIsolated();
        Grow::Set(name, 1);
        Element::Add(body, name);
        Element::Add(body, Passive(UiKit::CoordsInText(link.X, link.Y), QStringLiteral("village-row-where")));
        // A row has room for one tag, and an attack outranks the current mark. A current village
        // under attack shows its attack count and is told apart by its class alone.
        if (link.IncomingAttacks > 0)
            Element::Add(body,
                Passive(QString::number(link.IncomingAttacks) + QStringLiteral(" هجوم"),
                    QStringLiteral("village-row-attacks")));
        else if (current)
            Element::Add(body, Passive(QStringLiteral("الحاليّة"), QStringLiteral("village-row-here")));
        Element::Add(row, body);
        // Copied out, since the handler runs long after this loop and must not hold on to a link
        // in the village state, which may have been replaced by then.
        const qint64 id = link.Id;
        connect(row, &QAbstractButton::clicked, this, [self, id] {
            if (!self)
                return;
            self->CloseVillageList();
            // Choosing the village already shown just closes the list and starts no new selection.
            if (id != self->_v.VillageId())
                self->_v.Run([self, id]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->_v.SelectVillageAsync(id);
                });
        });
        Element::Add(scroll, row);
    }
    Element::Add(panel, scroll);
    auto *overview = new Button(QStringLiteral("نظرة عامّة على القرى"));
    overview->setObjectName(QStringLiteral("village-list-overview"));
    Classes::Set(overview, QStringLiteral("village-list"));
    connect(overview, &QAbstractButton::clicked, this, [self] {
        if (!self)
            return;
        // The list is closed first, so it does not lie over the overview it leads to.
        self->CloseVillageList();
        self->_v.Screen<WorldScreen>().OpenOverview(0);
    });
    Element::Add(panel, overview);
    Element::Add(veil, panel);
    // The tree is built detached and joins the root complete; raising the veil then puts it above
    // what the root already holds.
    Element::Add(_v.Root(), veil);
    veil->raise();
    if (player)
        Classes::Add(player, QStringLiteral("open"));
    // The class comes about one frame later, so the veil first exists without it and the change of
    // style has a state to start from.
    ElementTimer::After(veil, 16, [veil] { Classes::Add(veil, QStringLiteral("shown")); });
}

// Harmless when no list is open: the veil and the "open" mark are looked up separately, and
// whichever is missing is skipped. Other overlays can therefore call it without asking first.
void VillageNavigation::CloseVillageList()
{
    if (!_v.Root())
        return;
    if (QWidget *list = Element::Q(_v.Root(), QString(VillageTables::VillageListName)))
        Element::Remove(list);
    if (QWidget *player = Element::QClass(_v.Root(), QStringLiteral("player-text")))
        Classes::Remove(player, QStringLiteral("open"));
}

// ---- the player ring ----

void VillageNavigation::OpenPlayerMenu()
{
    // Like the village list, the ring is a toggle whose state is the presence of its named element
    // in the tree.
    if (!_v.Root())
        return;
    if (Element::Q(_v.Root(), QString(VillageTables::RingName))) {
        CloseHeroRing();
        return;
    }
    _v.ShowDrawer(QString());
    CloseVillageList();
    QWidget *avatar = _v.Find(QStringLiteral("avatar"));
    if (!avatar)
        return;
    // The side of a ring button in reference pixels. What follows mixes two units: cx, cy, w, side
    // and reach are widget pixels for the geometry, while s stays in reference pixels for
    // placements.
    const double s = Classes::Has(_v.Root(), QStringLiteral("wide")) ? 68 : 80;
    const QRectF a = BoundsIn(avatar, _v.Root());
    const double cx = a.center().x();
    const double cy = a.center().y();
    const double w = a.width() / 2;
    const double side = Scale::Exact(s);
    // The distance from the avatar's centre to a button's centre: half the avatar, half the button
    // and a gap of 64. At a scale of 1, with an avatar 100 wide and s at 80, it is 50 + 40 + 64 =
    // 154.
    const double reach = w + side / 2 + Scale::Exact(64);
    QPointer<VillageNavigation> self(this);

    auto *ring = new Box;
    ring->setObjectName(QString(VillageTables::RingName));
    Classes::Set(ring, QStringLiteral("hero-ring"));
    ring->setAttribute(Qt::WA_StyledBackground);
    Placement::Fill(ring);
    FieldSheets::OnShadePress(ring, [self] {
        if (self)
            self->CloseHeroRing();
    });

    struct Item {
        QString name, icon, title;
        std::function<void(VillageScreen &)> act;
    };
    // The order matters: each entry takes the angle at its own index in PortraitRingAngles, so a
    // new entry needs an angle there too.
    const QList<Item> items = {
        { QStringLiteral("player-hero"), QStringLiteral("icon-swords"), QStringLiteral("البطل"),
            [](VillageScreen &v) { v.OpenHero(QStringLiteral("attributes")); } },
        { QStringLiteral("player-profile"), QStringLiteral("icon-profile"), QStringLiteral("ملفّي"),
            [](VillageScreen &v) { v.OpenProfile(0); } },
        { QStringLiteral("player-settings"), QStringLiteral("icon-settings"), QStringLiteral("الإعدادات"),
            [](VillageScreen &v) { v.Navigation().OpenSettings(); } },
        { QStringLiteral("player-signout"), QStringLiteral("icon-logout"), QStringLiteral("خروج"),
            [](VillageScreen &v) { v.Navigation().ConfirmSignOut(); } },
    };
    // Titles are remembered with their anchor points for a second pass, because their size can be
    // measured only after the ring has joined the root.
    std::vector<std::pair<QPointer<Label>, QPointF>> titles;
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        const double theta = double(VillageTables::PortraitRingAngles[size_t(i)]) * std::numbers::pi / 180.0;
        // Angles run counter-clockwise from the right; the sine is subtracted below because y
        // grows downwards. With the centre at (500, 300), reach 154 and side 80, 0 degrees puts
        // the corner at (614, 260) and 90 degrees at (460, 106).
        const double left = cx + reach * std::cos(theta) - side / 2;
        const double top = cy - reach * std::sin(theta) - side / 2;
        auto *holder = new Box;
        holder->setObjectName(item.name + QStringLiteral("-holder"));
        // As large as its button: not transparent, which would take the button's presses too.
        Classes::Set(holder, QStringLiteral("ring-item ring-folded"));
        Edges place;
        place.left = Length::Px(Scale::ToReference(left));
        place.top = Length::Px(Scale::ToReference(top));
        place.width = Length::Px(s);
        place.height = Length::Px(s);
        Placement::Set(holder, place);

        auto *button = new Button;
        button->setObjectName(item.name);
        Classes::Set(button,
            item.name == QLatin1String("player-signout") ? QStringLiteral("ring-button ring-danger")
                                                         : QStringLiteral("ring-button"));
        Edges fill;
        fill.left = fill.top = Length::Px(0);
        fill.width = fill.height = Length::Px(s);
        Placement::Set(button, fill);
        // Just under half the side: a radius past half, after rounding, is drawn square.
        Style::Of(button).Radius(s / 2 - 1);
        auto *icon = new Image;
        Classes::Set(icon, QStringLiteral("ring-icon ") + item.icon);
        Element::IgnorePointer(icon);
        Inset(icon, s * 0.25);
        Element::Add(button, icon);
        // A copy for the handler, as the list of items is local and ends with this method.
        const auto act = item.act;
        connect(button, &QAbstractButton::clicked, this, [self, act] {
            if (!self)
                return;
            // The ring goes before the action runs, so whatever the action opens does not appear
            // beneath it.
            self->CloseHeroRing();
            act(self->_v);
        });
        Element::Add(holder, button);

        // The title lies beyond the button, outside the holder: Qt clips a child to its parent, so
        // it is the ring's child, placed from the holder's corner.
        Label *title = Passive(item.title, QStringLiteral("ring-title"));
        title->setObjectName(item.name + QStringLiteral("-title"));
        // The anchor lies on the line from the avatar through the button's centre, half a side
        // plus RingTitleReach beyond that centre. It is in reference pixels, so the button's half
        // side is s / 2 and not side / 2.
        const QPointF point(
            Scale::ToReference(left) + s / 2 + (s / 2 + VillageTables::RingTitleReach) * std::cos(theta),
            Scale::ToReference(top) + s / 2 - (s / 2 + VillageTables::RingTitleReach) * std::sin(theta));
        Edges at;
        at.left = Length::Px(point.x());
        // A provisional place with the title's corner on the anchor; the pass after the loop
        // centres it.
        at.top = Length::Px(point.y());
        Placement::Set(title, at);
        titles.push_back({ title, point });

        Element::Add(ring, holder);
        Element::Add(ring, title);
        // Folded onto the avatar's centre, then out one after the other.
        const int dx = int(std::lround(cx - left));
        // The offset runs from the holder's corner to the avatar's centre: corner (614, 260) and
        // centre (500, 300) give (-114, 40). The title gets the same offset, so it keeps its
        // distance from the button while both move.
        const int dy = int(std::lround(cy - top));
        for (QWidget *part : { static_cast<QWidget *>(holder), static_cast<QWidget *>(title) })
            Element::SetTranslate(part, dx, dy);
        // The timer is set on the holder, but the title is a separate child of the ring and may be
        // gone on its own, hence the guarded pointer.
        QPointer<QWidget> label(title);
        // The start is staggered by index: 20, 65, 110 and 155 milliseconds for the four buttons.
        ElementTimer::After(holder, 45 * i + 20, [holder, label] {
            Classes::Remove(holder, QStringLiteral("ring-folded"));
            Element::SetTranslate(holder, 0, 0);
            if (label)
                Element::SetTranslate(label, 0, 0);
        });
    }
    Element::Add(_v.Root(), ring);
    ring->raise();
    // Each title stands on its point by its middle, so it reads outward from the ring and not
    // back over its button; its themed size is known once it is in the themed tree.
    for (const auto &[title, point] : titles)
        if (title) {
            // Applies the style sheet now; otherwise the size hint could still be that of the
            // unthemed font.
            title->ensurePolished();
            const QSize hint = title->sizeHint();
            // Kept on the screen when the ring reaches past its edge.
            const QSizeF room = Scale::ReferenceSize(_v.Root());
            const double w = Scale::ToReference(hint.width()), h = Scale::ToReference(hint.height());
            Edges at;
            // With a screen 1000 wide, a title 120 wide and its anchor at 980, centring gives 920
            // and the clamp brings it back to 880. The inner max keeps the upper bound from
            // falling below 0, which std::clamp does not allow, when a title is larger than the
            // screen.
            at.left = Length::Px(std::clamp(point.x() - w / 2, 0.0, std::max(0.0, room.width() - w)));
            at.top = Length::Px(std::clamp(point.y() - h / 2, 0.0, std::max(0.0, room.height() - h)));
            Placement::Set(title, at);
        }
    Classes::Add(avatar, QStringLiteral("ring-open"));
    ElementTimer::After(ring, 16, [ring] { Classes::Add(ring, QStringLiteral("shown")); });
}

// The counterpart of CloseVillageList: it may be called with no ring open, and it clears the
// avatar's mark even then.
void VillageNavigation::CloseHeroRing()
{
    if (!_v.Root())
        return;
    if (QWidget *ring = Element::Q(_v.Root(), QString(VillageTables::RingName)))
        Element::Remove(ring);
    if (QWidget *avatar = _v.Find(QStringLiteral("avatar")))
        Classes::Remove(avatar, QStringLiteral("ring-open"));
}

// ---- sheets ----

void VillageNavigation::OpenMore()
{
    _v.ShowDrawer(QString());
    const IScreenHost::Sheet sheet = _v.OpenSheetScreen(
        QStringLiteral("more"), QStringLiteral("المزيد"), QStringLiteral("كلّ ما في المملكة"));
    // Without a body there is no sheet to fill, so the tiles are not built.
    if (!sheet.body)
        return;
    QWidget *grid = MenuGrid(sheet.body);
    MenuTile(grid, QStringLiteral("more-statistics"), QStringLiteral("icon-statistics"),
        QStringLiteral("الإحصائيّات"), QStringLiteral("ترتيب اللاعبين والتحالفات"), false,
        [](VillageScreen &v) { v.Navigation().OpenStatisticsTarget(); });
    MenuTile(grid, QStringLiteral("more-guide"), QStringLiteral("icon-info"), QStringLiteral("الدليل"),
        QStringLiteral("كيف تعمل اللعبة"), false,
        [](VillageScreen &v) { v.Screen<CodexScreen>().Open(0, 0); });
    MenuTile(grid, QStringLiteral("more-news"), QStringLiteral("icon-news"), QStringLiteral("الأخبار"),
        QStringLiteral("أخبار العالم"), false, [](VillageScreen &v) { v.Navigation().OpenNewsTarget(); });
    MenuTile(grid, QStringLiteral("more-profile"), QStringLiteral("icon-profile"), QStringLiteral("ملفّي"),
        QStringLiteral("بطاقتك وإنجازاتك"), false, [](VillageScreen &v) { v.OpenProfile(0); });
    MenuTile(grid, QStringLiteral("more-settings"), QStringLiteral("icon-settings"),
        QStringLiteral("الإعدادات"), QStringLiteral("الصوت والتنبيهات والحساب"), false,
        [](VillageScreen &v) { v.Navigation().OpenSettings(); });
}

QWidget *VillageNavigation::MenuGrid(QWidget *body)
{
    auto *grid = Box::Flow();
    grid->setObjectName(QStringLiteral("menu-grid"));
    Classes::Set(grid, QStringLiteral("menu-grid"));
    // The grid has to be in its layout before the alignment is set, because QLayout::setAlignment
    // finds a widget only among those it already holds. The holder is asked from the grid, as it
    // need not be the body itself.
    Element::Add(body, grid);
    // The tiles start under the sheet's head, not in its middle.
    if (QWidget *holder = grid->parentWidget(); holder && holder->layout())
        holder->layout()->setAlignment(grid, Qt::AlignTop);
    return grid;
}

// Adds one tile to the grid, with the action to run on a press; alarm merely picks the danger
// style. The icon and labels ignore the pointer, so the whole tile acts as one button.
void VillageNavigation::MenuTile(QWidget *grid, const QString &name, const QString &icon,
    const QString &title, const QString &line, bool alarm, std::function<void(VillageScreen &)> open)
{
    auto *tile = Holding(new Button);
    tile->setObjectName(name);
    // The tiles of a row share its width, so the rows end evenly on both sides.
    Grow::Set(tile, 1);
    Classes::Set(tile, alarm ? QStringLiteral("menu-tile danger") : QStringLiteral("menu-tile"));
    auto *image = new Image;
    Classes::Set(image, QStringLiteral("menu-tile-icon ") + icon);
    Element::IgnorePointer(image);
    Element::Add(tile, image);
    Element::Add(tile, Passive(title, QStringLiteral("menu-tile-title")));
    Label *text = Passive(line, QStringLiteral("menu-tile-line"));
    text->Wrap();
    Element::Add(tile, text);
    QPointer<VillageNavigation> self(this);
    connect(tile, &QAbstractButton::clicked, this, [self, open] {
        if (!self)
            return;
        // The sheet is closed before the action. The other way round, this call could close a
        // screen the action had just opened.
        self->_v.CloseSheetScreen();
        open(self->_v);
    });
    Element::Add(grid, tile);
}

void VillageNavigation::OpenSettings()
{
    _v.OpenWork(QString(VillageTables::ProfileSettingsPanel), 0, QStringLiteral("الإعدادات"));
}

void VillageNavigation::ConfirmSignOut()
{
    if (!_v.Root())
        return;
    DialogSpec spec;
    spec.Kind = DialogKind::Warning;
    spec.Title = QStringLiteral("تسجيل الخروج؟");
    spec.Body
        = QStringLiteral("ستخرج من هذا الجهاز. قراك وجيشك في أمان على الخادم، وتعود إليها بالدخول من جديد.");
    spec.Primary = QStringLiteral("اخرج");
    QPointer<VillageNavigation> self(this);
    // Signing out hangs on this answer alone; the second button is given no action here, so
    // choosing it changes nothing in the session.
    spec.OnPrimary = [self] {
        if (self)
            self->_v.SignOut();
    };
    spec.Secondary = QStringLiteral("ابقَ");
    Dialogs::Show(_v.Root(), spec);
}

void VillageNavigation::OpenCredits()
{
    const IScreenHost::Sheet sheet = _v.OpenSheetScreen(
        QStringLiteral("credits"), QStringLiteral("الاعتمادات"), QStringLiteral("من صنع ما تراه في اللعبة"));
    if (!sheet.body)
        return;
    // ScreenPages returns the page to add and hands back through this variable the inner list,
    // which is where the folds belong. Their names carry the index, so each one is distinct.
    QWidget *list = nullptr;
    Element::Add(sheet.body, UiKit::ScreenPages(list));
    for (int i = 0; i < VillageTables::Credits.size(); ++i)
        Element::Add(list,
            UiKit::Fold(QStringLiteral("credits-") + QString::number(i), VillageTables::Credits[i].first,
                VillageTables::Credits[i].second, true));
}

// ---- side orb and shortcuts ----

void VillageNavigation::MakeShortcuts()
{
    // Builds the alliance orb and then the shortcut stack. Each part first checks for its own
    // element by name, so a repeated call adds neither twice.
    QPointer<VillageNavigation> self(this);
    if (QWidget *side = _v.Find(QStringLiteral("hud-side"));
        side && !Element::Q(side, QStringLiteral("nav-alliance"))) {
        QAbstractButton *orb = SideOrb(QStringLiteral("nav-alliance"), QStringLiteral("icon-shield"));
        connect(orb, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->_v.OpenAlliance(std::nullopt);
        });
        QWidget *statistics = Element::Q(side, QStringLiteral("nav-statistics"));
        // One past the statistics button, so the orb follows it directly: index 2 gives 3. Without
        // that button the value is -1, and with an index of -1 it is 0; both fail the test below
        // and the orb goes to the end.
        const int at = statistics ? Element::IndexOf(statistics) + 1 : -1;
        if (at > 0)
            Element::Insert(Element::ParentOf(statistics), at, orb);
        else
            Element::Add(side, orb);
    }
    if (!_v.View() || Element::Q(_v.View(), QStringLiteral("shortcuts")))
        return;
    auto *stack = Box::Column();
    stack->setObjectName(QStringLiteral("shortcuts"));
    Classes::Set(stack, QStringLiteral("shortcuts"));
    stack->SetCrossAlignment(Qt::AlignHCenter);
    Edges at;
    at.right = Length::Px(24);
    // A starting value, in force until the watch below has a usable height of the navigation bar.
    at.bottom = Length::Px(240);
    Placement::Set(stack, at);

    QAbstractButton *tasks = Shortcut(QStringLiteral("shortcut-tasks"), QStringLiteral("icon-reports"),
        std::nullopt, QStringLiteral("المهامّ"));
    connect(tasks, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->_v.Screen<QuestsScreen>().Open(std::nullopt);
    });
    // Shortcut returns the button, but its parent, the holder, is what joins the stack; adding the
    // button alone would leave its caption behind.
    Element::Add(stack, tasks->parentWidget());
    QAbstractButton *guide = Shortcut(
        QStringLiteral("shortcut-guide"), std::nullopt, QStringLiteral("؟"), QStringLiteral("الدليل"));
    connect(guide, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->_v.Screen<CodexScreen>().Open(0, 0);
    });
    Element::Add(stack, guide->parentWidget());

    QWidget *panel = Element::Q(_v.View(), QStringLiteral("village-panel"));
    // Inserting at the panel's own index puts the stack just before it; with no panel the stack
    // goes last.
    const int index = panel ? Element::IndexOf(panel) : -1;
    if (index >= 0)
        Element::Insert(_v.View(), index, stack);
    else
        Element::Add(_v.View(), stack);
    // Before the drawer also in the drawing order: the drawer and the sheets over it cover it.
    if (panel)
        stack->stackUnder(panel);
    // Presses between and around the shortcuts reach the stage.
    PassThrough::Set(stack);

    if (QWidget *nav = Element::Q(_v.View(), QStringLiteral("nav"))) {
        QPointer<QWidget> keep(stack);
        QPointer<QWidget> watched(nav);
        // Owned by the stack, so it ends with it. The guarded pointers cover the case where one of
        // the two widgets is already being taken down when an event arrives.
        new GeometryWatch(nav, stack, [keep, watched] {
            if (!keep || !watched)
                return;
            QWidget *actions = Element::QClass(watched, QStringLiteral("actions"));
            // The height from the top of the actions to the bottom of the bar: a bar 200 high with
            // actions at 60 gives 140. Without actions the whole height counts. The y is relative
            // to the actions' parent, so they must be a direct child of the bar.
            const double x = watched->height() - (actions ? actions->y() : 0);
            if (x > 0 && std::isfinite(x)) {
                // Starts from the current edges so that the right inset survives; just the bottom
                // is replaced. It uses Length::Win because the height is in widget pixels, to
                // which the gap of 12 is scaled first.
                Edges e = Placement::Of(keep)->Current();
                e.bottom = Length::Win(x + Scale::Exact(12));
                Placement::Set(keep, e);
            }
        });
    }

    // The tasks shortcut pulses between its two scales.
    QPointer<QAbstractButton> pulse(tasks);
    // Sets the starting value the timer reads: a missing property would read as 0.
    tasks->setProperty("scale", 1.0);
    ElementTimer::Every(
        tasks, 700,
        [pulse] {
            if (!pulse)
                return false;
            // The threshold lies halfway between the two scales, so no exact comparison of doubles
            // is needed: 1.0 is below it and goes to 1.08, and 1.08 is above it and goes back to
            // 1.0. The class follows the same switch.
            const bool up = pulse->property("scale").toDouble() < 1.04;
            pulse->setProperty("scale", up ? 1.08 : 1.0);
            Classes::Enable(pulse, QStringLiteral("pulse"), up);
            return true;
        },
        700);
}

// The orb is returned without a parent or a click action; the caller has to supply both, as
// MakeShortcuts does.
QAbstractButton *VillageNavigation::SideOrb(const QString &name, const QString &icon)
{
    auto *orb = new Button;
    orb->setObjectName(name);
    Classes::Set(orb, QStringLiteral("orb orb-side"));
    auto *image = new Image;
    Classes::Set(image, QStringLiteral("orb-icon ") + icon);
    Element::IgnorePointer(image);
    Inset(image, 20);
    Element::Add(orb, image);
    return orb;
}

// Builds a holder with a round button over its caption. An icon takes precedence over a letter,
// and with neither the button gets an empty mark. The holder has no parent yet, so the caller must
// add it.
QAbstractButton *VillageNavigation::Shortcut(const QString &name, const std::optional<QString> &icon,
    const std::optional<QString> &letter, const QString &title)
{
    auto *holder = Box::Column();
    holder->setObjectName(name + QStringLiteral("-holder"));
    holder->SetCrossAlignment(Qt::AlignHCenter);
    Style::Of(holder).Margin(16, 0, 0, 0);
    auto *button = new Button;
    button->setObjectName(name);
    Classes::Set(button, QStringLiteral("orb orb-side"));
    Style::Of(button).BorderWidth(4).BorderColour(UiKit::Rgba(0.98, 0.8, 0.35, 1));
    if (icon) {
        auto *image = new Image;
        Classes::Set(image, QStringLiteral("orb-icon ") + *icon);
        Element::IgnorePointer(image);
        Inset(image, 20);
        Element::Add(button, image);
    } else {
        Label *mark = Passive(letter.value_or(QString()), QStringLiteral("orb-letter"));
        Style::Of(mark).FontSize(46).Bold().Colour(UiKit::Rgba(0.98, 0.8, 0.35, 1));
        mark->setAlignment(Qt::AlignCenter);
        Element::Add(button, mark);
    }
    Element::Add(holder, button);
    // The caption is the button's sibling and ignores the pointer, so a press on it does not click
    // the button.
    Label *caption = Passive(title, QStringLiteral("orb-title"));
    Style::Of(caption).FontSize(22).Bold().Colour(UiKit::Rgba(1, 0.95, 0.85, 1)).Margin(2, 0, 0, 0);
    caption->setAlignment(Qt::AlignCenter);
    Element::Add(holder, caption);
    // The button is returned because callers connect to its click; they reach the holder through
    // parentWidget, so the button must stay the holder's direct child.
    return button;
}
