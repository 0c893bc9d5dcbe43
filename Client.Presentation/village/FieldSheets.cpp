// The field sheet (a built slot's card with its upgrade orders) and the build sheet (what can
// be built on an empty site), and the dispatch of a tap on a badge or bubble.
#include "village/FieldSheets.h"

#include "village/VillageScreen.h"

#include "ApiClient.h"
#include "kit/AppKit.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "market/MarketScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The waiting text of both sheets. StartLoad puts it in the loading line, and a failed load
// replaces it with the failure message.
const QString Wait = QStringLiteral("لحظة…");

// A press on the shade itself, not on anything inside it.
class ShadePress : public QObject {
public:
    // The shade is the filter's parent, so the filter lives exactly as long as the widget it
    // watches and nobody has to keep a pointer to it.
    ShadePress(QWidget *shade, std::function<void()> act)
        : QObject(shade)
        , _act(std::move(act))
    {
        shade->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // The casts hold because the filter is installed on the shade alone and the event type
            // has just been checked.
            auto *shade = static_cast<QWidget *>(watched);
            const auto *press = static_cast<QMouseEvent *>(event);
            // Qt passes a press that a child ignores up to the parent, so the event reaching the
            // shade is not proof enough. The position decides: the action runs only where no child
            // lies under the point.
            if (!shade->childAt(press->position().toPoint()))
                _act();
        }
        // The event is not consumed, so the shade still handles the press in its usual way.
        return false;
    }

private:
    std::function<void()> _act;
};

// A loading line with that text, shown.
void Show(QLabel *loading, const QString &text)
{
    // Callers pass the result of a lookup straight in, so a missing label is simply skipped.
    if (!loading)
        return;
    loading->setText(text);
    Element::SetDisplayed(loading, true);
}

Label *ClassLabel(const QString &text, const QString &cls)
{
    auto *label = new Label(text);
    Classes::Set(label, cls);
    return label;
}

} // namespace

// Only a reference to the village screen is kept, so the screen has to outlive this object.
FieldSheets::FieldSheets(VillageScreen &screen)
    : _v(screen)
{
}

// The new object needs no delete, since its constructor makes the shade its parent.
void FieldSheets::OnShadePress(QWidget *shade, std::function<void()> act)
{
    if (shade)
        new ShadePress(shade, std::move(act));
}

// A name that is missing, or that belongs to something other than a button, is passed over without
// a word. The connection has this object as its context and ends with it.
void FieldSheets::OnClick(const QString &name, std::function<void()> act)
{
    if (auto *b = qobject_cast<QAbstractButton *>(_v.Find(name)))
        connect(b, &QAbstractButton::clicked, this, std::move(act));
}

// Turns a member function into a callback that does nothing once the object is gone. Shade presses
// need that check, since their filter belongs to the shade and can outlast this object.
std::function<void()> FieldSheets::Step(void (FieldSheets::*member)())
{
    QPointer<FieldSheets> self(this);
    return [self, member] {
        if (self)
            (self.data()->*member)();
    };
}

// Shared start of both sheets' loads: the waiting line appears first, then the member coroutine is
// run by the screen. The slot travels as an argument, so the load can later compare it with the
// slot then open.
void FieldSheets::StartLoad(
    const QString &loading, QCoro::Task<void> (FieldSheets::*load)(qint32), qint32 slot)
{
    Show(Element::Q<QLabel>(_v.Root(), loading), Wait);
    QPointer<FieldSheets> self(this);
    _v.Run([self, load, slot]() -> QCoro::Task<void> {
        // Checked again here because the object may have gone between handing over the task and
        // its start.
        if (self)
            co_await (self.data()->*load)(slot);
    });
}

// Connects the fixed buttons of the field, build and work sheets. The widgets have to exist
// already, as they are found by name. Connections add up, so a second call on the same widgets
// would make each press act twice.
void FieldSheets::WireSheet()
{
    QPointer<FieldSheets> self(this);
    // Makes a click handler for either way of upgrading: false pays with resources and waits, true
    // pays with gold. The object is checked at the press and again when the task starts.
    auto upgrade = [self](bool withGold) {
        return [self, withGold] {
            if (self)
                self->_v.Run([self, withGold]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->UpgradeAsync(withGold);
                });
        };
    };
    OnShadePress(_v.Find(QStringLiteral("field-sheet")), Step(&FieldSheets::CloseSheet));
    OnClick(QStringLiteral("field-close"), Step(&FieldSheets::CloseSheet));
    OnClick(QStringLiteral("field-info"), [self] {
        if (!self)
            return;
        QWidget *about = self->_v.Find(QStringLiteral("field-about"));
        // Flips the view. A missing about view counts as hidden, so ShowAbout(true) is then
        // called.
        self->ShowAbout(!(about && Element::Displayed(about)));
    });
    OnClick(QStringLiteral("field-back"), [self] {
        if (self)
            self->ShowAbout(false);
    });
    OnClick(QStringLiteral("field-upgrade-button"), upgrade(false));
    OnClick(QStringLiteral("field-gold-button"), upgrade(true));

    OnShadePress(_v.Find(QStringLiteral("build-sheet")), Step(&FieldSheets::CloseBuildSheet));
    OnClick(QStringLiteral("build-close"), Step(&FieldSheets::CloseBuildSheet));
    // Makes a handler that flips the visibility of a named widget; the build and work sheets both
    // use it for their lists of later buildings. The widget is looked up at each press, not when
    // wired.
    const auto toggle = [self](const QString &name) {
        return [self, name] {
            if (!self)
                return;
            if (QWidget *soon = self->_v.Find(name))
                Element::SetDisplayed(soon, !Element::Displayed(soon));
        };
    };
    OnClick(QStringLiteral("build-soon-toggle"), toggle(QStringLiteral("build-soon")));

    // The work sheet.
    const auto close = [self] {
        if (self)
            self->_v.CloseWork();
    };
    OnShadePress(_v.Find(QStringLiteral("work-sheet")), close);
    OnClick(QStringLiteral("work-close"), close);
    OnClick(QStringLiteral("work-back"), [self] {
        if (self)
            self->_v.Navigation().BackStep();
    });
    OnClick(QStringLiteral("work-soon-toggle"), toggle(QStringLiteral("work-soon")));
    OnClick(QStringLiteral("field-panel-button"), [self] {
        if (!self)
            return;
        QWidget *button = self->_v.Find(QStringLiteral("field-panel-button"));
        // The panel key travels as a dynamic property on the button, put there by ShowPanelButton
        // for the card now open.
        const QString key = button ? button->property("panel").toString() : QString();
        auto *name = qobject_cast<QLabel *>(self->_v.Find(QStringLiteral("field-name")));
        const QString title = name ? name->text() : QString();
        // Key, title and slot must be read before CloseSheet, which sets _sheetSlot to 0;
        // otherwise the work sheet would open for slot 0.
        const qint32 slot = self->_sheetSlot;
        self->CloseSheet();
        self->_v.OpenWork(key, slot, title);
    });
}

// ---- dispatch of a tap ----

void FieldSheets::ShowField(qint32 index)
{
    // The index counts from 0 while the badge names count from 1, so index 0 looks for "field-1".
    // An index outside the list is ignored.
    if (!_v.Village() || index < 0 || index >= _v.Village()->Fields.size())
        return;
    // A copy, so the state stays valid even if the village data is replaced while the menu is
    // handled.
    const FieldState state = _v.Village()->Fields[index];
    _v.Stage().TapMenu(_v.Find(QStringLiteral("field-") + QString::number(index + 1)), state);
}

void FieldSheets::ShowSlot(qint32 slot)
{
    if (!_v.Village())
        return;
    const auto &centre = _v.Village()->Centre;
    // Searched by slot number, because a position in this list says nothing certain about the
    // slot.
    const auto it
        = std::find_if(centre.begin(), centre.end(), [slot](const FieldState &f) { return f.Slot == slot; });
    if (it == centre.end())
        return;
    const FieldState state = *it;
    // Item 0 marks an empty site, which goes straight to the build sheet; a site with a building
    // gets the tap menu instead.
    if (state.ItemId != 0)
        _v.Stage().TapMenu(_v.Find(QStringLiteral("slot-") + QString::number(slot)), state);
    else
        OpenBuildSheet(slot, state.Name);
}

// ---- field sheet ----

void FieldSheets::ShowPanelButton(const QString &panel)
{
    QWidget *button = _v.Find(QStringLiteral("field-panel-button"));
    if (!button)
        return;
    // Stored on the button so that the click handler in WireSheet can read it back. A key that
    // PanelButtons does not hold hides the button.
    button->setProperty("panel", panel);
    Element::SetDisplayed(button, VillageTables::PanelButtons.contains(panel));
    if (auto *b = qobject_cast<QAbstractButton *>(button))
        Button::SetCaptionOf(b, VillageTables::PanelButtons.value(panel));
}

void FieldSheets::CloseSheet()
{
    // 0 means that no card is open. A load still waiting then finds that its slot no longer
    // matches and drops its reply, so a closed card is not filled.
    _sheetSlot = 0;
    if (QWidget *sheet = _v.Find(QStringLiteral("field-sheet")))
        Element::SetDisplayed(sheet, false);
}

void FieldSheets::CloseBuildSheet()
{
    // Does for LoadBuildAsync what clearing _sheetSlot does for the field card.
    _buildSlot = 0;
    if (QWidget *sheet = _v.Find(QStringLiteral("build-sheet")))
        Element::SetDisplayed(sheet, false);
}

void FieldSheets::OpenCard(const FieldState &state)
{
    // Set before the load starts, since LoadFieldAsync accepts its reply only while this still
    // equals the slot it was given.
    _sheetSlot = state.Slot;
    if (QWidget *sheet = _v.Find(QStringLiteral("field-sheet")))
        Element::SetDisplayed(sheet, true);
    // Name and level are already known from the village, so the card has a heading while the
    // details are on their way.
    if (auto *name = Element::Q<QLabel>(_v.Root(), QStringLiteral("field-name")))
        name->setText(state.Name);
    if (auto *level = Element::Q<QLabel>(_v.Root(), QStringLiteral("field-level")))
        level->setText(QStringLiteral("المستوى ") + QString::number(state.Level));
    AppKit::Say(Element::Q<QLabel>(_v.Root(), QStringLiteral("field-note")), QString());
    ShowPanelButton(QString());
    // Both views are hidden so that the previous building's figures are not seen under the new
    // name. ShowAbout at the end of a successful load brings the upgrade view back.
    for (const char *view : { "field-upgrade", "field-about" })
        if (QWidget *w = _v.Find(QString::fromLatin1(view)))
            Element::SetDisplayed(w, false);
    StartLoad(QStringLiteral("field-loading"), &FieldSheets::LoadFieldAsync, _sheetSlot);
}

QCoro::Task<void> FieldSheets::LoadFieldAsync(qint32 slot)
{
    if (!_v.Api())
        co_return;
    const Guard alive { this, _v.Api() };
    const auto result = co_await _v.Api()->FieldAsync(_v.VillageId(), slot, _v.Ct());
    // Drops a reply that comes too late: if slot 5 is opened and then slot 7, the answer for 5
    // finds _sheetSlot at 7 and changes nothing.
    if (!alive || slot != _sheetSlot || !_v.Find(QStringLiteral("field-sheet")))
        co_return;
    auto label
        = [this](const char *name) { return Element::Q<QLabel>(_v.Root(), QString::fromLatin1(name)); };
    auto set = [&label](const char *name, const QString &text) {
        if (QLabel *l = label(name))
            l->setText(text);
    };
    QLabel *loading = label("field-loading");
    // The failure text takes over the loading line. For a card just opened both views stay hidden,
    // because ShowAbout is not reached.
    if (!result.Ok() || !result.Value()) {
        Show(loading, FailureText::Describe(result.Failure(), result.Code()));
        co_return;
    }
    const FieldDetailsResponse &d = *result.Value();
    const QString maxed = QStringLiteral("max_level");
    // Complete only when both the normal and the gold way report the top level. If just one does,
    // the card still shows the cost of the next level.
    const bool full = d.UpgradeBlock == maxed && d.GoldBlock == maxed;
    if (loading) {
        Element::SetDisplayed(loading, false);
        loading->setText(Wait);
    }
    set("field-name", d.Name);
    set("field-level",
        QStringLiteral("المستوى ") + QString::number(d.Level)
            + (d.UpgradeTo > d.Level ? QStringLiteral("  (يُرفع إلى ") + QString::number(d.UpgradeTo) + u')'
                                     : QString()));
    set("field-next",
        full ? QStringLiteral("تم تحديث ") + d.Name + QStringLiteral(" بالكامل")
             : QStringLiteral("تكلفة البناء للمستوى ") + QString::number(d.NextLevel));
    if (QWidget *cost = _v.Find(QStringLiteral("field-cost"))) {
        UiKit::FillCost(cost, d.Cost);
        Element::SetDisplayed(cost, !full);
    }
    AppKit::Say(label("field-note"), d.UnderConstruction ? QStringLiteral("المبنى لم يكتمل بعد") : QString());
    ShowPanelButton(d.Panel);
    // The three production rows appear only for a building that has a value to show and is not
    // under construction.
    for (const char *row : { "field-prod-fact", "field-now-fact", "field-next-fact" })
        if (QWidget *w = _v.Find(QString::fromLatin1(row)))
            Element::SetDisplayed(w, d.ShowsValue && !d.UnderConstruction);
    // The space is part of the unit, so a building without one gets a bare number with nothing
    // trailing.
    const QString unit = d.ValueUnit.isEmpty() ? QString() : u' ' + d.ValueUnit;
    set("field-prod-name", d.ValueLabel);
    set("field-prod-now-name", d.ValueLabel);
    set("field-time", UiKit::Duration(d.BuildSeconds));
    set("field-prod", UiKit::N(d.CurrentPerHour) + QStringLiteral("  إلى  ") + UiKit::N(d.NextPerHour));
    set("field-people", UiKit::Signed(QString::number(d.PopulationIncrease)));
    if (auto *up = Element::Q<QAbstractButton>(_v.Root(), QStringLiteral("field-upgrade-button"))) {
        Button::SetCaptionOf(up, QStringLiteral("ترقية"));
        // An empty block means the upgrade is allowed. This line also undoes the disabling in
        // UpgradeAsync when the card is loaded again after a refusal.
        up->setEnabled(d.UpgradeBlock.isEmpty());
    }
    AppKit::Say(label("field-reason"), FailureText::Reason(d.UpgradeBlock, d.ReadyInSeconds));
    if (QAbstractButton *npc = NpcButton()) {
        // Trading is offered only when resources are what is lacking and the village has a market,
        // that is, a market slot of 1 or more.
        Element::SetDisplayed(npc,
            d.UpgradeBlock == QLatin1String("not_enough_resources") && _v.Navigation().MarketSlot() >= 1);
        // Kept for the click handler, which runs when the response is long gone, and replaced with
        // each card loaded.
        _npcCost = d.Cost;
    }
    // Set on each load, because the button stays in the sheet and would otherwise keep the
    // visibility of the previous card.
    if (QAbstractButton *master = MasterButton())
        Element::SetDisplayed(master, CanHold(d.UpgradeBlock));
    if (auto *gold = Element::Q<QAbstractButton>(_v.Root(), QStringLiteral("field-gold-button"))) {
        Button::SetCaptionOf(
            gold, QStringLiteral("فوريّ بـ ") + UiKit::N(d.GoldCost) + QStringLiteral(" ذهب"));
        gold->setEnabled(d.GoldBlock.isEmpty());
    }
    if (QLabel *goldReason = label("field-gold-reason")) {
        // One label with two roles: without a block it shows the gold balance in the "info" style,
        // with a block it shows the reason in the normal style.
        Classes::Enable(goldReason, QStringLiteral("info"), d.GoldBlock.isEmpty());
        AppKit::Say(goldReason,
            d.GoldBlock.isEmpty() ? QStringLiteral("لديك ") + UiKit::N(d.Gold) + QStringLiteral(" ذهب")
                                  : FailureText::Reason(d.GoldBlock, 0));
    }
    set("field-desc", d.Description);
    set("field-prod-now", UiKit::N(d.CurrentPerHour) + unit);
    set("field-prod-next-name", d.NextValueLabel + u' ' + QString::number(d.NextLevel));
    set("field-prod-next", UiKit::N(d.NextPerHour) + unit);
    set("field-max", QString::number(d.MaxLevel));
    // Each successful load ends on the upgrade view, also when the about view was open before a
    // reload.
    ShowAbout(false);
}

// Keeps the two views exclusive and marks the info button as active while the about view is shown.
// Each widget is optional.
void FieldSheets::ShowAbout(bool about)
{
    if (QWidget *upgrade = _v.Find(QStringLiteral("field-upgrade")))
        Element::SetDisplayed(upgrade, !about);
    if (QWidget *view = _v.Find(QStringLiteral("field-about")))
        Element::SetDisplayed(view, about);
    if (QWidget *info = _v.Find(QStringLiteral("field-info")))
        Classes::Enable(info, QStringLiteral("active"), about);
}

QCoro::Task<void> FieldSheets::UpgradeAsync(bool withGold)
{
    // Fixed before the wait, because the user may open another card while the order is on its way.
    const qint32 slot = _sheetSlot;
    // Both ways are blocked at once, so a second press cannot send another order for the same
    // building while the first is pending.
    for (const char *name : { "field-upgrade-button", "field-gold-button" })
        if (QWidget *b = _v.Find(QString::fromLatin1(name)))
            b->setEnabled(false);
    auto *nameLabel = Element::Q<QLabel>(_v.Root(), QStringLiteral("field-name"));
    // Read now for the toast, since by the time the reply comes the label may carry another
    // building's name.
    const QString name = nameLabel ? nameLabel->text() : QString();
    if (!_v.Api())
        co_return;
    const Guard alive { this, _v.Api() };
    const auto result = co_await _v.Api()->UpgradeFieldAsync(_v.VillageId(), slot, withGold, _v.Ct());
    if (!alive || !_v.Find(QStringLiteral("field-sheet")))
        co_return;
    if (result.Ok()) {
        CloseSheet();
        _v.Toast(withGold ? QStringLiteral("رُفع ") + name + QStringLiteral(" مستوًى فورًا.")
                          : QStringLiteral("بدأت ترقية ") + name + u'.');
        // Reads the village again after the sheet has closed, so the stage shows the upgrade that
        // has just begun.
        co_await _v.ReadAsync();
        co_return;
    }
    const QString text = FailureText::WorkReason(result);
    // The reload comes before the refusal is written, because it enables the buttons according to
    // the current blocks and rewrites both reason lines. In the other order the message would be
    // overwritten at once.
    co_await LoadFieldAsync(slot);
    // Another card opened meanwhile keeps its own reason line.
    if (!alive || (_sheetSlot != 0 && _sheetSlot != slot))
        co_return;
    if (auto *reason = Element::Q<QLabel>(
            _v.Root(), withGold ? QStringLiteral("field-gold-reason") : QStringLiteral("field-reason"))) {
        // The reload gives the gold line its "info" style when gold is not blocked; a refusal has
        // to lose that style again.
        Classes::Remove(reason, QStringLiteral("info"));
        AppKit::Say(reason, text);
    }
}

namespace {

// A gold button made in code, inserted right after the field sheet's "field-reason".
QAbstractButton *ReasonButton(QWidget *root, const QString &name, const QString &text)
{
    // The button is made once and then reused for later cards; callers only change its visibility.
    if (auto *made = Element::Q<QAbstractButton>(root, name))
        return made;
    QWidget *reason = Element::Q(root, QStringLiteral("field-reason"));
    QWidget *parent = reason ? Element::ParentOf(reason) : nullptr;
    // Without the reason label there is no place to insert, so null is returned and the callers
    // leave the button out.
    if (!parent)
        return nullptr;
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, QStringLiteral("gold-button"));
    // Each new button goes directly behind the reason. LoadFieldAsync asks for the NPC button
    // first and the master button second, so the master button ends up between the reason and the
    // NPC button.
    Element::Insert(parent, Element::IndexOf(reason) + 1, button);
    return button;
}

} // namespace

QAbstractButton *FieldSheets::NpcButton()
{
    // Returning early for an existing button keeps the click from being connected again on each
    // card load. ReasonButton also finds an existing one, but its result does not tell old from
    // new.
    if (auto *made = Element::Q<QAbstractButton>(_v.Root(), QStringLiteral("field-npc")))
        return made;
    QAbstractButton *button
        = ReasonButton(_v.Root(), QStringLiteral("field-npc"), QStringLiteral("مبادلة NPC"));
    if (!button)
        return nullptr;
    QPointer<FieldSheets> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (!self)
            return;
        // Looked up again at the press, as the village may have changed since the button was
        // shown.
        const qint32 market = self->_v.Navigation().MarketSlot();
        if (market == 0 || !self->_npcCost)
            return;
        // The market screen is told the wanted cost before it opens, so the amounts are in place
        // when its panel is loaded.
        self->_v.Screen<MarketScreen>().Want(*self->_npcCost);
        self->CloseSheet();
        self->_v.OpenMarket(QString(VillageTables::NpcPanel), market);
    });
    return button;
}

QAbstractButton *FieldSheets::MasterButton()
{
    // As with the NPC button, the early return keeps it to one connection however many cards are
    // opened.
    if (auto *made = Element::Q<QAbstractButton>(_v.Root(), QStringLiteral("field-master")))
        return made;
    QAbstractButton *button = ReasonButton(
        _v.Root(), QStringLiteral("field-master"), QStringLiteral("البنّاء الماهر  —  ذهبة عند البدء"));
    if (!button)
        return nullptr;
    QPointer<FieldSheets> self(this);
    QPointer<QAbstractButton> pressed(button);
    connect(button, &QAbstractButton::clicked, this, [self, pressed] {
        if (!self || !pressed)
            return;
        // Read at the press, because the same button serves one card after another. It is then
        // fixed for the task, so a card opened later is not affected.
        const qint32 slot = self->_sheetSlot;
        self->_v.Run([self, pressed, slot]() -> QCoro::Task<void> {
            if (self && pressed)
                co_await self->HoldAsync(pressed, slot, 0);
        });
    });
    return button;
}

// Tells whether the master builder may take an order that is blocked now. It needs the gold club
// and one of four blocks that can pass with time: busy workers, too few resources, too small a
// store or no free crop. Another block, such as "max_level", gives false.
bool FieldSheets::CanHold(const QString &block) const
{
    if (!_v.Village() || !_v.Village()->GoldClub)
        return false;
    return block == QLatin1String("workers_busy") || block == QLatin1String("not_enough_resources")
        || block == QLatin1String("store_too_small") || block == QLatin1String("no_free_crop");
}

// Shared by the field card and the build options. The button is a parameter, so the one that was
// pressed is disabled during the wait and enabled again after either outcome, if it still exists.
QCoro::Task<void> FieldSheets::HoldAsync(QAbstractButton *button, qint32 slot, qint32 itemId)
{
    QPointer<QAbstractButton> pressed(button);
    if (pressed)
        pressed->setEnabled(false);
    if (!_v.Api())
        co_return;
    const Guard alive { this, _v.Api() };
    const auto result = co_await _v.Api()->MasterBuildAsync(_v.VillageId(), slot, itemId, _v.Ct());
    if (!alive || !_v.Shown())
        co_return;
    if (pressed)
        pressed->setEnabled(true);
    if (!result.Ok()) {
        _v.Toast(FailureText::WorkReason(result));
        co_return;
    }
    // Both are closed because the order can come from either sheet; closing one that is already
    // hidden changes nothing visible.
    CloseSheet();
    CloseBuildSheet();
    _v.Toast(QStringLiteral("سيبدأ البنّاء الماهر البناء حين يفرغ العمّال وتكفي الموارد."));
    co_await _v.ReadAsync();
}

// ---- build sheet ----

void FieldSheets::OpenBuildSheet(qint32 slot, const QString &name)
{
    // Marks which site the sheet belongs to; LoadBuildAsync checks its reply against it.
    _buildSlot = slot;
    if (QWidget *sheet = _v.Find(QStringLiteral("build-sheet")))
        Element::SetDisplayed(sheet, true);
    if (auto *title = Element::Q<QLabel>(_v.Root(), QStringLiteral("build-title")))
        title->setText(name);
    // The cards of the previous site go before the load, so they cannot be pressed for the wrong
    // slot while the new list is on its way.
    for (const char *list : { "build-list", "build-soon" })
        if (QWidget *w = _v.Find(QString::fromLatin1(list)))
            Element::Clear(w);
    // The list of later buildings starts folded, and its toggle stays away until the reply shows
    // there is something to unfold.
    for (const char *hidden : { "build-soon", "build-soon-toggle" })
        if (QWidget *w = _v.Find(QString::fromLatin1(hidden)))
            Element::SetDisplayed(w, false);
    StartLoad(QStringLiteral("build-loading"), &FieldSheets::LoadBuildAsync, slot);
}

QCoro::Task<void> FieldSheets::LoadBuildAsync(qint32 slot)
{
    if (!_v.Api())
        co_return;
    const Guard alive { this, _v.Api() };
    const auto result = co_await _v.Api()->EmptySlotAsync(_v.VillageId(), slot, _v.Ct());
    // Ignores a reply for a site that is no longer the open one, including after CloseBuildSheet
    // has set the slot to 0.
    if (!alive || slot != _buildSlot || !_v.Shown())
        co_return;
    auto *loading = Element::Q<QLabel>(_v.Root(), QStringLiteral("build-loading"));
    QWidget *list = _v.Find(QStringLiteral("build-list"));
    QWidget *soon = _v.Find(QStringLiteral("build-soon"));
    QWidget *toggle = _v.Find(QStringLiteral("build-soon-toggle"));
    // Cleared again after the wait, because two loads for the same slot can overlap and both pass
    // the check above. Without this the second reply would add its cards below those of the first.
    for (QWidget *w : { list, soon })
        if (w)
            Element::Clear(w);
    if (!result.Ok() || !result.Value()) {
        // The cards of an earlier load go: a failed load leaves an empty list.
        Show(loading, FailureText::Describe(result.Failure(), result.Code()));
        if (toggle)
            Element::SetDisplayed(toggle, false);
        co_return;
    }
    const EmptySlotResponse &site = *result.Value();
    if (loading)
        Element::SetDisplayed(loading, false);
    if (list) {
        for (const NewBuildingOption &option : site.Available)
            Element::Add(list, Option(slot, option));
        // Says so plainly when nothing can be built, so the sheet does not look as if it were
        // still loading.
        if (site.Available.isEmpty())
            Element::Add(list, UiKit::Empty(QStringLiteral("لا مبنى يمكن بناؤه هنا الآن.")));
    }
    if (soon)
        for (const SoonBuildingOption &option : site.Soon)
            Element::Add(soon, Soon(option));
    // Only the toggle is shown here. The list of later buildings keeps its own visibility until
    // the toggle is pressed.
    if (toggle)
        Element::SetDisplayed(toggle, !site.Soon.isEmpty());
}

QWidget *FieldSheets::Option(qint32 slot, const NewBuildingOption &option)
{
    const QString id = QString::number(option.ItemId);
    // Filled in by Card; the buttons go into this head row, while description, cost and reason go
    // into the card below it.
    QWidget *head = nullptr;
    QWidget *card = UiKit::Card(QStringLiteral("option-") + id, option.Name, head);
    QPointer<FieldSheets> self(this);

    auto *build = new Button(option.Free ? QStringLiteral("بناء مجّانيّ") : QStringLiteral("بناء"));
    build->setObjectName(QStringLiteral("build-") + id);
    Classes::Set(build,
        option.Free ? QStringLiteral("gold-button option-build") : QStringLiteral("primary option-build"));
    // A free building can be pressed whatever block is reported.
    build->setEnabled(option.Block.isEmpty() || option.Free);
    QPointer<QAbstractButton> pressed(build);
    // Id, price flag and name are copied from the option, which belongs to the response and does
    // not last until the press.
    connect(build, &QAbstractButton::clicked, this,
        [self, pressed, slot, itemId = option.ItemId, free = option.Free, name = option.Name] {
            if (self && pressed)
                self->_v.Run([self, pressed, slot, itemId, free, name]() -> QCoro::Task<void> {
                    if (self && pressed)
                        co_await self->BuildAsync(pressed, slot, itemId, free, name);
                });
        });
    Element::Add(head, build);

    // A second button beside the disabled one, for blocks the master builder can wait out. A free
    // building has no need of it.
    if (!option.Free && CanHold(option.Block)) {
        auto *hold = new Button(QStringLiteral("البنّاء الماهر"));
        hold->setObjectName(QStringLiteral("hold-") + id);
        Classes::Set(hold, QStringLiteral("gold-button option-build"));
        QPointer<QAbstractButton> held(hold);
        connect(hold, &QAbstractButton::clicked, this, [self, held, slot, itemId = option.ItemId] {
            if (self && held)
                self->_v.Run([self, held, slot, itemId]() -> QCoro::Task<void> {
                    if (self && held)
                        co_await self->HoldAsync(held, slot, itemId);
                });
        });
        Element::Add(head, hold);
    }

    Element::Add(card, ClassLabel(option.Description, QStringLiteral("option-desc"))->Wrap());
    Element::Add(card, UiKit::CostRow(option.Cost, true));
    Element::Add(card,
        UiKit::Facts({ QStringLiteral("المدّة ") + UiKit::Duration(option.BuildSeconds),
            QStringLiteral("السكّان ") + UiKit::Signed(QString::number(option.PopulationIncrease)) }));
    // A free option explains why it costs nothing; others give the reason for their block.
    const QString why = option.Free ? QStringLiteral("نقطة التجمّع: المستوى الأوّل مجّانًا.")
                                    : FailureText::Reason(option.Block, option.ReadyInSeconds);
    Label *reason = ClassLabel(why, QStringLiteral("option-reason"))->Wrap();
    Element::Add(card, reason);
    // With no text to show, the label is hidden so that it leaves no empty line on the card.
    Element::SetDisplayed(reason, !why.isEmpty());
    return card;
}

QWidget *FieldSheets::Soon(const SoonBuildingOption &option)
{
    auto *card = Box::Column();
    Classes::Set(card, QStringLiteral("option soon"));
    Element::Add(card, ClassLabel(option.Name, QStringLiteral("option-name")));
    Element::Add(card, ClassLabel(option.Description, QStringLiteral("option-desc"))->Wrap());
    Element::Add(card, ClassLabel(QStringLiteral("المتطلّبات:"), QStringLiteral("option-fact")));
    for (const RequirementState &r : option.Requirements) {
        QString text;
        // Level 0 is a reversed requirement: the named building must not exist. Otherwise the line
        // gives the needed level and either what is missing or a tick, so level 5 with 2 missing
        // shows the 2, and with 0 missing the tick.
        if (r.Level != 0)
            text = r.Name + QStringLiteral("  المستوى ") + QString::number(r.Level)
                + (r.Missing > 0 ? QStringLiteral("  ") + UiKit::Missing(QString::number(r.Missing))
                                 : QStringLiteral("  ✓"));
        else
            text = r.Name + QStringLiteral("  (يجب ألّا يكون موجودًا)");
        Label *line = ClassLabel(text, QStringLiteral("requirement"))->Wrap();
        // "met" and "excluded" cannot both be on, since one needs a level above 0 and the other a
        // level of exactly 0.
        Classes::Enable(line, QStringLiteral("met"), r.Level > 0 && r.Missing <= 0);
        Classes::Enable(line, QStringLiteral("excluded"), r.Level == 0);
        Element::Add(card, line);
    }
    return card;
}

// The name is taken by value because it is used for the toast after the wait.
QCoro::Task<void> FieldSheets::BuildAsync(
    QAbstractButton *button, qint32 slot, qint32 itemId, bool free, QString name)
{
    QPointer<QAbstractButton> pressed(button);
    // Stops a second press while the order is pending. After a refusal the button is not enabled
    // by hand, since the reload replaces the cards.
    if (pressed)
        pressed->setEnabled(false);
    if (!_v.Api())
        co_return;
    const Guard alive { this, _v.Api() };
    const qint64 village = _v.VillageId();
    // The free rally point has a request of its own that takes neither slot nor item; other
    // buildings send both.
    ApiResult<JsonValue> result = free ? co_await _v.Api()->FreeRallyPointAsync(village, _v.Ct())
                                       : co_await _v.Api()->BuildAsync(village, slot, itemId, _v.Ct());
    if (!alive || !_v.Shown())
        co_return;
    if (result.Ok()) {
        CloseBuildSheet();
        _v.Toast(QStringLiteral("بدأ بناء ") + name + u'.');
        co_await _v.ReadAsync();
        co_return;
    }
    _v.Toast(FailureText::WorkReason(result));
    // Loads the site again after a refusal, so the new cards show the current blocks. If the sheet
    // was closed or moved to another site meanwhile, LoadBuildAsync drops the reply.
    co_await LoadBuildAsync(slot);
}
