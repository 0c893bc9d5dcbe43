// The village view's HUD: the redraw after each read, the top bar, alerts, resource bar, hero
// portrait, drawer and its five tabs, counters, the ban chip and card, and the build-queue orders.
#include "village/VillageHud.h"

#include "village/VillageScreen.h"

#include "ApiClient.h"
#include "Saturating.h"
#include "hero/HeroScreen.h"
#include "kit/AppKit.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Overhang.h"
#include "ui/Placement.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

QString Num(qint64 n)
{
    return QString::number(n);
}

// A null scope gives null, so callers can pass the screen's root without testing it first.
QLabel *LabelIn(QWidget *scope, const QString &name)
{
    return scope ? qobject_cast<QLabel *>(Element::Q(scope, name)) : nullptr;
}

Label *Note(const QString &text)
{
    auto *note = new Label(text);
    Classes::Set(note, QStringLiteral("line-note"));
    return note;
}

// An empty name leaves the button without an object name, which suits buttons that repeat on each
// row of a list.
Button *LineAction(const QString &name, const QString &text)
{
    auto *button = new Button(text);
    if (!name.isEmpty())
        button->setObjectName(name);
    Classes::Set(button, QStringLiteral("line-action"));
    return button;
}

// "+" for a rate of 0 or more, "−" below; the whole number of the absolute rate, short form.
QString Rate(double perHour)
{
    // The floor is taken before the sign is dropped, so negative rates round away from zero: 2.5
    // shows as 2 with a plus, while -2.5 becomes -3 and shows as 3 with a minus.
    return UiKit::Signed(
               UiKit::Short(std::abs(std::floor(perHour))), perHour >= 0 ? UiKit::Plus : UiKit::Minus)
        + QStringLiteral(" / ساعة");
}

// Finish applies to a whole village, Cancel to one running build by its task id, and CancelHeld to
// one waiting master-builder order by its own id.
enum class QueueOrder { Finish, Cancel, CancelHeld };

// The parameters are taken by value, so the coroutine keeps its own copies while it waits for the
// reply, whatever happens to the button or lambda that started it.
QCoro::Task<ApiOutcome> SendQueueOrder(
    QPointer<ApiClient> api, QueueOrder kind, qint64 village, qint64 id, std::stop_token ct)
{
    if (!api)
        co_return ApiOutcome(); // the application is shutting down
    switch (kind) {
    case QueueOrder::Finish:
        co_return co_await api->FinishBuildsAsync(village, ct);
    case QueueOrder::Cancel:
        co_return co_await api->CancelBuildAsync(village, id, ct);
    case QueueOrder::CancelHeld:
        co_return co_await api->CancelMasterBuildAsync(village, id, ct);
    }
    // Reached only for a value outside the enumerators; each named case has returned by then.
    co_return ApiOutcome();
}

} // namespace

VillageHud::VillageHud(VillageScreen &screen)
    : _v(screen)
{
}

// ---- redraw ----

void VillageHud::Draw(const VillageOverviewResponse &overview)
{
    // A copy: a drawer's handler may start a read that replaces the screen's overview while this runs.
    const VillageOverviewResponse v = overview;
    // Here and below, a widget that isn't found is skipped by itself, so one absent label doesn't
    // stop the rest of the redraw.
    if (QLabel *name = LabelIn(_v.Root(), QStringLiteral("village-name")))
        name->setText(v.Name);
    AppKit::Say(LabelIn(_v.Root(), QStringLiteral("village-capital")),
        v.IsCapital ? QStringLiteral("(العاصمة)") : QString());
    if (QLabel *meta = LabelIn(_v.Root(), QStringLiteral("village-meta")))
        meta->setText(UiKit::CoordsInText(v.X, v.Y) + QStringLiteral("   السكّان ") + UiKit::N(v.Population));
    if (QLabel *loyalty = LabelIn(_v.Root(), QStringLiteral("village-loyalty"))) {
        // The text appears only below 100, and the "low" class from 60 down: 75 shows the text
        // alone, 60 shows it with the class, and 100 passes an empty text.
        AppKit::Say(loyalty,
            v.Loyalty < 100 ? QStringLiteral("الولاء ") + UiKit::Percent(Num(v.Loyalty)) : QString());
        Classes::Enable(loyalty, QStringLiteral("low"), v.Loyalty <= 60);
    }
    if (QLabel *gold = LabelIn(_v.Root(), QStringLiteral("gold-amount")))
        gold->setText(UiKit::N(v.Gold));
    // The tribe picture goes in first as a fallback. DrawHeroPortrait, called next, puts the
    // hero's look into the same image when it finds one, so the two must stay in this order.
    if (auto *art = qobject_cast<Image *>(_v.Find(QStringLiteral("avatar-art"))))
        if (const auto tribe = UiKit::TribeArt(v.TribeId))
            art->SetPixmap(*tribe);
    DrawHeroPortrait(v.Frame.Hero);
    DrawAlerts(v);
    if (QWidget *gold = _v.Find(QStringLiteral("gold")))
        Classes::Enable(gold, QStringLiteral("plus-active"), v.Frame.PlusActive);
    Badge(QStringLiteral("nav-messages"), v.Frame.NewMessages);
    Badge(QStringLiteral("nav-reports"), v.Frame.NewReports);
    _gameOver = v.Frame.GameOver;
    // Game over shows the news entry even when there is no news.
    if (QWidget *news = _v.Find(QStringLiteral("news")))
        Element::SetDisplayed(news, v.Frame.HasNews || v.Frame.GameOver);
    DrawResources(v);
    _v.Stage().DrawFields(v);
    _v.Stage().DrawCentre(v);
    // Must come before the tab methods and the clocks at the end of this method, because those
    // register the new countdowns.
    _v.ClearClocks();
    // Set before the tab methods run, since they read it as the moment their remaining seconds
    // were counted from.
    _drawnAt = _v.Now();
    DrawTroops(v);
    DrawMovements(v);
    DrawBuilds(v);
    _v.Stage().DrawTownBubbles(v);
    DrawProduction(v);
    DrawVillages(v);
    // Has to follow DrawMovements and DrawVillages: it copies the "danger" classes that those two
    // have just set on their tab buttons.
    MirrorFoldedBadges(v);
    DrawBan(v);
    // These two clocks belong to the chips outside the drawer, so they are set whichever tab is
    // open. The builds list is tested first because first() needs an element.
    if (!v.Builds.isEmpty())
        if (QLabel *time = LabelIn(_v.Root(), QStringLiteral("build-time")))
            _v.Clock(time, v.Builds.first().RemainingSeconds, QString(), QString());
    if (v.Frame.ProtectionSeconds > 0)
        if (QLabel *time = LabelIn(_v.Root(), QStringLiteral("protection-time")))
            _v.Clock(time, v.Frame.ProtectionSeconds, QString(), QString());
}

void VillageHud::DrawAlerts(const VillageOverviewResponse &village)
{
    qint64 attacks = 0;
    qint64 reinforcements = 0;
    for (const MovementState &m : village.Movements) {
        // An attack counts in any direction but "out", while a reinforcement must be exactly "in".
        // Troops sent from here therefore raise neither alert.
        if (m.Kind == QLatin1String("attack") && m.Direction != QLatin1String("out"))
            attacks = Saturating::Add(attacks, m.Count);
        if (m.Kind == QLatin1String("reinforce") && m.Direction == QLatin1String("in"))
            reinforcements = Saturating::Add(reinforcements, m.Count);
    }
    // A null count name means the chip carries no number, and the value is then ignored. The build
    // and protection chips use it that way.
    auto chip = [this](const char *name, const char *count, bool shown, qint64 value) {
        if (QWidget *w = _v.Find(QString::fromLatin1(name)))
            Element::SetDisplayed(w, shown);
        if (QLabel *label = count ? LabelIn(_v.Root(), QString::fromLatin1(count)) : nullptr)
            label->setText(Num(value));
    };
    // What is counted is the sum of the Count fields, not the number of entries: two incoming
    // entries with counts 2 and 3 show 5.
    chip("attack-alert", "attack-count", attacks > 0, attacks);
    chip("reinforce-alert", "reinforce-count", reinforcements > 0, reinforcements);
    chip("build-chip", nullptr, !village.Builds.isEmpty(), 0);
    chip("protection-chip", nullptr, village.Frame.ProtectionSeconds > 0, 0);
}

void VillageHud::DrawResources(const VillageOverviewResponse &village)
{
    // Emptied before the old blocks are cleared, so that MoveCounters has no entries for widgets
    // that are going away. If the row isn't found, the list simply stays empty.
    _resources.clear();
    QWidget *row = _v.Find(QStringLiteral("resources"));
    if (!row)
        return;
    Element::Clear(row);
    if (QWidget *gold = _v.Find(QStringLiteral("gold")))
        if (auto *pill = qobject_cast<Image *>(Element::QClass(gold, QStringLiteral("pill-icon"))))
            if (const auto coin = VillageTables::ClassicIcon(QStringLiteral("gold")))
                pill->SetPixmap(*coin);
    for (const ResourceState &r : village.Resources) {
        auto *block = Box::Row();
        Classes::Set(block, QStringLiteral("res"));
        Grow::Set(block, 1);
        if (const auto art = UiKit::ResourceArt(r.Id)) {
            auto *icon = new Image;
            Classes::Set(icon, QStringLiteral("res-icon"));
            icon->SetPixmap(*art);
            Element::Add(block, icon);
        }
        auto *figures = Box::Column();
        Classes::Set(figures, QStringLiteral("res-figures"));
        Grow::Set(figures, 1);
        // Left without text on purpose; MoveCounters writes the figure at the end of this method.
        auto *amount = new Label;
        Classes::Set(amount, QStringLiteral("res-amount"));
        Element::Add(figures, amount);
        auto *rate = new Label(Rate(r.PerHour));
        Classes::Set(rate, r.PerHour < 0 ? QStringLiteral("res-rate res-short") : QStringLiteral("res-rate"));
        Element::Add(figures, rate);
        auto *bar = new Box;
        Classes::Set(bar, QStringLiteral("res-bar"));
        bar->setAttribute(Qt::WA_StyledBackground);
        auto *fill = new QWidget;
        Classes::Set(fill, QStringLiteral("res-fill"));
        fill->setAttribute(Qt::WA_StyledBackground);
        // Covers the whole bar only until MoveCounters sets the width to the filled share.
        Placement::Fill(fill);
        Element::Add(bar, fill);
        Element::Add(figures, bar);
        Element::Add(block, figures);
        Element::Add(row, block);
        // Keeps the figures of the read beside the two widgets they drive. MoveCounters starts
        // from these figures and the age of the read, not from the number last shown, so rounding
        // doesn't pile up.
        _resources.push_back(Counter { amount, fill, r });
    }
    if (QWidget *stores = _v.Find(QStringLiteral("stores")))
        Element::SetDisplayed(stores, false);
    // Fills the new labels and bars at once, rather than leaving them blank until the next call.
    MoveCounters();
}

// Builds the health bar and the level disc the first time and finds them by object name on later
// redraws, which then change only the width, colours, text and picture. Their object names must
// therefore match the lookups below.
void VillageHud::DrawHeroPortrait(const std::optional<HeroPortraitState> &hero)
{
    QWidget *avatar = _v.Find(QStringLiteral("avatar"));
    if (!avatar)
        return;
    QWidget *fill = Element::Q(avatar, QStringLiteral("hero-portrait-fill"));
    auto *level = Element::Q<Label>(avatar, QStringLiteral("hero-portrait-level"));
    if (!fill || !level) {
        // Both stand over the avatar's edge: they hang in the top bar, over the avatar.
        QWidget *host = _v.Find(QStringLiteral("village-top"));
        // The top bar serves as host only if the avatar lies somewhere inside it; otherwise the
        // avatar's own parent takes both pieces.
        if (!host || !host->isAncestorOf(avatar))
            host = avatar->parentWidget();
        auto *health = new Box;
        health->setObjectName(QStringLiteral("hero-portrait-health"));
        health->setAttribute(Qt::WA_StyledBackground);
        Element::IgnorePointer(health);
        Style::Of(health)
            .Background(UiKit::Rgba(0.1, 0.07, 0.05, 0.95))
            .Radius(6)
            .BorderWidth(2)
            .BorderColour(UiKit::StoreGold);
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("hero-portrait-fill"));
        bar->setAttribute(Qt::WA_StyledBackground);
        Element::IgnorePointer(bar);
        Style::Of(bar).Radius(4);
        Element::Add(health, bar);
        Edges e;
        // With 18 percent left free on each side, the bar spans the middle 64 percent of the
        // avatar. The negative bottom pushes it 10 pixels below the edge.
        e.left = e.right = Length::Pct(18);
        e.bottom = Length::Px(-10);
        e.height = Length::Px(12);
        Overhang::Set(health, avatar, host, e);
        fill = bar;

        level = new Label;
        level->setObjectName(QStringLiteral("hero-portrait-level"));
        Classes::Set(level, QStringLiteral("hero-portrait-level"));
        Element::IgnorePointer(level);
        Style::Of(level)
            .MinSize(40, 40)
            .FontSize(20)
            .Bold()
            .Colour(UiKit::StoreDark)
            .Background(UiKit::StoreGold)
            .Radius(20);
        level->setAlignment(Qt::AlignCenter);
        Edges l;
        l.left = l.top = Length::Px(-6);
        Overhang::Set(level, avatar, host, l);
    }
    // Having no hero counts as dead: the bar is empty and the picture is dimmed. The two cases
    // differ further down, where only a missing hero blanks the level.
    const bool dead = !hero || !hero->Alive;
    const qint32 health = dead ? 0 : hero->Health;
    Edges f;
    f.left = f.top = f.bottom = Length::Px(0);
    // Clamped so that the bar can't leave its frame: a health of 140 still gives 100 percent.
    f.width = Length::Pct(std::clamp(health, 0, 100));
    Placement::Set(fill, f);
    // Green starts at 34; 33 is already red.
    Style::Of(fill).Background(health >= 34 ? UiKit::Rgba(0.4, 0.8, 0.4, 1) : UiKit::Rgba(0.9, 0.35, 0.3, 1));
    level->setText(hero ? Num(hero->Level) : QString());
    if (auto *art = qobject_cast<Image *>(_v.Find(QStringLiteral("avatar-art")))) {
        // Tribe 1 stands in while the screen holds no village.
        const qint32 tribe = _v.Village() ? _v.Village()->TribeId : 1;
        if (const auto look = HeroScreen::LookArt(hero ? hero->Look : QString(), tribe)) {
            art->SetPixmap(*look);
            // The living hero's white tint has to be set too, because the same image is reused and
            // would otherwise stay dark after a revival.
            art->SetTint(dead ? UiKit::Rgba(0.4, 0.4, 0.4, 1) : UiKit::Rgba(1, 1, 1, 1));
        }
    }
    // A reviving hero is not yet alive, so it is told apart only after the living case. A missing
    // hero ends up with the last text.
    if (!dead)
        avatar->setToolTip(QStringLiteral("البطل · الصحّة ") + UiKit::Percent(Num(health)));
    else if (hero && hero->Reviving)
        avatar->setToolTip(QStringLiteral("البطل يعود إلى الحياة"));
    else
        avatar->setToolTip(QStringLiteral("البطل ميت: أحيِه من شاشته"));
}

// ---- drawer ----

void VillageHud::ToggleTab(const QString &tab)
{
    // Choosing the tab that is already open closes the drawer: with "builds" open, "builds" again
    // passes an empty name.
    ShowDrawer(_tab == tab ? QString() : tab);
    // ShowDrawer has already drawn what is held, so the player doesn't wait for this read. It is
    // skipped when the drawer was just closed or the figures are at most 2 seconds old.
    if (!_tab.isEmpty() && _v.Village() && VillageScreen::Now() - _v.ReadAt() > 2.0) {
        // The task checks the screen again when it runs, since the screen may have gone by then.
        QPointer<VillageScreen> self(&_v);
        _v.Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->ReadAsync();
        });
    }
}

// Moves the resource bar between reads by estimating growth since the last one. With 1000 in
// store, a rate of 120 an hour and a read 1800 seconds old, it shows 1000 + 60 = 1060, capped at
// the capacity. The figures of the read are not changed, so it may run at any interval.
void VillageHud::MoveCounters()
{
    const double hours = (VillageScreen::Now() - _v.ReadAt()) / 3600.0;
    for (const VillageHud::Counter &c : _resources) {
        const ResourceState &r = c.resource;
        // The amount is whole, so floor(amount + growth) is amount + floor(growth), exact at any size.
        const qint64 grown = Saturating::Add(r.Amount, Saturating::Floor(hours * r.PerHour));
        // Never below 0 on screen, whatever the rate.
        const qint64 amount = std::max<qint64>(0, std::min(r.Capacity, grown));
        // A capacity of 0 gives an empty bar instead of a division by zero.
        const double fill = r.Capacity > 0 ? std::clamp(double(amount) / double(r.Capacity), 0.0, 1.0) : 0.0;
        if (c.amount) {
            // The label has the short form; the tooltip keeps the full amount and the capacity.
            c.amount->setText(UiKit::Short(double(amount)));
            c.amount->setToolTip(UiKit::N(amount) + QStringLiteral(" / ") + UiKit::N(r.Capacity));
            // The class comes on slightly before the store is full: 7993 of 8000 is 0.9991 and
            // counts, 7990 is 0.99875 and doesn't.
            Classes::Enable(c.amount, QStringLiteral("res-full"), fill >= 0.999);
        }
        if (c.fill) {
            Edges e;
            e.left = e.top = e.bottom = Length::Px(0);
            e.width = Length::Pct(fill * 100.0);
            Placement::Set(c.fill, e);
        }
    }
}

// The one place in this class that changes which tab is open; an empty name closes the drawer.
void VillageHud::ShowDrawer(const QString &tab)
{
    // Stored before DrawTab is called, because TabRows makes rows only for the tab named here.
    _tab = tab;
    if (QWidget *panel = _v.Find(QStringLiteral("village-panel"))) {
        Classes::Enable(panel, QStringLiteral("open"), !tab.isEmpty());
        Element::SetDisplayed(panel, !tab.isEmpty());
    }
    // A name without an entry in Titles leaves the previous heading in place.
    if (QLabel *title = LabelIn(_v.Root(), QStringLiteral("drawer-title"));
        title && VillageTables::Titles.contains(tab))
        title->setText(VillageTables::Titles.value(tab));
    for (const QString &name : VillageTables::Tabs) {
        // Closing hides the panel as a whole, so the sections are switched only when a tab opens.
        // The tab buttons are updated either way, or the last one would stay lit.
        if (!tab.isEmpty())
            if (QWidget *section = _v.Find(name))
                Element::SetDisplayed(section, name == tab);
        if (QWidget *button = _v.Find(QStringLiteral("tab-") + name))
            Classes::Enable(button, QStringLiteral("active"), name == tab);
    }
    if (QWidget *overview = _v.Find(QStringLiteral("villages-overview")))
        Element::SetDisplayed(overview, tab == QLatin1String("villages"));
    // Must follow the loop: with "movements" open, the loop takes "active" off the troops button,
    // and this call puts it back.
    MarkArmyTabs(tab);
    // DrawTab returns early if the rows are already there, so reopening a tab that was built since
    // the last redraw costs nothing.
    if (VillageTables::Tabs.contains(tab))
        DrawTab(tab);
}

// Adds the strip that switches between troops and movements. It runs its course once: a strip
// already in the panel ends the call.
void VillageHud::MakeArmyTabs()
{
    QWidget *panel = _v.Find(QStringLiteral("village-panel"));
    if (!panel || Element::Q(panel, QString(VillageTables::ArmyTabs)))
        return;
    auto *strip = Box::Row();
    strip->setObjectName(QString(VillageTables::ArmyTabs));
    Classes::Set(strip, QStringLiteral("army-tabs"));
    QPointer<VillageHud> self(this);
    const QList<QPair<QString, QString>> tabs = {
        { QStringLiteral("troops"), QStringLiteral("الوحدات") },
        { QStringLiteral("movements"), QStringLiteral("التحرّكات") },
    };
    for (const auto &pair : tabs) {
        const QString tab = pair.first;
        const QString title = pair.second;
        auto *button = new Button(title);
        button->setObjectName(QStringLiteral("army-") + tab);
        Classes::Set(button, QStringLiteral("army-tab"));
        connect(button, &QAbstractButton::clicked, this, [self, tab] {
            if (self)
                self->ShowDrawer(tab);
        });
        Element::Add(strip, button);
    }
    // MarkArmyTabs shows the strip when one of its two tabs is open.
    Element::SetDisplayed(strip, false);
    // Counters stay hidden until a redraw gives them a count.
    if (_v.View())
        for (QWidget *count : Element::QAllClass(_v.View(), QStringLiteral("nav-count")))
            Element::SetDisplayed(count, false);
    QWidget *head = Element::QClass(panel, QStringLiteral("drawer-head"));
    // The strip goes right after the heading: a heading at index 0 puts it at 1. Without a
    // heading, -1 + 1 makes it the first item of the panel.
    const int at = head ? Element::IndexOf(head) : -1;
    Element::Insert(at >= 0 ? Element::ParentOf(head) : panel, at + 1, strip);
}

void VillageHud::MarkArmyTabs(const QString &tab)
{
    QWidget *strip = _v.Find(QString(VillageTables::ArmyTabs));
    if (!strip)
        return;
    const bool troops = tab == QLatin1String("troops");
    const bool movements = tab == QLatin1String("movements");
    // The strip is seen only while one of its own two lists is open.
    Element::SetDisplayed(strip, troops || movements);
    if (QWidget *b = Element::Q(strip, QStringLiteral("army-troops")))
        Classes::Enable(b, QStringLiteral("chosen"), troops);
    if (QWidget *b = Element::Q(strip, QStringLiteral("army-movements")))
        Classes::Enable(b, QStringLiteral("chosen"), movements);
    // Both lists sit behind this one button, so it stays lit for either of them.
    if (QWidget *b = _v.Find(QStringLiteral("tab-troops")))
        Classes::Enable(b, QStringLiteral("active"), troops || movements);
}

void VillageHud::Badge(const QString &button, qint32 count)
{
    QWidget *holder = _v.Find(button);
    if (!holder)
        return;
    if (auto *label = qobject_cast<QLabel *>(Element::QClass(holder, QStringLiteral("nav-count")))) {
        label->setText(Num(count));
        // A count of 0 hides the label. The text is set even then, so no old number can reappear
        // later.
        Element::SetDisplayed(label, count != 0);
    }
}

void VillageHud::MirrorFoldedBadges(const VillageOverviewResponse &village)
{
    // Movements are reached through the troops button, so it carries their count as well. This is
    // the number of movement entries, not of troops.
    Badge(QStringLiteral("tab-troops"), Saturating::Narrow<qint32>(village.Movements.size()));
    QWidget *movements = _v.Find(QStringLiteral("tab-movements"));
    // The class is read back from the movements tab rather than worked out again, so both buttons
    // agree. If that tab isn't found, the mark is taken off.
    if (QWidget *troops = _v.Find(QStringLiteral("tab-troops")))
        Classes::Enable(
            troops, QStringLiteral("danger"), movements && Classes::Has(movements, QStringLiteral("danger")));
    QWidget *villages = _v.Find(QStringLiteral("tab-villages"));
    // The player's text in the same way repeats the warning of the villages tab, which
    // DrawVillages sets.
    if (QWidget *player = _v.Root() ? Element::QClass(_v.Root(), QStringLiteral("player-text")) : nullptr)
        Classes::Enable(
            player, QStringLiteral("danger"), villages && Classes::Has(villages, QStringLiteral("danger")));
}

void VillageHud::SitterBadge(const QString &owner)
{
    // Without a view there is neither a badge nor a toast.
    if (!_v.View())
        return;
    auto *badge = new Label(
        QStringLiteral("أنت وكيل على حساب ") + owner + QStringLiteral(" — للعودة إلى حسابك سجّل الخروج"));
    badge->setObjectName(QStringLiteral("sitter-badge"));
    Classes::Set(badge, QStringLiteral("sitter-badge"));
    Element::IgnorePointer(badge);
    Edges e;
    e.top = Length::Px(6);
    e.centerX = true;
    Placement::Set(badge, e);
    Style::Of(badge)
        .FontSize(18)
        .Colour(UiKit::Rgba(0.14, 0.11, 0.08, 1))
        .Background(UiKit::Rgba(0.98, 0.8, 0.35, 0.95))
        .Padding(4, 14, 4, 14)
        .Radius(12);
    Element::Add(_v.View(), badge);
    // Lifts the badge above its siblings in the view, which could otherwise cover it.
    badge->raise();
    _v.Toast(QStringLiteral("دخلت حساب ") + owner + QStringLiteral(" وكيلًا."));
}

// ---- ban ----

void VillageHud::DrawBan(const VillageOverviewResponse &village)
{
    const bool banned = village.Frame.BannedSeconds > 0;
    if (QWidget *chip = _v.Find(QStringLiteral("ban-chip")))
        Element::SetDisplayed(chip, banned);
    // The chip follows each redraw, but the card opens by itself only the first time a ban is
    // seen. Without the flag it would come back at each redraw, even after the player closed it.
    // The flag is set before the panel opens, so a redraw started from there can't open it twice.
    if (banned && !_banShown) {
        _banShown = true;
        OpenBanned();
    }
}

void VillageHud::OpenBanned()
{
    _v.OpenWork(QString(VillageTables::BannedPanel), 0, QStringLiteral("حساب موقوف"));
}

void VillageHud::DrawBanned()
{
    QWidget *list = _v.Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // The ban may have run out by the time the panel is drawn; that, like having no village at
    // all, gives the empty note instead of a card.
    if (!_v.Village() || _v.Village()->Frame.BannedSeconds <= 0) {
        Element::Add(list, UiKit::Empty(QStringLiteral("لا حظر على حسابك.")));
        return;
    }
    Element::Add(list, BanCard(_v.Village()->Frame));
}

QWidget *VillageHud::BanCard(const PlayerFrameState &frame)
{
    QWidget *card
        = UiKit::Card(QStringLiteral("ban-card"), QStringLiteral("لقد حُظرت بسبب انتهاك قوانين اللعبة"));
    Classes::Add(card, QStringLiteral("unread"));
    // A ban without a reason shows a dash, so the line never looks cut off.
    const QString reason = frame.BannedReason.isEmpty() ? QStringLiteral("—") : frame.BannedReason;
    Element::Add(card, UiKit::Line(QStringLiteral("سبب الحظر"), reason, QStringLiteral("bad")));
    Element::Add(card, _v.Running(QStringLiteral("يُرفع الحظر بعد"), frame.BannedSeconds, nullptr));
    Element::Add(card,
        UiKit::Note(
            QStringLiteral("لا بناء ولا تدريب ولا إرسال ولا شراء حتى يُرفع. لمناقشة الحظر راسل الإدارة.")));
    auto *write = LineAction(QStringLiteral("ban-write"), QStringLiteral("مراسلة الإدارة"));
    QPointer<VillageHud> self(this);
    connect(write, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->_v.OpenProfile(AdministratorsId);
    });
    Element::Add(card, write);
    return card;
}

// ---- drawer tabs ----

QWidget *VillageHud::TabRows(const QString &tab)
{
    // Empties the tab's section on each call and returns a fresh holder only if that tab is open.
    // A null result tells the caller to do just the work that closed tabs need.
    QWidget *section = _v.Find(tab);
    // Taken off the list first, so that each early return below leaves the tab marked as not built
    // and DrawTab builds it when it is next opened.
    _builtTabs.removeAll(tab);
    if (!section)
        return nullptr;
    // The rows live in one holder, so the old ones go with it at once.
    Element::Clear(section);
    // Tested after the clearing, so that a closed tab doesn't keep rows from an earlier read.
    if (_tab != tab)
        return nullptr;
    auto *rows = Box::Column();
    Classes::Set(rows, QStringLiteral("drawer-section"));
    Element::Add(section, rows);
    // From here on DrawTab leaves this tab alone until a redraw goes through TabRows again.
    _builtTabs.append(tab);
    return rows;
}

// Hands over functions that make rows instead of finished rows, with a test of whether they are
// still wanted: this object and the holder must live, and the holder must be attached. The makers
// that capture "this" rely on that test, and all of them must hold their data by value.
void VillageHud::FeedRows(QWidget *rows, std::vector<std::function<QWidget *()>> makers)
{
    QPointer<VillageHud> self(this);
    QPointer<QWidget> holder(rows);
    UiKit::Feed(
        rows, std::move(makers), [self, holder] { return self && holder && Element::Attached(holder); });
}

// Builds one tab from the overview already held, for a tab opened between two reads. Tabs that are
// closed during Draw get no rows there, so this is where they catch up.
void VillageHud::DrawTab(const QString &tab)
{
    if (!_v.Village() || _builtTabs.contains(tab))
        return;
    // A copy here as well, since the held overview may be replaced while the rows are being built.
    const VillageOverviewResponse v = *_v.Village();
    if (tab == QLatin1String("troops"))
        DrawTroops(v);
    else if (tab == QLatin1String("movements"))
        DrawMovements(v);
    else if (tab == QLatin1String("builds"))
        DrawBuilds(v);
    else if (tab == QLatin1String("production"))
        DrawProduction(v);
    else if (tab == QLatin1String("villages"))
        DrawVillages(v);
}

// Has no countdowns, so a closed tab needs nothing more than the clearing done in TabRows.
void VillageHud::DrawTroops(const VillageOverviewResponse &village)
{
    QWidget *rows = TabRows(QStringLiteral("troops"));
    if (!rows)
        return;
    std::vector<std::function<QWidget *()>> makers;
    if (village.Heroes > 0) {
        QString name = QStringLiteral("البطل");
        if (!village.HeroName.isEmpty())
            name += QStringLiteral("(") + village.HeroName + QStringLiteral(")");
        makers.push_back([name, heroes = village.Heroes] {
            return UiKit::Line(
                name, Num(heroes), std::nullopt, VillageTables::ClassicIcon(QStringLiteral("unit-hero")));
        });
    }
    // Each maker captures its own copy of the troop state. The overview passed in is a local of
    // Draw or DrawTab and may be gone by the time the row is made.
    for (const TroopState &t : village.Troops)
        makers.push_back([t] {
            return UiKit::Line(t.Name, UiKit::N(t.Count), std::nullopt,
                VillageTables::ClassicIcon(QStringLiteral("unit-") + Num(t.UnitId)));
        });
    if (makers.empty())
        makers.push_back([] { return UiKit::Empty(QStringLiteral("لا شيء")); });
    FeedRows(rows, std::move(makers));
}

// Gives at most one line for each entry of MovementOrder, in that order, from the first movement
// with the same direction and kind. It goes on without rows when the tab is closed, because the
// countdowns, the badge and the danger mark are still needed.
void VillageHud::DrawMovements(const VillageOverviewResponse &village)
{
    QWidget *rows = TabRows(QStringLiteral("movements"));
    // Remaining seconds are counted from the last redraw, not from the moment the tab is opened. A
    // movement due in 100 seconds has 70 left if the tab opens 30 seconds after the redraw.
    const double since = _drawnAt;
    QPointer<VillageHud> self(this);
    bool danger = false;
    bool any = false;
    for (const VillageTables::MovementRow &row : VillageTables::MovementOrder) {
        const auto first = std::find_if(village.Movements.begin(), village.Movements.end(),
            [&](const MovementState &m) { return m.Direction == row.direction && m.Kind == row.kind; });
        if (first == village.Movements.end())
            continue;
        const bool attack = row.kind == QLatin1String("attack");
        // Only an attack that isn't outgoing is a threat. An outgoing attack keeps the plain tone,
        // while reinforcements get the "ally" tone in both directions.
        const bool threat = row.direction != QLatin1String("out") && attack;
        danger = danger || threat;
        any = true;
        if (!rows) {
            // With the tab closed there is no label to write to, but the countdown is registered
            // all the same.
            _v.CountedClock(first->FirstArrivesIn, since);
            continue;
        }
        std::optional<QString> tone;
        if (threat)
            tone = QStringLiteral("danger");
        else if (row.kind == QLatin1String("reinforce"))
            tone = QStringLiteral("ally");
        QWidget *line = UiKit::Line(row.title,
            Num(first->Count) + QStringLiteral(" ")
                + (attack ? QStringLiteral("هجوم") : QStringLiteral("تعزيز")),
            tone, VillageTables::ClassicIcon(QStringLiteral("move-") + row.icon));
        Label *note = Note(QString());
        Element::Add(line, note);
        _v.ClockSince(note, first->FirstArrivesIn, QStringLiteral("في "), QStringLiteral(" ساعة"), since);
        Tap::On(line, [self] {
            if (self)
                self->_v.OpenWork(
                    QString(Panels::Rally), VillageTables::RallySlot, QStringLiteral("نقطة التجمّع"));
        });
        Element::Add(rows, line);
    }
    if (rows && !any)
        Element::Add(rows, UiKit::Empty(QStringLiteral("لا قوّات في الطريق.")));
    // Set whether or not there are rows, since the tab button can be seen while its list is
    // closed.
    Badge(QStringLiteral("tab-movements"), Saturating::Narrow<qint32>(village.Movements.size()));
    if (QWidget *tab = _v.Find(QStringLiteral("tab-movements")))
        Classes::Enable(tab, QStringLiteral("danger"), danger);
}

void VillageHud::DrawBuilds(const VillageOverviewResponse &village)
{
    const qint64 count = qint64(village.Builds.size()) + qint64(village.MasterBuilds.size());
    // Running and waiting orders are added up in 64 bits before being narrowed, so the sum itself
    // can't overflow: 2 running and 1 waiting show 3.
    Badge(QStringLiteral("tab-builds"), Saturating::Narrow<qint32>(count));
    QWidget *rows = TabRows(QStringLiteral("builds"));
    const double since = _drawnAt;
    // Only running builds have a time left. Waiting master-builder orders have no clock, so a
    // closed tab has nothing to register for them.
    if (!rows) {
        for (const BuildState &b : village.Builds)
            _v.CountedClock(b.RemainingSeconds, since);
        return;
    }
    QPointer<VillageHud> self(this);
    // Connects a button to its order. The lambda is copied into the makers below, so it holds
    // guarded pointers and values, not references to locals of this method.
    auto wire = [this, self](QAbstractButton *button, QueueOrder kind, qint64 id, const QString &done) {
        QPointer<QAbstractButton> pressed(button);
        connect(button, &QAbstractButton::clicked, this, [self, pressed, kind, id, done] {
            if (!self)
                return;
            // The object is tested once at the click and again when the task runs, because it may
            // have gone in between.
            self->_v.Run([self, pressed, kind, id, done]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                // The order is for the village current when it is sent.
                const qint64 village = self->_v.VillageId();
                const QPointer<ApiClient> api = self->_v.Api();
                const std::stop_token ct = self->_v.Ct();
                // Everything the order needs has been read by now, so sending it doesn't reach
                // back into this object.
                co_await self->OrderAsync(
                    pressed,
                    [api, kind, village, id, ct] { return SendQueueOrder(api, kind, village, id, ct); },
                    done);
            });
        });
    };
    std::vector<std::function<QWidget *()>> makers;
    // Offered only with a build running, in a village that isn't special, and with enough gold: at
    // a cost of 2, exactly 2 will do and 1 won't.
    if (!village.Builds.isEmpty() && !village.IsSpecial && village.Gold >= village.FinishNowCost)
        makers.push_back([wire, cost = village.FinishNowCost] {
            auto *finish
                = new Button(QStringLiteral("إستكمال أوامر البناء والبحث في هذه القرية فورا  —  التكلفة ")
                    + Num(cost) + QStringLiteral(" ذهب"));
            finish->setObjectName(QStringLiteral("finish-now"));
            Classes::Set(finish, QStringLiteral("gold-button finish-now"));
            // The id is 0 because SendQueueOrder doesn't use it for Finish.
            wire(finish, QueueOrder::Finish, 0, QStringLiteral("استُكملت أوامر البناء."));
            return finish;
        });
    for (const BuildState &b : village.Builds)
        makers.push_back([this, wire, b, since] {
            QWidget *line = UiKit::Line(
                b.Name + QStringLiteral(" (المستوى ") + Num(b.ToLevel) + QStringLiteral(")"), QString());
            // The line was made with an empty value, and the running clock now writes the time
            // left into that label.
            if (auto *value = qobject_cast<QLabel *>(Element::QClass(line, QStringLiteral("line-value"))))
                _v.ClockSince(
                    value, b.RemainingSeconds, QStringLiteral("باقي "), QStringLiteral(" ساعة"), since);
            Button *cancel = LineAction(QStringLiteral("cancel-") + Num(b.TaskId), QStringLiteral("إلغاء"));
            wire(cancel, QueueOrder::Cancel, b.TaskId, QStringLiteral("أُلغي البناء."));
            Element::Insert(line, 0, cancel);
            return line;
        });
    for (const MasterBuildState &m : village.MasterBuilds)
        makers.push_back([wire, m] {
            QWidget *line = UiKit::Line(QStringLiteral("البنّاء الماهر: ") + m.Name
                    + QStringLiteral(" (المستوى ") + Num(m.ToLevel) + QStringLiteral(")"),
                QStringLiteral("ينتظر"));
            // The longer prefix keeps the two kinds of order apart when their numbers are equal:
            // "cancel-7" is a running build, "cancel-held-7" a waiting one.
            Button *cancel = LineAction(QStringLiteral("cancel-held-") + Num(m.Id), QStringLiteral("إلغاء"));
            wire(cancel, QueueOrder::CancelHeld, m.Id, QStringLiteral("أُلغي أمر البنّاء الماهر."));
            Element::Insert(line, 0, cancel);
            return line;
        });
    // Tests both lists, since waiting orders alone also fill the tab.
    if (village.Builds.isEmpty() && village.MasterBuilds.isEmpty())
        makers.push_back([] { return UiKit::Empty(QStringLiteral("لا بناء جارٍ.")); });
    FeedRows(rows, std::move(makers));
}

// Adds its lines directly instead of going through FeedRows, so the clocks on them are registered
// before it returns.
void VillageHud::DrawProduction(const VillageOverviewResponse &village)
{
    QWidget *rows = TabRows(QStringLiteral("production"));
    const double since = _drawnAt;
    for (const ResourceState &r : village.Resources) {
        if (!rows) {
            // A time of 0 or less means there is nothing to count down; the open tab shows such a
            // store as full.
            if (r.FullInSeconds > 0)
                _v.CountedClock(r.FullInSeconds, since);
            continue;
        }
        QWidget *line = UiKit::Line(r.Name + QStringLiteral(":"),
            UiKit::N(Saturating::Floor(r.PerHour)) + QStringLiteral(" في الساعة"));
        Label *full = Note(QString());
        Element::Add(line, full);
        if (r.FullInSeconds <= 0)
            full->setText(QStringLiteral("المخزن ممتلئ"));
        else
            _v.ClockSince(
                full, r.FullInSeconds, QStringLiteral("سيمتلئ المخزن بعد "), QStringLiteral(" ساعة"), since);
        Element::Add(line, Note(QStringLiteral("السعة ") + UiKit::N(r.Capacity)));
        Element::Add(rows, line);
    }
    // Returns only after the loop, because the loop registers the countdowns that a closed tab
    // needs too.
    if (!rows)
        return;
    QWidget *use = UiKit::Line(
        QStringLiteral("الاستهلاك:"), UiKit::N(village.CropConsumption) + QStringLiteral(" قمح في الساعة"));
    Element::Add(use, Note(QStringLiteral("القمح أعلاه صافٍ بعد الاستهلاك")));
    Element::Add(rows, use);
}

void VillageHud::DrawVillages(const VillageOverviewResponse &village)
{
    bool danger = false;
    // One village under attack is enough. This comes before the rows are asked for, so the tab
    // button warns even while the list is closed.
    for (const VillageLinkState &link : village.Frame.Villages)
        danger = danger || link.IncomingAttacks > 0;
    if (QWidget *tab = _v.Find(QStringLiteral("tab-villages")))
        Classes::Enable(tab, QStringLiteral("danger"), danger);
    QWidget *rows = TabRows(QStringLiteral("villages"));
    if (!rows)
        return;
    QPointer<VillageHud> self(this);
    std::vector<std::function<QWidget *()>> makers;
    for (const VillageLinkState &link : village.Frame.Villages)
        makers.push_back([this, self, link] {
            auto *row = Box::Row();
            // Compared when the row is made, so the mark goes to the village selected at that
            // moment.
            Classes::Set(
                row, link.Id == _v.VillageId() ? QStringLiteral("line current") : QStringLiteral("line"));
            auto *name = new Button(link.Name);
            Classes::Set(name, QStringLiteral("village-link"));
            const qint64 id = link.Id;
            connect(name, &QAbstractButton::clicked, this, [self, id] {
                if (self)
                    self->_v.Run([self, id]() -> QCoro::Task<void> {
                        // Tested again inside the task, which may start after this object has
                        // gone.
                        if (self)
                            co_await self->_v.SelectVillageAsync(id);
                    });
            });
            Element::Add(row, name);
            // Coordinates run left to right, so that x stays before y among the right-to-left
            // text.
            Label *where = Note(UiKit::Coords(link.X, link.Y));
            where->setLayoutDirection(Qt::LeftToRight);
            Grow::Set(where, 1);
            Element::Add(row, where);
            if (link.IncomingAttacks > 0) {
                auto *attacks = new Label(QStringLiteral("» ") + Num(link.IncomingAttacks));
                Classes::Set(attacks, QStringLiteral("attacks"));
                Element::Add(row, attacks);
            }
            const qint64 x = link.X;
            const qint64 y = link.Y;
            Button *attack = LineAction(QString(), QStringLiteral("هجوم"));
            connect(attack, &QAbstractButton::clicked, this, [self, x, y] {
                if (!self)
                    return;
                // Closes the drawer before moving on, so that it doesn't stay open over the form.
                // The target's coordinates were captured by value and don't depend on the row.
                self->ShowDrawer(QString());
                self->_v.Navigate(Destination::SendForm({ x, y }));
            });
            Element::Add(row, attack);
            Button *send = LineAction(QString(), QStringLiteral("إرسال موارد"));
            connect(send, &QAbstractButton::clicked, this, [self, x, y] {
                if (!self)
                    return;
                self->ShowDrawer(QString());
                self->_v.Navigate(Destination::MarketSend({ x, y }));
            });
            Element::Add(row, send);
            return static_cast<QWidget *>(row);
        });
    FeedRows(rows, std::move(makers));
}

// ---- build-queue orders ----

QCoro::Task<void> VillageHud::OrderAsync(QAbstractButton *button, IScreenHost::Order order, QString done)
{
    // Guarded, because the button belongs to a row that a redraw may delete while the order is on
    // its way.
    QPointer<QAbstractButton> pressed(button);
    // Disabled before the order is sent, so that a second click can't send it again.
    if (pressed)
        pressed->setEnabled(false);
    // Made before the wait, to tell afterwards whether this object still exists. The order is a
    // by-value parameter, so its captures last until the reply arrives.
    const Guard alive { this };
    const ApiOutcome result = co_await order();
    // The guard is tested first, because reading _v needs a living object. If the screen is no
    // longer shown, there is neither a toast nor a new read.
    if (!alive || !_v.Shown())
        co_return;
    _v.Toast(result.Ok() ? done : FailureText::WorkReason(result));
    // Runs after a refusal as well as a success, since a refused order may mean that the queue on
    // screen is out of date.
    co_await _v.ReadAsync();
}
