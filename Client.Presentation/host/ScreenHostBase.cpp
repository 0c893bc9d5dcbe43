/*
 * Runs a screen's work sheet, sheet screens, toast and countdowns over widgets looked up by name.
 * Opening a panel stores its key and slot, empties the sheet and starts LoadWorkAsync through Run;
 * Gate lets an answer in only while that same key and slot are still open. Orders follow the same
 * rule: they note the pair, send, and go on only if it still holds. Countdowns store the moment
 * they began and work out the time left at each tick. _view has to be set, as FindView does,
 * before Shown, StillOpen or Gate can be true.
 */
#include "host/ScreenHostBase.h"
#include "kit/FailureText.h"

#include "ApiClient.h"
#include "Saturating.h"
#include "Clock.h"
#include "host/VillageTables.h"
#include "kit/AppKit.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <memory>

namespace {

const QString Loading = QStringLiteral("لحظة…");

// Whether a countdown's label can be seen (within its window while the window is not shown).
bool Seen(const QWidget *label)
{
    const QWidget *window = label->window();
    // isVisible is false for every child of a window that is not shown, so that case asks instead
    // whether the label would appear together with its window.
    return window->isVisible() ? label->isVisible() : label->isVisibleTo(window);
}

// A countdown's text for a label that is not written while hidden: written again the moment
// the label is shown. It lives as the label's child.
class ShownText : public QObject {
public:
    // Sets or replaces the label's text source.
    static void On(QLabel *label, std::function<QString()> text)
    {
        auto *shown = label->findChild<ShownText *>(QString(), Qt::FindDirectChildrenOnly);
        if (!shown)
            shown = new ShownText(label);
        shown->_text = std::move(text);
    }

protected:
    // The source is called at the moment of showing, so the text counts the time spent hidden; it
    // is set only when it differs, which spares a needless layout and repaint.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && _text)
            if (auto *label = qobject_cast<QLabel *>(watched))
                if (const QString text = _text(); label->text() != text)
                    label->setText(text);
        // Never swallows the event: the label still handles its own Show.
        return false;
    }

private:
    explicit ShownText(QLabel *label)
        : QObject(label)
    {
        label->installEventFilter(this);
    }
    std::function<QString()> _text;
};

} // namespace

// Called with a load's answer before anything is drawn; false means draw nothing. An answer for a
// panel since left is dropped without touching the sheet: if slot 19 was asked for and slot 20 is
// open now, its rows would land under the wrong title. A failure for the open panel replaces the
// loading line's text with its description.
bool ScreenHostBase::Gate(const QString &panel, qint64 slot, const ApiOutcome &result)
{
    if (!StillOpen(panel, slot))
        return false;
    QWidget *root = Root();
    auto *loading = root ? Element::Q<QLabel>(root, QStringLiteral("work-loading")) : nullptr;
    if (!result.Ok()) {
        if (loading)
            loading->setText(FailureText::Describe(result.Failure(), result.Code()));
        return false;
    }
    if (loading)
        Element::SetDisplayed(loading, false);
    // ClearWork empties these on a switch, but a reload comes here with the old rows still in
    // place; without this the new rows would be added below them.
    for (const char *name : { "work-running", "work-list", "work-soon" })
        if (QWidget *section = Element::Q(root, QString::fromLatin1(name)))
            Element::Clear(section);
    return true;
}

// A task with nothing to wait for, for a caller that must return one.
QCoro::Task<void> IWorkSheet::Completed()
{
    co_return;
}

ScreenHostBase::ScreenHostBase(
    ApiClient *api, QWidget *root, std::function<void(Work)> run, std::stop_token ct, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _root(root)
    , _run(std::move(run))
    , _ct(std::move(ct))
{
}

// Null once the client has been destroyed, because _api is a QPointer.
ApiClient *ScreenHostBase::Api() const
{
    return _api;
}

double ScreenHostBase::Now()
{
    return Time().MonotonicSeconds();
}

QWidget *ScreenHostBase::Find(const QString &name) const
{
    return _root ? Element::Q(_root, name) : nullptr;
}

// The remembered widget is trusted only while it is alive, bears the name, sits under the root and
// is attached; otherwise the tree is searched again. A failed search leaves null in the table, so
// the next call searches anew.
QWidget *ScreenHostBase::Kept(const QString &name) const
{
    if (!_root)
        return nullptr;
    QPointer<QWidget> &kept = _kept[name];
    if (!kept || kept->objectName() != name || !_root->isAncestorOf(kept) || !Element::Attached(kept))
        kept = Element::Q(_root, name);
    return kept;
}

namespace {

// Takes a widget out of its parent's layout and pins it by edges. A layout that still held it
// would set its geometry again at the next pass. The raise makes the order of Lift calls the
// stacking order among siblings: the last one lifted is on top.
void Lift(QWidget *w, const Edges &edges)
{
    if (!w)
        return;
    if (QWidget *parent = w->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(w);
    Placement::Set(w, edges);
    w->raise();
}

// Full width between the given top and bottom; an edge passed as nullopt stays unset.
Edges Span(std::optional<Length> top, std::optional<Length> bottom)
{
    Edges e;
    e.left = e.right = Length::Px(0);
    e.top = top;
    e.bottom = bottom;
    return e;
}

} // namespace

// Run again after the view is loaded anew, as _view and the placements belong to the widgets found
// here. With no view it stops, and Shown stays false.
void ScreenHostBase::FindView()
{
    _view = Find(QStringLiteral("village"));
    if (!_view)
        return;
    const auto px0 = Length::Px(0);
    Lift(Element::Q(_view, QStringLiteral("stage-layer")), Span(px0, px0));
    // Lift has just raised the stage, so it is sent back to the bottom before the sheets are
    // lifted over it.
    if (QWidget *stage = Element::Q(_view, QStringLiteral("stage-layer")))
        stage->lower();
    Lift(Element::Q(_view, QStringLiteral("work-sheet")), Span(px0, px0));
    // A panel that starts 12% down leaves a strip of its sheet showing above it; the build panel
    // leaves 30%.
    Lift(Element::Q(_view, QStringLiteral("work-panel")), Span(Length::Pct(12), px0));
    Lift(Element::Q(_view, QStringLiteral("field-sheet")), Span(px0, px0));
    // Held at the bottom only: with no top edge, the card is not stretched over the whole sheet.
    Lift(Element::Q(_view, QStringLiteral("field-card")), Span(std::nullopt, px0));
    Lift(Element::Q(_view, QStringLiteral("build-sheet")), Span(px0, px0));
    Lift(Element::Q(_view, QStringLiteral("build-panel")), Span(Length::Pct(30), px0));
    // The sheets' lists start at the top.
    for (const char *name :
        { "work-body", "build-body", "build-list", "build-soon", "work-running", "work-list", "work-soon" })
        if (QWidget *list = Element::Q(_view, QString::fromLatin1(name)); list && list->layout())
            list->layout()->setAlignment(Qt::AlignTop);
    // Closed and empty until something opens or fills them.
    for (const char *name : { "work-sheet", "field-sheet", "build-sheet", "village-panel", "attack-alert",
             "reinforce-alert", "build-chip", "protection-chip", "ban-chip", "news", "message" })
        if (QWidget *hidden = Element::Q(_view, QString::fromLatin1(name)))
            Element::SetDisplayed(hidden, false);
    if (QWidget *toast = Element::Q(_view, QStringLiteral("toast"))) {
        Edges e;
        e.centerX = true;
        e.width = Length::Pct(84);
        e.bottom = Length::Pct(20);
        // Lifted last, so it lies over the sheets lifted above.
        Lift(toast, e);
        Element::IgnorePointer(toast);
        // Clear until shown, and then hidden: a clear toast over a moving stage still repaints.
        Element::SetDisplayed(toast, false);
    }
}

// Drops the work when there is no runner or nothing to run; calling an empty std::function would
// throw.
void ScreenHostBase::Run(Work work)
{
    if (_run && work)
        _run(std::move(work));
}

bool ScreenHostBase::Shown() const
{
    return _view && Element::Attached(_view);
}

// The test to repeat after each wait: the view is still attached and the sheet shows the same
// panel at the same slot. The slot alone would not do, since panels of one building share it.
bool ScreenHostBase::StillOpen(const QString &panel, qint64 slot) const
{
    return Shown() && _workPanel == panel && _workSlot == slot;
}

// Does nothing when the element is missing or is not a QLabel, as qobject_cast gives null for
// both.
void ScreenHostBase::SetText(const QString &name, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(Find(name)))
        label->setText(text);
}

void ScreenHostBase::ClearWork()
{
    for (const char *name : { "work-running", "work-list", "work-soon" })
        if (QWidget *section = Find(QString::fromLatin1(name)))
            Element::Clear(section);
    // The drawer and its toggle start hidden, so a panel without such rows shows no empty drawer.
    for (const char *name : { "work-soon", "work-soon-toggle" })
        if (QWidget *w = Find(QString::fromLatin1(name)))
            Element::SetDisplayed(w, false);
    if (auto *loading = qobject_cast<QLabel *>(Find(QStringLiteral("work-loading")))) {
        loading->setText(Loading);
        Element::SetDisplayed(loading, true);
    }
}

// The common path of OpenWork, OpenMarket and OpenWarAt. The key and slot are stored before the
// load starts, because Gate compares the answer with them; in the other order a quick answer would
// be taken for a stale one.
void ScreenHostBase::SwitchWork(
    const QString &panel, qint64 slot, const QString &title, const QString &subtitle)
{
    _workPanel = panel;
    _workSlot = slot;
    if (QWidget *sheet = Find(QStringLiteral("work-sheet")))
        Element::SetDisplayed(sheet, true);
    SetText(QStringLiteral("work-title"), title);
    if (auto *sub = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle")))) {
        // Back to the inherited direction, so that one set for an earlier panel's subtitle does
        // not carry over.
        sub->unsetLayoutDirection();
        sub->setText(subtitle);
    }
    ClearWork();
    if (auto *scroll = qobject_cast<ScrollView *>(Find(QStringLiteral("work-scroll"))))
        scroll->ScrollToTop();
    // The work may start after the host is gone, hence the weak pointer; panel and slot are copied
    // because the references end with this call.
    QPointer<ScreenHostBase> self(this);
    Run([self, panel, slot]() -> QCoro::Task<void> {
        if (self)
            co_await self->LoadWorkAsync(panel, slot);
    });
}

// A fresh opening, so the map cell left by an earlier hand-off is forgotten. A key that
// PanelButtons lacks gets an empty subtitle.
void ScreenHostBase::OpenWork(const QString &panel, qint64 slot, const QString &name)
{
    _handoff.SetCellBack(0);
    _workName = name;
    SwitchWork(panel, slot, name, VillageTables::PanelButtons.value(panel));
}

// Clearing the key also turns away loads and orders still under way: their StillOpen check fails
// when they come back.
void ScreenHostBase::CloseWork()
{
    _handoff.SetCellBack(0);
    _workPanel.clear();
    _workSlot = 0;
    if (QWidget *sheet = Find(QStringLiteral("work-sheet")))
        Element::SetDisplayed(sheet, false);
}

void ScreenHostBase::OpenMarket(const QString &panel, qint64 slot)
{
    const QString market = QStringLiteral("السوق");
    const QString subtitle = VillageTables::MarketTitles.value(panel);
    // Moving between market panels at one slot keeps the hand-off's cell and the sheet's name.
    // From slot 25 to slot 25 nothing is reset; from 25 to 27, or from a closed sheet, both are.
    if (_workPanel.isEmpty() || slot != _workSlot) {
        _handoff.SetCellBack(0);
        _workName = market;
    }
    SwitchWork(panel, slot, market, subtitle);
}

void ScreenHostBase::OpenWar(const QString &panel)
{
    OpenWarAt(panel, _workSlot, _workName);
}

void ScreenHostBase::OpenWarAt(const QString &panel, qint64 slot, const QString &name)
{
    // WarTitles comes first and PanelButtons is the fallback: "farms" is found in the first, a
    // building's panel such as Panels::Troops only in the second.
    const QString subtitle = VillageTables::WarTitles.contains(panel)
        ? VillageTables::WarTitles.value(panel)
        : VillageTables::PanelButtons.value(panel);
    _workSlot = slot;
    _workName = name;
    SwitchWork(panel, slot, name, subtitle);
}

// This and the other ways between screens read _routes at the moment of the call, so Route may be
// given after construction, and a later Route takes effect at once.
void ScreenHostBase::OpenProfile(qint64 uid)
{
    if (_routes.navigation)
        _routes.navigation->OpenProfile(uid);
}

void ScreenHostBase::OpenAlliance(std::optional<qint64> allianceId)
{
    if (_routes.navigation)
        _routes.navigation->OpenAlliance(allianceId);
}

void ScreenHostBase::OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    if (_routes.navigation)
        _routes.navigation->OpenMap(x, y, cell);
}

void ScreenHostBase::OpenReport(qint64 reportId)
{
    if (_routes.navigation)
        _routes.navigation->OpenReport(reportId);
}

void ScreenHostBase::OpenChat(qint64 shareReport)
{
    if (_routes.navigation)
        _routes.navigation->OpenChat(shareReport);
}

void ScreenHostBase::Write(const SendMessageRequest &draft)
{
    if (_routes.navigation)
        _routes.navigation->Write(draft);
}

void ScreenHostBase::Follow(const QString &target)
{
    if (_routes.navigation)
        _routes.navigation->Follow(target);
}

void ScreenHostBase::Act(const CellCardResponse &cell, const QString &kind)
{
    if (_routes.navigation)
        _routes.navigation->Act(cell, kind);
}

void ScreenHostBase::Navigate(const Destination &to)
{
    if (_routes.navigation)
        _routes.navigation->Navigate(to);
}

void ScreenHostBase::OpenCredits()
{
    if (_routes.credits)
        _routes.credits();
}

void ScreenHostBase::OpenHero(const QString &tab)
{
    if (_routes.hero)
        _routes.hero(tab);
}

void ScreenHostBase::SignOut()
{
    if (_routes.signOut)
        _routes.signOut();
}

void ScreenHostBase::Reenter()
{
    if (_routes.reenter)
        _routes.reenter();
}

// Unlike SwitchWork it does not empty the sheet first: the old rows stay up until the new answer
// passes Gate.
QCoro::Task<void> ScreenHostBase::ReloadWorkAsync(QString panel, qint64 slot)
{
    return LoadWorkAsync(std::move(panel), slot);
}

// Raised at each showing, because a sheet added since then would cover it. After 2.6 s it is taken
// off display, not just made clear.
void ScreenHostBase::Toast(const QString &text)
{
    auto *toast = qobject_cast<QLabel *>(Find(QStringLiteral("toast")));
    if (!toast)
        return;
    Element::SetDisplayed(toast, true);
    toast->setText(text);
    Classes::Add(toast, QStringLiteral("shown"));
    toast->raise();
    ElementTimer::After(toast, 2600, [toast] {
        Classes::Remove(toast, QStringLiteral("shown"));
        Element::SetDisplayed(toast, false);
    });
}

// Worked out from the starting moment, not counted down, so late or missed ticks lose no time: 90
// seconds registered at 1000 leave 60 at 1030.
qint64 ScreenHostBase::CountdownClock::Left(double now) const
{
    return Saturating::Left(seconds, now - registered);
}

QString ScreenHostBase::CountdownClock::Text(double now) const
{
    return before + UiKit::Duration(Left(now)) + after;
}

void ScreenHostBase::Clock(QLabel *label, qint64 seconds, const QString &before, const QString &after)
{
    ClockSince(label, seconds, before, after, Now());
}

// The text is set at once, so the label does not wait for the next tick, and the same clock is
// given to ShownText for when the label reappears. A since in the past starts the count part way:
// 90 seconds since 20 seconds ago shows 70.
void ScreenHostBase::ClockSince(
    QLabel *label, qint64 seconds, const QString &before, const QString &after, double since)
{
    CountdownClock clock { label, seconds, before, after, since };
    if (label) {
        label->setText(clock.Text(Now()));
        ShownText::On(label, [clock] { return clock.Text(Now()); });
    }
    _clocks.push_back(std::move(clock));
}

// With no label there is nothing to write; the counted flag keeps MoveClocks from taking the
// missing label for a row that has gone.
void ScreenHostBase::CountedClock(qint64 seconds, double since)
{
    CountdownClock clock;
    clock.seconds = seconds;
    clock.registered = since;
    clock.counted = true;
    _clocks.push_back(std::move(clock));
}

// Meant to be called every tick. It goes through all clocks even after one is at zero, since the
// remaining labels still need their text. Clocks are not removed here, so one at zero keeps the
// answer true until ClearClocks.
bool ScreenHostBase::MoveClocks()
{
    const double now = Now();
    bool atZero = false;
    for (const CountdownClock &c : _clocks) {
        const qint64 left = c.Left(now);
        if (c.counted) {
            atZero = atZero || left == 0;
            continue;
        }
        // A clock whose label is gone still counts as one at zero.
        if (!c.label || !Element::Attached(c.label)) {
            atZero = true;
            continue;
        }
        atZero = atZero || left == 0;
        // A label is written only when it can be seen (it is written when shown again) and its
        // text changes.
        if (!Seen(c.label))
            continue;
        if (const QString text = c.Text(now); c.label->text() != text)
            c.label->setText(text);
    }
    return atZero;
}

// A row that counts down by itself, apart from _clocks, and reloads its panel at zero. The action
// button is optional. If the line has no value label, the row is returned with its first text and
// no timer.
QWidget *ScreenHostBase::Running(const QString &text, qint64 seconds, QAbstractButton *action)
{
    QWidget *row = UiKit::Line(text, UiKit::Duration(seconds), QStringLiteral("work-line"));
    if (action)
        Element::Add(row, action);
    auto *value = qobject_cast<QLabel *>(Element::QClass(row, QStringLiteral("line-value")));
    if (!value)
        return row;
    const double made = Now();
    // The panel open while the row is built; a row that outlives it must not reload another one.
    const QString panel = _workPanel;
    const qint64 slot = _workSlot;
    // Shared by pointer, as a lambda's own copies are const and the flag has to last from tick to
    // tick. It limits each row to one reload.
    auto reloaded = std::make_shared<bool>(false);
    QPointer<ScreenHostBase> self(this);
    ShownText::On(
        value, [seconds, made] { return UiKit::Duration(Saturating::Left(seconds, Now() - made)); });
    ElementTimer::Every(value, 1000, [self, value, seconds, made, panel, slot, reloaded] {
        if (!self)
            return false;
        const qint64 left = Saturating::Left(seconds, Now() - made);
        if (const QString text = UiKit::Duration(left); Seen(value) && value->text() != text)
            value->setText(text);
        // A server that keeps answering 0 s reloads the panel at most every few seconds.
        if (left <= 0 && !*reloaded && self->StillOpen(panel, slot)
            && Now() - self->_countdownReloadAt >= VillageTables::CountdownReloadGap) {
            *reloaded = true;
            // Shared by all rows of the host. When two rows reach zero together, the first reloads
            // and stamps the time; the second finds the gap not yet over, leaves its flag unset
            // and may try again at a later tick.
            self->_countdownReloadAt = Now();
            self->Run([self, panel, slot]() -> QCoro::Task<void> {
                if (self)
                    co_await self->LoadWorkAsync(panel, slot);
            });
        }
        return true;
    });
    return row;
}

QCoro::Task<void> ScreenHostBase::WarOrderAsync(
    QAbstractButton *button, Order send, QString done, std::optional<QString> then)
{
    co_await OrderAsync(button, std::move(send), std::move(done), std::move(then), &FailureText::WarReason);
}

QCoro::Task<void> ScreenHostBase::WorkOrderAsync(QAbstractButton *button, Order send, QString done)
{
    co_await OrderAsync(button, std::move(send), std::move(done), std::nullopt, &FailureText::WorkReason);
}

// The button is disabled before sending so that a second press cannot send the order twice, and it
// is not touched after the wait, when a redraw may have deleted it. Nothing here enables it again;
// the reloaded or newly opened panel brings its own buttons.
QCoro::Task<void> ScreenHostBase::OrderAsync(QAbstractButton *button, Order send, QString done,
    std::optional<QString> then, QString (*reason)(const ApiOutcome &))
{
    // Noted before the wait, since both members change when the player opens something else
    // meanwhile.
    const QString panel = _workPanel;
    const qint64 slot = _workSlot;
    if (button)
        button->setEnabled(false);
    // The host can be destroyed during any co_await, so alive is tested after a wait before a
    // member is used.
    const Guard alive { this };
    const ApiOutcome result = co_await send();
    if (!alive || !StillOpen(panel, slot))
        co_return; // the sheet moved on: the outcome is dropped, the button stays disabled
    Toast(result.Ok() ? done : reason(result));
    // A failure ignores then and reloads the same panel, so the player stays where the order was
    // given.
    if (result.Ok() && then) {
        OpenWar(*then);
    } else {
        co_await LoadWorkAsync(panel, slot);
        if (!alive)
            co_return;
    }
    // A refused order skips the village read.
    if (result.Ok())
        co_await ReadVillageAsync();
}

// Builds the sheet from the outside in: a full-size box, a veil that closes it on a tap, and over
// it the panel with header and body. The caller fills the returned body and may rewrite the
// subtitle.
IScreenHost::Sheet ScreenHostBase::OpenSheetScreen(
    const QString &name, const QString &title, const QString &tagline)
{
    // One sheet at a time: the work sheet, the overlays and any earlier sheet screen go before the
    // new one is built.
    CloseWork();
    CloseOverlays();
    if (_sheetScreen)
        Element::Remove(_sheetScreen);
    _sheetScreen = nullptr;
    _sheetName.reset();

    auto *sheet = new Box;
    sheet->setObjectName(name);
    Style::Of(sheet).Fill();

    auto *veil = new QWidget;
    veil->setObjectName(name + QStringLiteral("-veil"));
    veil->setAttribute(Qt::WA_StyledBackground);
    Style::Of(veil).Background(QColor::fromRgbF(0, 0, 0, 0.6)).Fill();
    // The veil and the close button may be pressed late, so their handlers hold the host weakly.
    QPointer<ScreenHostBase> self(this);
    Tap::On(veil, [self] {
        if (self)
            self->CloseSheetScreen();
    });
    Element::Add(sheet, veil);

    auto *panel = Box::Column();
    panel->setObjectName(name + QStringLiteral("-panel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // Presses the panel does not take stop here; otherwise Qt would pass them up to the sheet and
    // the view behind it.
    panel->setAttribute(Qt::WA_NoMousePropagation);
    QColor gold = UiKit::StoreGold;
    gold.setAlphaF(0.75);
    Style::Of(panel)
        .Background(QColor::fromRgbF(0.1, 0.075, 0.05, 0.985))
        .Radius(24)
        .BorderWidth(3)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(gold)
        .Place(Edges { .left = Length::Pct(3),
            .right = Length::Pct(3),
            .top = Length::Pct(4),
            .bottom = Length::Pct(4) });
    PopIn(panel);

    auto *header = Box::Row();
    header->setObjectName(name + QStringLiteral("-head"));
    header->setAttribute(Qt::WA_StyledBackground);
    QColor line = UiKit::StoreGold;
    line.setAlphaF(0.5);
    Style::Of(header)
        .Padding(14, 22, 14, 22)
        .Background(QColor::fromRgbF(0.2, 0.14, 0.08, 1))
        .BorderWidth(0, 0, 2, 0)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(line)
        .NoShrink();
    auto *texts = Box::Column();
    Element::IgnorePointer(texts);
    auto *titleLabel = new Label(title);
    Style::Of(titleLabel).FontSize(36).Bold().Colour(UiKit::StoreGold);
    auto *subtitle = new Label(tagline);
    subtitle->setObjectName(name + QStringLiteral("-subtitle"));
    Style::Of(subtitle).FontSize(19).Colour(UiKit::StoreDim);
    Element::Add(texts, titleLabel);
    Element::Add(texts, subtitle);
    Grow::Set(texts, 1);
    Element::Add(header, texts);
    Element::Add(header,
        UiKit::RoundButton(name + QStringLiteral("-close"), QStringLiteral("×"),
            QColor::fromRgbF(1, 1, 1, 0.08), UiKit::StoreInk, [self] {
                if (self)
                    self->CloseSheetScreen();
            }));
    Element::Add(panel, header);

    auto *body = Box::Row();
    body->setObjectName(name + QStringLiteral("-body"));
    Grow::Set(body, 1);
    Element::Add(panel, body);
    Element::Add(sheet, panel);

    // The view is looked up by name when FindView has not set it yet.
    if (QWidget *view = _view ? _view.data() : Find(QStringLiteral("village")))
        Element::Add(view, sheet);
    // The new sheet was added last and so lies over the toast; this puts the toast back on top.
    if (QWidget *toast = Find(QStringLiteral("toast")))
        toast->raise();
    _sheetScreen = sheet;
    _sheetName = name;
    return Sheet { sheet, body, subtitle };
}

void ScreenHostBase::PopIn(QWidget *panel)
{
    // Starts small and clear, reaches its full size and opacity 16 ms later.
    panel->setProperty("scale", 0.94);
    // The panel takes ownership of the effect, and setting null later deletes it. Left in place,
    // it would have the panel painted through an offscreen pixmap at each repaint.
    auto *fade = new QGraphicsOpacityEffect(panel);
    fade->setOpacity(0);
    panel->setGraphicsEffect(fade);
    ElementTimer::After(panel, 16, [panel] {
        panel->setProperty("scale", 1.0);
        panel->setGraphicsEffect(nullptr);
    });
}

// Harmless when no sheet screen is open. The name is reset with the sheet, so SheetScreenName does
// not report one that has been closed.
void ScreenHostBase::CloseSheetScreen()
{
    if (_sheetScreen)
        Element::Remove(_sheetScreen);
    _sheetScreen = nullptr;
    _sheetName.reset();
}
