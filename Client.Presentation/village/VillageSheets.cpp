// The field sheet (a built slot's card with its upgrade orders) and the build sheet (what can
// be built on an empty site), and the dispatch of a tap on a badge or bubble.
#include "village/VillageScreen.h"

#include "ApiClient.h"
#include "kit/AppKit.h"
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

// The line StartLoad shows while a request runs; LoadFieldAsync puts it back after a success, in
// case an error text had replaced it.
const QString Wait = QStringLiteral("لحظة…");

// A press on the shade itself, not on anything inside it.
class ShadePress : public QObject {
public:
    // The shade is the parent, so the filter is deleted with it and needs no other owner.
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
            auto *shade = static_cast<QWidget *>(watched);
            const auto *press = static_cast<QMouseEvent *>(event);
            // childAt gives null where no visible child lies under the point. Qt also passes a
            // press that a child ignored up to the shade, so without this test a press on the
            // card's plain background would close the sheet.
            if (!shade->childAt(press->position().toPoint()))
                _act();
        }
        // The press is watched, not consumed, and goes on to its normal handling.
        return false;
    }

private:
    std::function<void()> _act;
};

// A loading line with that text, shown.
void Show(QLabel *loading, const QString &text)
{
    if (!loading)
        return;
    loading->setText(text);
    Element::SetDisplayed(loading, true);
}

Label *ClassLabel(const QString &text, const QString &cls)
{
    // Made without a parent; the caller has to add it to a container, which the card builders
    // below do through Element::Add.
    auto *label = new Label(text);
    Classes::Set(label, cls);
    return label;
}

} // namespace

void VillageScreen::OnShadePress(QWidget *shade, std::function<void()> act)
{
    if (shade)
        new ShadePress(shade, std::move(act));
}

void VillageScreen::OnClick(const QString &name, std::function<void()> act)
{
    // A view without that button is accepted and simply gets no handler. With this as the context
    // object, the connection ends with the screen.
    if (auto *b = qobject_cast<QAbstractButton *>(Find(name)))
        connect(b, &QAbstractButton::clicked, this, std::move(act));
}

std::function<void()> VillageScreen::Step(void (VillageScreen::*member)())
{
    // The returned function may be held by a widget's event filter, which does not end with the
    // screen, so it goes through a weak pointer and does nothing once the screen is gone.
    QPointer<VillageScreen> self(this);
    return [self, member] {
        if (self)
            (self.data()->*member)();
    };
}

void VillageScreen::StartLoad(
    const QString &loading, QCoro::Task<void> (VillageScreen::*load)(qint32), qint32 slot)
{
    // The waiting line goes up before the work is queued, so the sheet shows it even if the run
    // delegate starts the work later. The slot is bound by value, which lets the load compare it
    // with the slot the sheet is on when the reply comes.
    Show(Element::Q<QLabel>(_root, loading), Wait);
    QPointer<VillageScreen> self(this);
    Run([self, load, slot]() -> QCoro::Task<void> {
        if (self)
            co_await (self.data()->*load)(slot);
    });
}

void VillageScreen::WireSheet()
{
    // Meant to run once for a loaded view: connecting a lambda again adds a second handler, and
    // one click on the upgrade button would then send two orders.
    QPointer<VillageScreen> self(this);
    // Makes the click handler for either upgrade button; the flag tells the normal order from the
    // one paid in gold. The screen is checked at the click and again when the work starts.
    auto upgrade = [self](bool withGold) {
        return [self, withGold] {
            if (self)
                self->Run([self, withGold]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->UpgradeAsync(withGold);
                });
        };
    };
    OnShadePress(Find(QStringLiteral("field-sheet")), Step(&VillageScreen::CloseSheet));
    OnClick(QStringLiteral("field-close"), Step(&VillageScreen::CloseSheet));
    OnClick(QStringLiteral("field-info"), [self] {
        if (!self)
            return;
        // The widget's own visibility is the state, so the info button toggles correctly even
        // after the back button or a reload has changed the view. A missing about part counts as
        // hidden.
        QWidget *about = self->Find(QStringLiteral("field-about"));
        self->ShowAbout(!(about && Element::Displayed(about)));
    });
    OnClick(QStringLiteral("field-back"), [self] {
        if (self)
            self->ShowAbout(false);
    });
    OnClick(QStringLiteral("field-upgrade-button"), upgrade(false));
    OnClick(QStringLiteral("field-gold-button"), upgrade(true));

    OnShadePress(Find(QStringLiteral("build-sheet")), Step(&VillageScreen::CloseBuildSheet));
    OnClick(QStringLiteral("build-close"), Step(&VillageScreen::CloseBuildSheet));
    OnClick(QStringLiteral("build-soon-toggle"), [self] {
        if (!self)
            return;
        if (QWidget *soon = self->Find(QStringLiteral("build-soon")))
            Element::SetDisplayed(soon, !Element::Displayed(soon));
    });
    WireWork();
}

// ---- dispatch of a tap ----

void VillageScreen::ShowField(qint32 index)
{
    // The index counts from 0 and the widget names from 1, so index 0 goes with "field-1". An
    // index outside the overview's list is ignored.
    if (!_village || index < 0 || index >= _village->Fields.size())
        return;
    const FieldState state = _village->Fields[index];
    TapMenu(Find(QStringLiteral("field-") + QString::number(index + 1)), state);
}

void VillageScreen::ShowSlot(qint32 slot)
{
    if (!_village)
        return;
    const auto &centre = _village->Centre;
    // Centre entries are found by their Slot value, since their place in the list need not match
    // it; a slot the overview does not have is ignored.
    const auto it
        = std::find_if(centre.begin(), centre.end(), [slot](const FieldState &f) { return f.Slot == slot; });
    if (it == centre.end())
        return;
    const FieldState state = *it;
    // ItemId 0 marks an empty site, which leads to the build sheet; a built slot gets the tap
    // menu.
    if (state.ItemId != 0)
        TapMenu(Find(QStringLiteral("slot-") + QString::number(slot)), state);
    else
        OpenBuildSheet(slot, state.Name);
}

// ---- field sheet ----

void VillageScreen::OpenCard(const FieldState &state)
{
    // Must be set before the load starts, because LoadFieldAsync drops a reply whose slot differs
    // from it. Name and level come from the overview at once, while the parts that need the
    // details stay hidden until the reply fills them.
    _sheetSlot = state.Slot;
    if (QWidget *sheet = Find(QStringLiteral("field-sheet")))
        Element::SetDisplayed(sheet, true);
    if (auto *name = Element::Q<QLabel>(_root, QStringLiteral("field-name")))
        name->setText(state.Name);
    if (auto *level = Element::Q<QLabel>(_root, QStringLiteral("field-level")))
        level->setText(QStringLiteral("المستوى ") + QString::number(state.Level));
    AppKit::Say(Element::Q<QLabel>(_root, QStringLiteral("field-note")), QString());
    ShowPanelButton(QString());
    for (const char *view : { "field-upgrade", "field-about" })
        if (QWidget *w = Find(QString::fromLatin1(view)))
            Element::SetDisplayed(w, false);
    StartLoad(QStringLiteral("field-loading"), &VillageScreen::LoadFieldAsync, _sheetSlot);
}

QCoro::Task<void> VillageScreen::LoadFieldAsync(qint32 slot)
{
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    const auto result = co_await _api->FieldAsync(_villageId, slot, _ct);
    // A reply is used if the sheet is still on the slot it was asked for. Open slot 3, then slot
    // 7: the late reply for 3 finds 7 here and is dropped, so it cannot overwrite the newer card.
    if (!alive || slot != _sheetSlot || !Find(QStringLiteral("field-sheet")))
        co_return;
    auto label = [this](const char *name) { return Element::Q<QLabel>(_root, QString::fromLatin1(name)); };
    auto set = [&label](const char *name, const QString &text) {
        if (QLabel *l = label(name))
            l->setText(text);
    };
    QLabel *loading = label("field-loading");
    if (!result.Ok() || !result.Value()) {
        // On a failure just the loading line changes; a freshly opened card keeps its upgrade part
        // hidden, as OpenCard left it.
        Show(loading, AppKit::Describe(result.Failure(), result.Code()));
        co_return;
    }
    const FieldDetailsResponse &d = *result.Value();
    const QString maxed = QStringLiteral("max_level");
    // Both ways of upgrading must report the top level before the card says the building is
    // complete and hides its cost.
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
    if (QWidget *cost = Find(QStringLiteral("field-cost"))) {
        UiKit::FillCost(cost, d.Cost);
        Element::SetDisplayed(cost, !full);
    }
    AppKit::Say(label("field-note"), d.UnderConstruction ? QStringLiteral("المبنى لم يكتمل بعد") : QString());
    ShowPanelButton(d.Panel);
    // The production rows make sense for a building that has a value to show and is finished, so
    // both conditions must hold.
    for (const char *row : { "field-prod-fact", "field-now-fact", "field-next-fact" })
        if (QWidget *w = Find(QString::fromLatin1(row)))
            Element::SetDisplayed(w, d.ShowsValue && !d.UnderConstruction);
    // Carries its own leading space, so a value without a unit ends without a trailing blank.
    const QString unit = d.ValueUnit.isEmpty() ? QString() : u' ' + d.ValueUnit;
    set("field-prod-name", d.ValueLabel);
    set("field-prod-now-name", d.ValueLabel);
    set("field-time", UiKit::Duration(d.BuildSeconds));
    set("field-prod", UiKit::N(d.CurrentPerHour) + QStringLiteral("  إلى  ") + UiKit::N(d.NextPerHour));
    set("field-people", u'+' + QString::number(d.PopulationIncrease));
    if (auto *up = Element::Q<QAbstractButton>(_root, QStringLiteral("field-upgrade-button"))) {
        Button::SetCaptionOf(up, QStringLiteral("ترقية"));
        // An empty block means the upgrade may be ordered. This also sets the button again after
        // UpgradeAsync disabled it.
        up->setEnabled(d.UpgradeBlock.isEmpty());
    }
    AppKit::Say(label("field-reason"), Reason(d.UpgradeBlock, d.ReadyInSeconds));
    // Created on the first load and reused by later cards, so its visibility is set on each
    // successful load. It shows when resources are what blocks the upgrade and the village has a
    // market to trade in.
    if (QAbstractButton *npc = NpcButton()) {
        Element::SetDisplayed(
            npc, d.UpgradeBlock == QLatin1String("not_enough_resources") && MarketSlot() >= 1);
        // Kept for the click handler, which runs long after this reply is gone.
        _npcCost = d.Cost;
    }
    // Made after the NPC button and inserted at the same place, right behind the reason line, so
    // it ends up between the two: with the reason at index 4, the NPC button goes to 5 and moves
    // to 6 when this one arrives.
    if (QAbstractButton *master = MasterButton())
        Element::SetDisplayed(master, CanHold(d.UpgradeBlock));
    if (auto *gold = Element::Q<QAbstractButton>(_root, QStringLiteral("field-gold-button"))) {
        Button::SetCaptionOf(
            gold, QStringLiteral("فوريّ بـ ") + UiKit::N(d.GoldCost) + QStringLiteral(" ذهب"));
        // Gold has its own block, apart from the one of the normal upgrade, so either button can
        // be enabled while the other is not.
        gold->setEnabled(d.GoldBlock.isEmpty());
    }
    if (QLabel *goldReason = label("field-gold-reason")) {
        // One label serves two uses: with no block it shows the gold balance in the "info" style,
        // otherwise the reason in the plain style.
        Classes::Enable(goldReason, QStringLiteral("info"), d.GoldBlock.isEmpty());
        AppKit::Say(goldReason,
            d.GoldBlock.isEmpty() ? QStringLiteral("لديك ") + UiKit::N(d.Gold) + QStringLiteral(" ذهب")
                                  : Reason(d.GoldBlock, 0));
    }
    set("field-desc", d.Description);
    set("field-prod-now", UiKit::N(d.CurrentPerHour) + unit);
    set("field-prod-next-name", d.NextValueLabel + u' ' + QString::number(d.NextLevel));
    set("field-prod-next", UiKit::N(d.NextPerHour) + unit);
    set("field-max", QString::number(d.MaxLevel));
    // Last, once the texts are filled in: it reveals the upgrade part that OpenCard hid, and
    // returns a reloaded card to that part.
    ShowAbout(false);
}

void VillageScreen::ShowAbout(bool about)
{
    // The two parts are switched as opposites so they never show together, and the info button's
    // "active" class follows the about part.
    if (QWidget *upgrade = Find(QStringLiteral("field-upgrade")))
        Element::SetDisplayed(upgrade, !about);
    if (QWidget *view = Find(QStringLiteral("field-about")))
        Element::SetDisplayed(view, about);
    if (QWidget *info = Find(QStringLiteral("field-info")))
        Classes::Enable(info, QStringLiteral("active"), about);
}

QCoro::Task<void> VillageScreen::UpgradeAsync(bool withGold)
{
    // Taken before the first await, as the player may open another card while the order is under
    // way.
    const qint32 slot = _sheetSlot;
    // Both buttons go off together, so a second press or the other kind of upgrade cannot be sent
    // while this one runs.
    for (const char *name : { "field-upgrade-button", "field-gold-button" })
        if (QWidget *b = Find(QString::fromLatin1(name)))
            b->setEnabled(false);
    auto *nameLabel = Element::Q<QLabel>(_root, QStringLiteral("field-name"));
    // Read now for the toast, since by the time of the reply the label may name another building.
    const QString name = nameLabel ? nameLabel->text() : QString();
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    const auto result = co_await _api->UpgradeFieldAsync(_villageId, slot, withGold, _ct);
    if (!alive || !Find(QStringLiteral("field-sheet")))
        co_return;
    if (result.Ok()) {
        CloseSheet();
        Toast(withGold ? QStringLiteral("رُفع ") + name + QStringLiteral(" مستوًى فورًا.")
                       : QStringLiteral("بدأت ترقية ") + name + u'.');
        // The level and the resources changed on the server, so the overview is read again for the
        // view to show them.
        co_await ReadAsync();
        co_return;
    }
    const QString text = WorkReason(result);
    // The reload comes first because it writes both reason lines itself; the refusal put there
    // earlier would be overwritten.
    co_await LoadFieldAsync(slot);
    // Another card opened meanwhile keeps its own reason line.
    if (!alive || (_sheetSlot != 0 && _sheetSlot != slot))
        co_return;
    if (auto *reason = Element::Q<QLabel>(
            _root, withGold ? QStringLiteral("field-gold-reason") : QStringLiteral("field-reason"))) {
        // LoadFieldAsync may have styled the gold line as a balance; the refusal must not keep
        // that style.
        Classes::Remove(reason, QStringLiteral("info"));
        AppKit::Say(reason, text);
    }
}

namespace {

// A gold button made in code, inserted right after the field sheet's "field-reason".
QAbstractButton *ReasonButton(QWidget *root, const QString &name, const QString &text)
{
    // Looked up by name first, so repeated calls give the same button. The result is null when the
    // view has no "field-reason" to stand beside.
    if (auto *made = Element::Q<QAbstractButton>(root, name))
        return made;
    QWidget *reason = Element::Q(root, QStringLiteral("field-reason"));
    QWidget *parent = reason ? Element::ParentOf(reason) : nullptr;
    if (!parent)
        return nullptr;
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, QStringLiteral("gold-button"));
    Element::Insert(parent, Element::IndexOf(reason) + 1, button);
    return button;
}

} // namespace

QAbstractButton *VillageScreen::NpcButton()
{
    // Returns before the connect below when the button exists. Leaving this to ReasonButton would
    // connect another handler on each card load, and one click would then run them all.
    if (auto *made = Element::Q<QAbstractButton>(_root, QStringLiteral("field-npc")))
        return made;
    QAbstractButton *button = ReasonButton(_root, QStringLiteral("field-npc"), QStringLiteral("مبادلة NPC"));
    if (!button)
        return nullptr;
    QPointer<VillageScreen> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (!self)
            return;
        // Looked up at the click, not when the card was drawn, because an overview read since then
        // may have changed the market.
        const qint32 market = self->MarketSlot();
        if (market == 0 || !self->_npcCost)
            return;
        // The wanted cost is handed over before the panel opens, so it is already there when the
        // market panel loads.
        self->Screen<MarketScreen>().Want(*self->_npcCost);
        self->CloseSheet();
        self->OpenMarket(QString(NpcPanel), market);
    });
    return button;
}

QAbstractButton *VillageScreen::MasterButton()
{
    // The early return keeps the click connected once, as in NpcButton.
    if (auto *made = Element::Q<QAbstractButton>(_root, QStringLiteral("field-master")))
        return made;
    QAbstractButton *button = ReasonButton(
        _root, QStringLiteral("field-master"), QStringLiteral("البنّاء الماهر  —  ذهبة عند البدء"));
    if (!button)
        return nullptr;
    QPointer<VillageScreen> self(this);
    QPointer<QAbstractButton> pressed(button);
    connect(button, &QAbstractButton::clicked, this, [self, pressed] {
        if (!self || !pressed)
            return;
        // The button is shared by successive cards, so the slot is read at the press and bound to
        // the work; a card opened later does not redirect the order.
        const qint32 slot = self->_sheetSlot;
        self->Run([self, pressed, slot]() -> QCoro::Task<void> {
            if (self && pressed)
                co_await self->HoldAsync(pressed, slot, 0);
        });
    });
    return button;
}

bool VillageScreen::CanHold(const QString &block) const
{
    // Without an overview or the gold club there is no offer. Beyond that, the four blocks below
    // qualify; another one, such as "max_level", or an empty block gives false.
    if (!_village || !_village->GoldClub)
        return false;
    return block == QLatin1String("workers_busy") || block == QLatin1String("not_enough_resources")
        || block == QLatin1String("store_too_small") || block == QLatin1String("no_free_crop");
}

QCoro::Task<void> VillageScreen::HoldAsync(QAbstractButton *button, qint32 slot, qint32 itemId)
{
    // The build sheet deletes its cards when it reloads, so the button may be gone after the await
    // and must not be used through the raw pointer.
    QPointer<QAbstractButton> pressed(button);
    if (pressed)
        pressed->setEnabled(false);
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    const auto result = co_await _api->MasterBuildAsync(_villageId, slot, itemId, _ct);
    if (!alive || !Shown())
        co_return;
    // Enabled again after success as well as refusal: the field sheet's button is reused for the
    // next card and would otherwise stay dead.
    if (pressed)
        pressed->setEnabled(true);
    if (!result.Ok()) {
        Toast(WorkReason(result));
        co_return;
    }
    // The order can come from either sheet, so both are closed.
    CloseSheet();
    CloseBuildSheet();
    Toast(QStringLiteral("سيبدأ البنّاء الماهر البناء حين يفرغ العمّال وتكفي الموارد."));
    co_await ReadAsync();
}

// ---- build sheet ----

void VillageScreen::OpenBuildSheet(qint32 slot, const QString &name)
{
    // Set first, like _sheetSlot in OpenCard, so LoadBuildAsync can tell a reply for this site
    // from a late one for another.
    _buildSlot = slot;
    if (QWidget *sheet = Find(QStringLiteral("build-sheet")))
        Element::SetDisplayed(sheet, true);
    if (auto *title = Element::Q<QLabel>(_root, QStringLiteral("build-title")))
        title->setText(name);
    // Emptied before the request, so the cards of the previous site cannot be pressed while this
    // one loads.
    for (const char *list : { "build-list", "build-soon" })
        if (QWidget *w = Find(QString::fromLatin1(list)))
            Element::Clear(w);
    for (const char *hidden : { "build-soon", "build-soon-toggle" })
        if (QWidget *w = Find(QString::fromLatin1(hidden)))
            Element::SetDisplayed(w, false);
    StartLoad(QStringLiteral("build-loading"), &VillageScreen::LoadBuildAsync, slot);
}

QCoro::Task<void> VillageScreen::LoadBuildAsync(qint32 slot)
{
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    const auto result = co_await _api->EmptySlotAsync(_villageId, slot, _ct);
    if (!alive || slot != _buildSlot || !Shown())
        co_return;
    auto *loading = Element::Q<QLabel>(_root, QStringLiteral("build-loading"));
    QWidget *list = Find(QStringLiteral("build-list"));
    QWidget *soon = Find(QStringLiteral("build-soon"));
    QWidget *toggle = Find(QStringLiteral("build-soon-toggle"));
    // Cleared here too, because BuildAsync calls this without going through OpenBuildSheet; the
    // new cards would otherwise be added below the old ones.
    for (QWidget *w : { list, soon })
        if (w)
            Element::Clear(w);
    if (!result.Ok() || !result.Value()) {
        // The cards of an earlier load go: a failed load leaves an empty list.
        Show(loading, AppKit::Describe(result.Failure(), result.Code()));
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
        if (site.Available.isEmpty())
            Element::Add(list, UiKit::Empty(QStringLiteral("لا مبنى يمكن بناؤه هنا الآن.")));
    }
    // Filled without being shown: the toggle button reveals the list, and a reload leaves it open
    // or closed as the player had it.
    if (soon)
        for (const SoonBuildingOption &option : site.Soon)
            Element::Add(soon, Soon(option));
    if (toggle)
        Element::SetDisplayed(toggle, !site.Soon.isEmpty());
}

QWidget *VillageScreen::Option(qint32 slot, const NewBuildingOption &option)
{
    const QString id = QString::number(option.ItemId);
    // Card sets this through its reference parameter; the buttons go into the head, the other rows
    // into the card itself.
    QWidget *head = nullptr;
    QWidget *card = UiKit::Card(QStringLiteral("option-") + id, option.Name, head);
    QPointer<VillageScreen> self(this);

    auto *build = new Button(option.Free ? QStringLiteral("بناء مجّانيّ") : QStringLiteral("بناء"));
    build->setObjectName(QStringLiteral("build-") + id);
    Classes::Set(build,
        option.Free ? QStringLiteral("gold-button option-build") : QStringLiteral("primary option-build"));
    // A free building can be ordered even when a block is reported, which is also why the reason
    // line below ignores the block in that case.
    build->setEnabled(option.Block.isEmpty() || option.Free);
    QPointer<QAbstractButton> pressed(build);
    // Copies what the click needs, since option refers into the server's reply, which ends with
    // LoadBuildAsync while the button lives on.
    connect(build, &QAbstractButton::clicked, this,
        [self, pressed, slot, itemId = option.ItemId, free = option.Free, name = option.Name] {
            if (self && pressed)
                self->Run([self, pressed, slot, itemId, free, name]() -> QCoro::Task<void> {
                    if (self && pressed)
                        co_await self->BuildAsync(pressed, slot, itemId, free, name);
                });
        });
    Element::Add(head, build);

    // Offered beside the disabled build button when the block is one the master builder can wait
    // out.
    if (!option.Free && CanHold(option.Block)) {
        auto *hold = new Button(QStringLiteral("البنّاء الماهر"));
        hold->setObjectName(QStringLiteral("hold-") + id);
        Classes::Set(hold, QStringLiteral("gold-button option-build"));
        QPointer<QAbstractButton> held(hold);
        connect(hold, &QAbstractButton::clicked, this, [self, held, slot, itemId = option.ItemId] {
            if (self && held)
                self->Run([self, held, slot, itemId]() -> QCoro::Task<void> {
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
            QStringLiteral("السكّان +") + QString::number(option.PopulationIncrease) }));
    const QString why = option.Free ? QStringLiteral("نقطة التجمّع: المستوى الأوّل مجّانًا.")
                                    : Reason(option.Block, option.ReadyInSeconds);
    Label *reason = ClassLabel(why, QStringLiteral("option-reason"))->Wrap();
    Element::Add(card, reason);
    // An option with nothing in its way has no reason, and hiding the empty label keeps it from
    // taking up a row.
    Element::SetDisplayed(reason, !why.isEmpty());
    return card;
}

QWidget *VillageScreen::Soon(const SoonBuildingOption &option)
{
    auto *card = Box::Column();
    Classes::Set(card, QStringLiteral("option soon"));
    Element::Add(card, ClassLabel(option.Name, QStringLiteral("option-name")));
    Element::Add(card, ClassLabel(option.Description, QStringLiteral("option-desc"))->Wrap());
    Element::Add(card, ClassLabel(QStringLiteral("المتطلّبات:"), QStringLiteral("option-fact")));
    for (const RequirementState &r : option.Requirements) {
        QString text;
        // A level of 0 means the building must not exist. Otherwise Missing tells how many levels
        // are lacking: level 5 with 2 missing reads "5 (+2)", and with 0 missing it gets a check
        // mark.
        if (r.Level != 0)
            text = r.Name + QStringLiteral("  المستوى ") + QString::number(r.Level)
                + (r.Missing > 0 ? QStringLiteral("  (+") + QString::number(r.Missing) + u')'
                                 : QStringLiteral("  ✓"));
        else
            text = r.Name + QStringLiteral("  (يجب ألّا يكون موجودًا)");
        Label *line = ClassLabel(text, QStringLiteral("requirement"))->Wrap();
        // "met" needs a positive level, so an exclusion line gets "excluded" and not both classes.
        Classes::Enable(line, QStringLiteral("met"), r.Level > 0 && r.Missing <= 0);
        Classes::Enable(line, QStringLiteral("excluded"), r.Level == 0);
        Element::Add(card, line);
    }
    return card;
}

QCoro::Task<void> VillageScreen::BuildAsync(
    QAbstractButton *button, qint32 slot, qint32 itemId, bool free, QString name)
{
    QPointer<QAbstractButton> pressed(button);
    if (pressed)
        pressed->setEnabled(false);
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    const qint64 village = _villageId;
    // The free order names just the village: slot and item id are not sent with it. One of the two
    // requests runs, according to the flag.
    ApiResult<JsonValue> result = free ? co_await _api->FreeRallyPointAsync(village, _ct)
                                       : co_await _api->BuildAsync(village, slot, itemId, _ct);
    if (!alive || !Shown())
        co_return;
    if (result.Ok()) {
        CloseBuildSheet();
        Toast(QStringLiteral("بدأ بناء ") + name + u'.');
        co_await ReadAsync();
        co_return;
    }
    Toast(WorkReason(result));
    // The pressed button is not enabled again as in HoldAsync; the reload replaces the cards with
    // new ones that follow the current blocks. If another site was opened meanwhile,
    // LoadBuildAsync drops the reply and leaves that site's list alone.
    co_await LoadBuildAsync(slot);
}
