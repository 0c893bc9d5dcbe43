/*
 * Shows the gold store as an overlay above the village and runs its purchases. Show builds an
 * empty frame, attaches it, draws the tab rail and starts a read; the answer is kept in _store,
 * and DrawStore fills the list from it for the tab in _plusTab. Changing tabs redraws from that
 * kept answer without a new request. Buying passes through a confirmation prompt, then the order,
 * then a fresh read. Reads and orders may finish after the store has closed, so they test a guard
 * and _storeShown before they draw or report.
 */
#include "market/StoreScreen.h"
#include "kit/FailureText.h"

#include "host/IScreenHost.h"
#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "Clock.h"
#include "Saturating.h"
#include "host/ScreenHostBase.h"
#include "host/VillageTables.h"
#include "kit/MarketKit.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>
#include <memory>

namespace {

double Now()
{
    // Monotonic time, so a change of the system clock neither stretches nor shortens a countdown.
    return Time().MonotonicSeconds();
}

// Keeps a box at most a share of its parent's width, whatever the parent's size.
class ShareOfWidth final : public QObject {
public:
    // The box owns this object, so the filter goes away together with the box it limits. The
    // parent is only watched. Changes are seen from now on, so the caller sets the first maximum
    // itself.
    ShareOfWidth(QWidget *parent, QWidget *box, double share)
        : QObject(box)
        , _box(box)
        , _share(share)
    {
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // With a share of 0.8, a parent 1000 wide limits the box to 800. The floor of 1 keeps a
        // parent of width 0 from giving the box a maximum of 0.
        if (event->type() == QEvent::Resize && _box)
            _box->setMaximumWidth(std::max(1, int(static_cast<QWidget *>(watched)->width() * _share)));
        // False lets the event go on to the parent, which still has to handle its own resize.
        return false;
    }

private:
    QPointer<QWidget> _box;
    double _share;
};

// A column as tall as its width needs: a scroll view's top-aligned content takes no more than
// its children's size hints, which for wrapping children are measured at another width.
class FitColumn final : public Box {
public:
    FitColumn()
        : Box(Kind::Column)
    {
    }
    QSize sizeHint() const override
    {
        // Before the first layout the width is 0 and the plain hint stands. Later the larger
        // height wins: a hint of 200 with 260 needed at the present width gives 260, so wrapped
        // text is not cut off.
        QSize s = Box::sizeHint();
        if (width() > 0 && hasHeightForWidth())
            s.setHeight(std::max(s.height(), heightForWidth(width())));
        return s;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Box::resizeEvent(event);
        // Only a new width asks for a new layout. The height changes as a result of that request,
        // and reacting to it too could set off one layout after another.
        if (event->oldSize().width() != event->size().width())
            updateGeometry();
    }
};

} // namespace

// The keys are matched by hand in DrawStore, so a new tab needs an entry here and a branch there.
// "balance" has no branch of its own and is drawn by the final else.
const QList<StoreScreen::StoreTab> StoreScreen::StoreTabs = {
    { QStringLiteral("balance"), QStringLiteral("العروض"), QStringLiteral("icon-gold") },
    { QStringLiteral("production"), QStringLiteral("الإنتاج"), QStringLiteral("icon-production") },
    { QStringLiteral("resources"), QStringLiteral("الموارد"), QStringLiteral("icon-wood") },
    { QStringLiteral("protection"), QStringLiteral("الحماية"), QStringLiteral("icon-shield") },
    { QStringLiteral("transfer"), QStringLiteral("تحويل الذهب"), QStringLiteral("icon-messages") },
    { QStringLiteral("coupon"), QStringLiteral("شحن كوبون"), QStringLiteral("icon-news") },
    { QStringLiteral("invite"), QStringLiteral("الدعوات"), QStringLiteral("icon-villages") },
};

StoreScreen::StoreScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

QWidget *StoreScreen::Find(const QString &name) const
{
    // Looks only inside the present overlay. Null means that the store is closed or detached, or
    // has no such widget, so callers test the result before using it.
    if (!_storeScreen || !Element::Attached(_storeScreen))
        return nullptr;
    return Element::Q(_storeScreen, name);
}

// ---- opening and closing ----

void StoreScreen::Open(const QString &tab)
{
    // Set before Show, because the rail and the list are both drawn from this member.
    _plusTab = tab;
    _work->CloseWork();
    Show();
}

void StoreScreen::Show()
{
    // An overlay that is still open is removed first, so opening the store twice leaves one on
    // screen.
    if (_storeScreen)
        Element::Remove(_storeScreen);
    _storeScreen = nullptr;
    _storeShown = true;
    QWidget *overlay = BuildStoreScreen();
    _storeScreen = overlay;
    QWidget *root = _host->Root();
    // The overlay goes inside the village widget if there is one, otherwise straight under the
    // root.
    QWidget *village = root ? Element::Q(root, QStringLiteral("village")) : nullptr;
    if (village)
        Element::Add(village, overlay);
    else if (root)
        Element::Add(root, overlay);
    // A widget added later is stacked above its siblings, so the toast is lifted again; otherwise
    // the overlay could cover messages.
    if (QWidget *toast = root ? Element::Q(root, QStringLiteral("toast")) : nullptr)
        toast->raise();
    // Has to follow the attaching above: Find returns null for a detached overlay, and the rail
    // would stay empty.
    DrawRail();
    QPointer<StoreScreen> self(this);
    _host->Run([self]() -> QCoro::Task<void> {
        if (self)
            co_await self->LoadStoreAsync();
    });
}

void StoreScreen::Close()
{
    // Cleared so that reads and orders still under way see a closed store and neither draw nor
    // show a toast.
    _storeShown = false;
    if (_storeScreen)
        Element::Remove(_storeScreen);
    _storeScreen = nullptr;
}

void StoreScreen::Forget()
{
    // Unlike Close, this drops the pointer without removing the widget. The cleared flag still
    // makes a pending read end without drawing.
    _storeScreen = nullptr;
    _storeShown = false;
}

QWidget *StoreScreen::BuildStoreScreen()
{
    QPointer<StoreScreen> self(this);
    auto *screen = new Box;
    screen->setObjectName(QStringLiteral("store-screen"));
    Style::Of(screen).Fill();

    auto *shade = new QWidget;
    shade->setObjectName(QStringLiteral("store-shade"));
    shade->setAttribute(Qt::WA_StyledBackground);
    Style::Of(shade).Background(UiKit::Rgba(0, 0, 0, 0.6)).Fill();
    // The shade lies behind the panel and fills the screen, so a press beside the panel closes the
    // store.
    Tap::On(shade, [self] {
        if (self)
            self->Close();
    });
    Element::Add(screen, shade);

    auto *panel = Box::Column();
    panel->setObjectName(QStringLiteral("store-panel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // Presses the panel's children do not take stop here instead of travelling up to the overlay
    // and the widgets that hold it.
    panel->setAttribute(Qt::WA_NoMousePropagation);
    Style::Of(panel)
        .Background(UiKit::Rgba(0.1, 0.075, 0.05, 0.985))
        .Radius(24)
        .BorderWidth(3)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::WithAlpha(UiKit::StoreGold, 0.75))
        .Place(Edges { .left = Length::Pct(3),
            .right = Length::Pct(3),
            .top = Length::Pct(4),
            .bottom = Length::Pct(4) });
    ScreenHostBase::PopIn(panel);

    // The head: title, purse and close button, from the right.
    auto *head = Box::Row();
    head->setObjectName(QStringLiteral("store-head"));
    head->setAttribute(Qt::WA_StyledBackground);
    Style::Of(head)
        .Padding(14, 22, 14, 22)
        .BorderWidth(0, 0, 2, 0)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::WithAlpha(UiKit::StoreGold, 0.5))
        .NoShrink();
    head->SetSpacing(14);
    auto *titles = Box::Column();
    Element::IgnorePointer(titles);
    auto *title = new Label(QStringLiteral("متجر الذهب"));
    Element::IgnorePointer(title);
    Style::Of(title).FontSize(36).Bold().Colour(UiKit::StoreGold);
    auto *tagline = new Label(QStringLiteral("اختصر الوقت وقوِّ مملكتك"));
    Element::IgnorePointer(tagline);
    Style::Of(tagline).FontSize(19).Colour(UiKit::StoreDim);
    Element::Add(titles, title);
    Element::Add(titles, tagline);
    Element::Add(head, titles);
    auto *spacer = new QWidget;
    Element::IgnorePointer(spacer);
    // The only growing item in the row: it takes the spare width and pushes the purse and the
    // close button to the far end.
    Grow::Set(spacer, 1);
    Element::Add(head, spacer);

    auto *purse = Box::Row();
    purse->setObjectName(QStringLiteral("store-purse"));
    purse->setAttribute(Qt::WA_StyledBackground);
    purse->SetSpacing(10);
    Style::Of(purse)
        .Background(UiKit::Rgba(0, 0, 0, 0.35))
        .Radius(36)
        .BorderWidth(2)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::WithAlpha(UiKit::StoreGold, 0.75))
        .Inset(4, 16, 4, 6)
        .NoShrink();
    Element::Add(purse, UiKit::Icon(QStringLiteral("icon-gold"), 40, UiKit::StoreGold));
    // A placeholder until DrawStore finds this label by its name and writes the amount of gold.
    auto *gold = new Label(QStringLiteral("…"));
    gold->setObjectName(QStringLiteral("store-gold"));
    Style::Of(gold).FontSize(28).Bold().Colour(UiKit::StoreInk);
    Element::Add(purse, gold);
    Element::Add(purse,
        UiKit::RoundButton(QStringLiteral("store-topup"), QStringLiteral("+"),
            UiKit::Rgba(0.45, 0.8, 0.35, 1), UiKit::StoreDark, [self] {
                // The plus button does not buy anything itself; it switches to the coupon tab.
                if (self)
                    self->PickStoreTab(QStringLiteral("coupon"));
            }));
    Element::Add(head, purse);
    Element::Add(head,
        UiKit::RoundButton(QStringLiteral("store-close"), QStringLiteral("×"), UiKit::Rgba(1, 1, 1, 0.08),
            UiKit::StoreInk, [self] {
                if (self)
                    self->Close();
            }));
    Element::Add(panel, head);

    // The body: the rail at the right, the content beside it.
    auto *body = Box::Row();
    body->SetCrossAlignment(Qt::Alignment());
    Grow::Set(body, 1);
    // Created without entries. DrawRail finds it by name and fills it once the overlay is
    // attached.
    ScrollView *rail = UiKit::Rail({}, -1, {});
    rail->setObjectName(QStringLiteral("store-rail"));
    Element::Add(body, rail);
    auto *content = new ScrollView;
    content->setObjectName(QStringLiteral("store-content"));
    Grow::Set(content, 1);
    auto *list = new FitColumn;
    list->setObjectName(QStringLiteral("store-list"));
    Style::Of(list).Inset(18, 22, 18, 22).Spacing(14);
    auto *loading = new Label(QStringLiteral("لحظة…"));
    loading->setObjectName(QStringLiteral("store-loading"));
    loading->setAlignment(Qt::AlignCenter);
    Style::Of(loading).FontSize(24).Colour(UiKit::StoreDim);
    // Placed in the list itself, so the first DrawStore, which clears the list, takes this label
    // away as well.
    Element::Add(list, loading);
    Element::Add(content, list);
    Element::Add(body, content);
    Element::Add(panel, body);

    Element::Add(screen, panel);
    return screen;
}

// ---- tabs, reading and drawing ----

void StoreScreen::PickStoreTab(const QString &tab)
{
    // The rail is rebuilt to move the selected mark and the list is drawn from the held answer.
    // Before the first answer DrawStore returns early, but the choice is kept and used when the
    // answer comes.
    _plusTab = tab;
    DrawRail();
    DrawStore();
    if (auto *content = qobject_cast<ScrollView *>(Find(QStringLiteral("store-content"))))
        content->ScrollToTop();
}

void StoreScreen::DrawRail()
{
    QWidget *rail = Find(QStringLiteral("store-rail"));
    if (!rail)
        return;
    Element::Clear(rail);
    QPointer<StoreScreen> self(this);
    for (const StoreTab &tab : StoreTabs) {
        Button *b = UiKit::RailButton(tab.Icon, tab.Title, tab.Key == _plusTab);
        b->setObjectName(QStringLiteral("plus-tab-") + tab.Key);
        const QString key = tab.Key;
        QObject::connect(b, &QAbstractButton::clicked, b, [self, key] {
            if (self)
                self->PickStoreTab(key);
        });
        Element::Add(rail, b);
    }
}

QCoro::Task<void> StoreScreen::LoadStoreAsync()
{
    // Numbers the reads so that only the newest may draw. If read 4 is still waiting when read 5
    // starts, the counter stands at 5 and the answer to 4 is dropped, even if it arrives last.
    const quint64 read = ++_storeReads;
    const Guard alive { this };
    const auto result = co_await _host->Api()->PlusAsync(_village->VillageId(), _host->Ct());
    // A closed store, or a read that a later one overtook, draws nothing.
    if (!alive || !_storeShown || read != _storeReads)
        co_return;
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // A successful reply without a body is stored as a default response, so DrawStore has
    // something to draw from afterwards.
    _store = result.Value() ? *result.Value() : PlusResponse {};
    DrawStore();
}

void StoreScreen::DrawStore()
{
    QWidget *list = Find(QStringLiteral("store-list"));
    // Nothing to do while the store is closed or before the first answer. Returning ahead of Clear
    // leaves the loading label in place.
    if (!list || !_store)
        return;
    // Drawn from a copy: an order started from here may replace _store while it runs.
    const PlusResponse p = *_store;
    Element::Clear(list);
    if (auto *gold = qobject_cast<QLabel *>(Find(QStringLiteral("store-gold"))))
        gold->setText(UiKit::N(p.Gold));
    // The banner goes in before the tab's content, so it stands at the top of whichever tab is
    // open.
    if (p.Banned && _village->Village())
        Element::Add(list,
            StoreBanner(
                QStringLiteral("حسابك موقوف: لا شراء حتّى يُرفع الحظر."), UiKit::Rgba(0.5, 0.12, 0.1, 0.9)));
    const QString &tab = _plusTab;
    if (tab == QLatin1String("production"))
        DrawStoreProduction(list, p);
    else if (tab == QLatin1String("resources"))
        DrawStoreResources(list, p);
    else if (tab == QLatin1String("protection"))
        DrawStoreProtection(list, p);
    else if (tab == QLatin1String("transfer"))
        DrawStoreTransfer(list, p);
    else if (tab == QLatin1String("coupon"))
        DrawStoreCoupon(list);
    else if (tab == QLatin1String("invite"))
        DrawStoreInvited(list, p);
    else
        DrawStoreOffers(list, p);
    // The new children have their fonts now: the list's cached height for its width is stale.
    list->updateGeometry();
}

Label *StoreScreen::StoreBanner(const QString &text, const QColor &back)
{
    auto *banner = new Label(text);
    banner->setObjectName(QStringLiteral("store-banner"));
    // Wrapping lets a long message grow in height instead of widening the list.
    banner->Wrap();
    Style::Of(banner).FontSize(22).Colour(Qt::white).Background(back).Radius(14).Padding(12, 18, 12, 18);
    return banner;
}

void StoreScreen::Countdown(QLabel *label, qint64 seconds, const QString &before)
{
    if (!label)
        return;
    // Written once at the start, because the timer's first tick comes only after a second. A
    // negative time is shown as zero.
    label->setText(before + UiKit::Duration(std::max<qint64>(0, seconds)));
    const double start = Now();
    // The label's reload mark: it reloads the store at most once.
    auto reloaded = std::make_shared<bool>(false);
    QPointer<StoreScreen> self(this);
    QPointer<QLabel> guard(label);
    ElementTimer::Every(label, 1000, [self, guard, seconds, before, start, reloaded] {
        // False ends the timer once the screen or the label is gone; both are held weakly for this
        // test.
        if (!self || !guard)
            return false;
        // Worked out from the start time instead of counted down tick by tick, so late ticks add
        // no error. From 90 seconds, after 30.7 have passed, the whole 30 are taken off and 60
        // remain.
        const qint64 remaining = seconds - qint64(Now() - start);
        guard->setText(before + UiKit::Duration(std::max<qint64>(0, remaining)));
        // Goes on ticking without a reload while time is left, after this label's own reload, or
        // when the store is closed.
        if (remaining > 0 || *reloaded || !self->_storeShown)
            return true;
        // A server that keeps answering 0 s is read again no sooner than every few seconds.
        const double now = Now();
        // The last reload time belongs to the screen, so labels that reach zero together cause one
        // read between them. A label held back here is not marked as reloaded and tries again on
        // its next tick.
        if (self->_countdownReload && now - *self->_countdownReload < VillageTables::CountdownReloadGap)
            return true;
        *reloaded = true;
        // Noted before the read starts, so another label ticking while the answer is awaited
        // already finds the gap running.
        self->_countdownReload = now;
        self->_host->Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->LoadStoreAsync();
        });
        return true;
    });
}

// ---- cards and prices ----

QWidget *StoreScreen::Panel(const QString &name)
{
    // The common frame for a block of store content. The caller fills the column, and the name is
    // how Find reaches it later.
    auto *panel = Box::Column();
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->SetSpacing(12);
    Style::Of(panel)
        .Background(UiKit::Rgba(1, 1, 1, 0.05))
        .Radius(18)
        .BorderWidth(1)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::Rgba(1, 1, 1, 0.08))
        .Inset(18, 20, 18, 20);
    return panel;
}

QWidget *StoreScreen::OfferCard(const QString &name, const QString &icon, const QColor &tint,
    const QString &title, const QString &about, const std::optional<QString> &ribbon, QWidget *price)
{
    auto *card = Box::Column();
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    card->SetSpacing(10);
    // The ribbon text has three effects: this class, the green border and the tag in the corner.
    // Without it the card gets none of them.
    if (ribbon)
        Classes::Add(card, QStringLiteral("unread"));
    Style::Of(card)
        .Width(CardWidth)
        .Background(UiKit::Rgba(1, 1, 1, 0.05))
        .Radius(18)
        .BorderWidth(2)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(ribbon ? UiKit::Rgba(0.45, 0.85, 0.45, 0.8) : UiKit::Rgba(1, 1, 1, 0.08))
        .Inset(20, 16, 16, 16)
        .Margin(6, 6, 6, 6);

    auto *disc = Box::Column();
    disc->setAttribute(Qt::WA_StyledBackground);
    Element::IgnorePointer(disc);
    disc->SetCrossAlignment(Qt::AlignHCenter);
    // The rim is the tint made 1.4 times brighter, channel by channel: 0.5 becomes 0.7, while 0.8
    // would give 1.12 and is cut to 1.
    const QColor rim = UiKit::Rgba(std::min(1.0, tint.redF() * 1.4), std::min(1.0, tint.greenF() * 1.4),
        std::min(1.0, tint.blueF() * 1.4), 1);
    Style::Of(disc)
        .Size(96, 96)
        .Background(UiKit::WithAlpha(tint, 0.55))
        // Just under half the side: a style sheet drops a radius that does not fit once scaled.
        .Radius(47)
        .BorderWidth(3)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(rim)
        .Inset(18, 18, 18, 18);
    Element::Add(disc, UiKit::Icon(icon, 56, Qt::white));
    Element::Add(card, disc);
    // Without its own alignment the disc could be stretched across the card by the layout.
    if (auto *layout = qobject_cast<QBoxLayout *>(card->layout()))
        layout->setAlignment(disc, Qt::AlignHCenter);

    if (ribbon) {
        auto *tag = new Label(*ribbon);
        tag->setObjectName(name + QStringLiteral("-ribbon"));
        Element::IgnorePointer(tag);
        Style::Of(tag)
            .FontSize(17)
            .Bold()
            .Colour(UiKit::Rgba(0.08, 0.2, 0.08, 1))
            .Background(UiKit::StoreGreen)
            .Radius(10)
            .Padding(3, 10, 3, 10)
            .Place(Edges { .left = Length::Px(8), .top = Length::Px(8) });
        Element::Add(card, tag);
    }

    auto *titleLabel = new Label(UiKit::AmountsInText(title));
    Element::IgnorePointer(titleLabel);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->Wrap();
    Style::Of(titleLabel).FontSize(24).Bold().Colour(UiKit::StoreInk);
    Element::Add(card, titleLabel);

    auto *aboutLabel = new Label(about);
    Element::IgnorePointer(aboutLabel);
    aboutLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Takes the spare height of the card together with the grow factor below, so the price stays
    // at the bottom however short the text is.
    aboutLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    aboutLabel->Wrap();
    Style::Of(aboutLabel).FontSize(19).Colour(UiKit::StoreDim);
    Grow::Set(aboutLabel, 1);
    Element::Add(card, aboutLabel);

    // The price is optional: with null the card ends after its text. Only the horizontal policy is
    // widened, and the widget keeps its own vertical one.
    if (price) {
        price->setSizePolicy(QSizePolicy::Expanding, price->sizePolicy().verticalPolicy());
        Element::Add(card, price);
    }
    return card;
}

Button *StoreScreen::PriceButton(const QString &name, const QString &verb, qint64 cost, const PlusResponse &p,
    const QString &what, const QString &done, IWorkSheet::Order send)
{
    auto *button = new Button;
    button->setObjectName(name);
    SetPrice(button, verb, cost, p);
    QPointer<StoreScreen> self(this);
    // The response is captured by value, so the press checks the cost against the gold shown when
    // the button was drawn, even if _store has been replaced since.
    QObject::connect(button, &QAbstractButton::clicked, button, [self, what, verb, cost, p, done, send] {
        if (self)
            self->AskToBuy(what, verb, cost, p, done, send);
    });
    return button;
}

void StoreScreen::SetPrice(QAbstractButton *button, const QString &verb, qint64 cost, const PlusResponse &p)
{
    if (!button)
        return;
    // May be called again for the same button, so the previous verb, icon and amount go first. The
    // search returns a separate list, which makes removing during the loop harmless to it.
    for (QWidget *child : button->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        Element::Remove(child);
    // The labels added below stand in for the caption; leaving it would paint the text behind
    // them.
    Button::SetCaptionOf(button, QString());
    UiKit::GoldButton(button);
    // A widget takes only one layout, so a repeated call keeps the one from the first.
    if (!button->layout()) {
        auto *layout = new QHBoxLayout(button);
        layout->setAlignment(Qt::AlignCenter);
        Style::Of(button).Spacing(8);
    }
    // Gold equal to the cost is enough. If it is not, the button is faded and its price turns red,
    // but it stays enabled, because a press leads to AskToBuy and from there to the coupon tab.
    const bool enough = p.Gold >= cost;
    const QColor ink = enough ? UiKit::StoreDark : UiKit::Rgba(0.6, 0.1, 0.1, 1);
    auto *verbLabel = new Label(verb);
    verbLabel->setObjectName(QStringLiteral("price-verb"));
    Element::IgnorePointer(verbLabel);
    Style::Of(verbLabel).FontSize(22).Bold().Colour(UiKit::StoreDark);
    Element::Add(button, verbLabel);
    auto *icon = UiKit::Icon(QStringLiteral("icon-gold"), 30, ink);
    icon->setObjectName(QStringLiteral("price-icon"));
    Element::Add(button, icon);
    auto *price = new Label(UiKit::N(cost));
    price->setObjectName(QStringLiteral("price-amount"));
    Element::IgnorePointer(price);
    Style::Of(price).FontSize(22).Bold().Colour(ink);
    Element::Add(button, price);
    if (enough) {
        // Setting null also deletes an effect left by an earlier call, so a button that has become
        // affordable loses its fade.
        button->setGraphicsEffect(nullptr);
    } else {
        auto *fade = new QGraphicsOpacityEffect(button);
        fade->setOpacity(0.75);
        button->setGraphicsEffect(fade);
    }
    button->updateGeometry();
}

IWorkSheet::Order StoreScreen::Buy(qint32 action, qint64 gold) const
{
    // The order captures these two pointers and not the screen, so it can run without it. The
    // objects behind them must live until the order has been sent.
    IHostServices *host = _host;
    IVillageContext *village = _village;
    return [host, village, action, gold] {
        // The village is read now, not when the button was drawn.
        PlusBuyRequest request;
        request.VillageId = village->VillageId();
        request.Action = action;
        request.Gold = gold;
        return marketkit::Outcome(host->Api()->PlusBuyAsync(request, host->Ct()));
    };
}

// ---- the purchase flow ----

void StoreScreen::AskToBuy(const QString &what, const QString &verb, qint64 cost, const PlusResponse &p,
    const QString &done, IWorkSheet::Order send)
{
    // An early check against the drawn balance: with 100 gold and a cost of 120 the player gets a
    // message and the coupon tab, and no request is made.
    if (p.Gold < cost) {
        _host->Toast(QStringLiteral("الذهب لا يكفي — اشحن رصيدك أوّلًا."));
        PickStoreTab(QStringLiteral("coupon"));
        return;
    }
    QPointer<StoreScreen> self(this);
    // Shows what would be left: 500 gold less a cost of 120 gives 380. The order inside the
    // callback does not run until the prompt is accepted.
    Ask(what,
        QStringLiteral("الثمن ") + UiKit::N(cost) + QStringLiteral(" ذهب · يبقى لك ")
            + UiKit::N(Saturating::Sub(p.Gold, cost)),
        verb, [self, done, send]() -> QCoro::Task<void> {
            if (!self || !send)
                co_return;
            const Guard alive { self.data() };
            const ApiOutcome result = co_await send();
            // Closing the store during the order drops the rest: no toast and no new read.
            if (!alive || !self->_storeShown)
                co_return;
            self->_host->Toast(result.Ok() ? done : FailureText::WarReason(result));
            // Read again whatever the outcome: the server may have taken the gold anyway.
            co_await self->LoadStoreAsync();
            // Tested a second time because the reload was another wait in which the screen may
            // have gone. The village is read last, so that its data follows the purchase too.
            if (!alive)
                co_return;
            co_await self->_village->ReadVillageAsync();
        });
}

void StoreScreen::Ask(const QString &title, const QString &detail, const QString &yes, Act act)
{
    // The prompt lives inside the store panel, so without an open store the question is dropped
    // and act never runs.
    QWidget *panel = Find(QStringLiteral("store-panel"));
    if (!panel)
        return;
    // Clears earlier prompts so that one stands at a time. The loop ends because Remove takes the
    // widget out of the tree, where the next search no longer finds it.
    for (QWidget *old = Element::Q(panel, QStringLiteral("store-ask")); old;
         old = Element::Q(panel, QStringLiteral("store-ask")))
        Element::Remove(old);

    auto *ask = Box::Column();
    ask->setObjectName(QStringLiteral("store-ask"));
    ask->setAttribute(Qt::WA_StyledBackground);
    ask->SetCrossAlignment(Qt::AlignHCenter);
    Style::Of(ask).Background(UiKit::Rgba(0, 0, 0, 0.55)).Fill();
    // Held weakly by the handlers, since the shade, the cancel button, a newer prompt or the end
    // of the order may each remove it first.
    QPointer<QWidget> prompt(ask);
    // Only a press on the shade itself: the box takes the presses inside it.
    Tap::On(ask, [prompt] {
        if (prompt)
            Element::Remove(prompt);
    });

    auto *box = Box::Column();
    box->setObjectName(QStringLiteral("store-ask-box"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setAttribute(Qt::WA_NoMousePropagation);
    box->SetSpacing(16);
    Style::Of(box)
        .Background(UiKit::Rgba(0.17, 0.12, 0.08, 1))
        .Radius(24)
        .BorderWidth(2)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::StoreGold)
        .MinSize(520, -1)
        .Inset(28, 32, 28, 32);
    // The filter reacts to later resizes only, so the next line sets the maximum for the present
    // width. The box owns the filter, which is why no pointer to it is kept.
    new ShareOfWidth(panel, box, 0.8);
    box->setMaximumWidth(std::max(1, int(panel->width() * 0.8)));
    QWidget *coin = UiKit::Icon(QStringLiteral("icon-gold"), 64, UiKit::StoreGold);
    Element::Add(box, coin);
    auto *boxLayout = qobject_cast<QBoxLayout *>(box->layout());
    if (boxLayout)
        boxLayout->setAlignment(coin, Qt::AlignHCenter);
    auto *titleLabel = new Label(title);
    titleLabel->setObjectName(QStringLiteral("store-ask-title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->Wrap();
    Style::Of(titleLabel).FontSize(28).Bold().Colour(UiKit::StoreGold);
    Element::Add(box, titleLabel);
    Label *detailLabel = UiKit::Dim(detail);
    detailLabel->setObjectName(QStringLiteral("store-ask-detail"));
    detailLabel->setAlignment(Qt::AlignCenter);
    Element::Add(box, detailLabel);

    auto *buttons = Box::Row();
    buttons->SetSpacing(16);
    auto *yesButton = new Button(yes);
    yesButton->setObjectName(QStringLiteral("store-ask-yes"));
    UiKit::GoldButton(yesButton);
    auto *noButton = new Button(QStringLiteral("إلغاء"));
    noButton->setObjectName(QStringLiteral("store-ask-no"));
    UiKit::Chip(noButton, UiKit::Rgba(1, 1, 1, 0.1), UiKit::StoreInk);
    Element::Add(buttons, yesButton);
    Element::Add(buttons, noButton);
    Element::Add(box, buttons);
    if (boxLayout)
        boxLayout->setAlignment(buttons, Qt::AlignHCenter);

    // Cancelling removes the prompt and nothing else. An order that has already been accepted goes
    // on.
    QObject::connect(noButton, &QAbstractButton::clicked, noButton, [prompt] {
        if (prompt)
            Element::Remove(prompt);
    });
    QPointer<StoreScreen> self(this);
    QPointer<QAbstractButton> yesGuard(yesButton);
    QObject::connect(yesButton, &QAbstractButton::clicked, yesButton, [self, prompt, yesGuard, act] {
        if (!self || !yesGuard || !yesGuard->isEnabled())
            return;
        // Switched off before the order starts, so a double press sends it once. The prompt stays
        // on screen until act has finished.
        yesGuard->setEnabled(false);
        self->_host->Run([prompt, act]() -> QCoro::Task<void> {
            if (act)
                co_await act();
            // Removes this prompt only: a newer one opened after a cancel stays.
            if (prompt)
                Element::Remove(prompt);
        });
    });

    // Equal stretches above and below hold the box in the middle, so the three must be added in
    // this order.
    auto *layout = qobject_cast<QBoxLayout *>(ask->layout());
    if (layout)
        layout->addStretch(1);
    Element::Add(ask, box);
    if (layout)
        layout->addStretch(1);
    Element::Add(panel, ask);
    // Lifted above the panel's head and body so that the shade covers them and takes their
    // presses.
    ask->raise();
}

QCoro::Task<void> StoreScreen::SendAsync(
    QPointer<QAbstractButton> button, QString done, IWorkSheet::Order send)
{
    if (!send)
        co_return;
    // Off while the order runs, to stop a second one from the same button.
    if (button)
        button->setEnabled(false);
    const Guard alive { this };
    const ApiOutcome result = co_await send();
    if (!alive || !_storeShown)
        co_return;
    _host->Toast(result.Ok() ? done : FailureText::WarReason(result));
    // Success reads the store again and the redraw replaces the button, so it is not switched on
    // here. After a failure nothing is redrawn, so the button is enabled for another try if it is
    // still in the tree.
    if (result.Ok())
        co_await LoadStoreAsync();
    else if (button && Element::Attached(button))
        button->setEnabled(true);
}

QCoro::Task<void> StoreScreen::StoreFormAsync(QPointer<QAbstractButton> button, FormOrder send)
{
    if (!send)
        co_return;
    if (button)
        button->setEnabled(false);
    const Guard alive { this };
    const auto result = co_await send();
    if (!alive || !_storeShown)
        co_return;
    // Used on both ways of failing. While the request ran a redraw may have removed the button,
    // hence the test that it is still attached.
    const auto enable = [&button] {
        if (button && Element::Attached(button))
            button->setEnabled(true);
    };
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        enable();
        co_return;
    }
    const PlusMessageResponse reply = result.Value() ? *result.Value() : PlusMessageResponse {};
    _host->Toast(reply.Message);
    // A request can succeed and still be refused: the reply then says why in its message and Done
    // is false. The form stays as it was for a correction, and no read follows.
    if (!reply.Done) {
        enable();
        co_return;
    }
    co_await LoadStoreAsync();
    // The reload was another wait, so the guard is tested again before _village is used.
    if (!alive)
        co_return;
    co_await _village->ReadVillageAsync();
}

void StoreScreen::OpenProfileFromStore(qint64 playerId)
{
    // Closed first, otherwise the overlay would remain in front of the profile.
    Close();
    _nav->OpenProfile(playerId);
}

void StoreScreen::Register(PanelRegistry &panels)
{
    // Registered with a function that shows the overlay and not with a loader, as the store makes
    // its own read. Going through Show instead of Open keeps the tab that was chosen last.
    panels.AddShown(
        { VillageTables::PlusPanel }, [](FeatureScreens &screens) { screens.Get<StoreScreen>().Show(); });
}
