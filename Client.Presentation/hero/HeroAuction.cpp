// The auction tab: the purse, the sub-tabs (buy, sell, bids, exchange, ledger) and the
// bid and sell windows.
#include "ApiClient.h"
#include "HeroLayout.h"
#include "HeroScreen.h"
#include "Saturating.h"

#include "host/IScreenHost.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/FlowLayout.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "ui/TextField.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>
#include <limits>

using namespace hero;

// Requests the state of the auction house and draws the purse, the sub-tabs and the body of the
// tab named by _auctionTab. Taps on tabs, kinds and the search only store a value in a member and
// call Reload, so the drawing code takes its choices from those members. Offers, bids, exchange
// and ledger are drawn from that one reply, while the sell tab also fetches the bag. Bids, sales,
// cancellations and exchanges are sent through StartOrder. After each wait the coroutines check
// that the screen and the list still exist before they touch them.
const QList<HeroScreen::AuctionTab> HeroScreen::AuctionTabs = {
    { QStringLiteral("buy"), QStringLiteral("شراء") },
    { QStringLiteral("sell"), QStringLiteral("بيع") },
    { QStringLiteral("bids"), QStringLiteral("مزايداتي") },
    { QStringLiteral("exchange"), QStringLiteral("الصرف") },
    { QStringLiteral("silver"), QStringLiteral("حساب الفضّة") },
};

// The key is compared with an offer's slot in DrawOffers; the empty key lets every slot through.
// The number is the item whose picture is shown on the button, with 0 for none.
const QList<HeroScreen::AuctionKind> HeroScreen::AuctionKinds = {
    { QString(), QStringLiteral("الكلّ"), 0 },
    { QStringLiteral("helmet"), QStringLiteral("الخوذة"), 1 },
    { QStringLiteral("body"), QStringLiteral("الدرع"), 88 },
    { QStringLiteral("shoes"), QStringLiteral("الحذاء"), 97 },
    { QStringLiteral("leftHand"), QStringLiteral("اليسرى"), 76 },
    { QStringLiteral("rightHand"), QStringLiteral("اليمنى"), 16 },
    { QStringLiteral("horse"), QStringLiteral("المطيّة"), 103 },
    { QStringLiteral("bag"), QStringLiteral("المستهلكات"), 106 },
};

namespace {
const QColor Neutral = Rgba(1, 1, 1, 0.1);
const QColor GoldPill = Rgba(0.62, 0.45, 0.1, 1);
const QColor LeadingPill = Rgba(0.25, 0.5, 0.25, 1);
const QColor Separator = Rgba(1, 1, 1, 0.06);
// Percentages above the current price, one for each quick button in the bid window.
constexpr qint64 Steps[] = { 10, 25, 50, 100 };

// Counts below 2 add nothing, so a single item is shown by its name alone.
QString Suffix(qint64 count)
{
    return count >= 2 ? QStringLiteral("  ×") + UiKit::N(count) : QString();
}

// Runs an action when Return or the keypad's Enter is let go in an editor; the press
// alone (where returnPressed fires) does nothing.
class EnterRelease final : public QObject {
public:
    // The editor becomes the parent, so the filter is deleted along with it and callers need not
    // keep the pointer.
    EnterRelease(QWidget *editor, std::function<void()> act)
        : QObject(editor)
        , _act(std::move(act))
    {
        editor->installEventFilter(this);
    }

protected:
    // Returns false in every case, so the editor still handles the event itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A key held down produces repeated release events marked as auto-repeat; skipping
            // them leaves one run for each real release.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
                // The action may lead to the editor being deleted, and this filter and its stored
                // function with it. Running a local copy keeps the function alive until it
                // returns, and no member is used afterwards.
                auto act = _act;
                act();
            }
        }
        return false;
    }

private:
    std::function<void()> _act;
};

// A sub-tab or kind button: content from the reading start, gold when chosen.
void Chosen(QWidget *button, bool chosen, double height, double radius, double horizontal)
{
    // The height is fixed and the width is left to the content. Sub-tabs pass a radius of half
    // their height for round ends, kind buttons a smaller one.
    Style style = Style::Of(button);
    style.BorderWidth(0).Background(chosen ? UiKit::StoreGold : HeroScreen::PanelDeep);
    UiKit::Rounded(style, radius);
    UiKit::Pad(style, 0, horizontal);
    Scale::FixedSize(button, -1, height);
}

// The step price: the product in 64-bit integers (stopping at the limit), the division
// in double precision, its ceiling, plus one.
qint64 StepPrice(qint64 price, qint64 percent)
{
    // For a price of 110 and a step of 25 the product is 13750, which gives 137.5, then 138 after
    // rounding up and 139 as the result. A price of 100 with a step of 10 gives 111.
    const double raised = std::ceil(double(Saturating::Mul(price, 100 + percent)) / 100.0);
    // Converting a double at or beyond the 64-bit limit to an integer is undefined, so the maximum
    // is returned instead. Written as a negation, the test would catch a NaN as well.
    if (!(raised < 9.2233720368547758e18))
        return std::numeric_limits<qint64>::max();
    return Saturating::Add(qint64(raised), 1);
}
} // namespace

QCoro::Task<void> HeroScreen::DrawAuctionAsync(QWidget *listElement)
{
    // The list can be deleted while the request is under way. The weak pointer and the guard are
    // both created before the wait so that they can report this after it.
    QPointer<QWidget> list = listElement;
    const Guard alive { &_life, _host->Api(), listElement };
    auto result = co_await _host->Api()->AuctionsAsync(_host->Ct());
    if (!alive || Gone(list))
        co_return;
    // A failed request or an empty reply leaves only the reason in the list; neither purse nor
    // tabs are drawn.
    if (!result.Ok() || !result.Value()) {
        Element::Add(list, Text(FailureText::WarReason(result), 19));
        co_return;
    }
    // The reply is copied into the coroutine, where it stays valid through the later wait of the
    // sell tab.
    const AuctionHouseResponse house = *result.Value();

    auto *purse = Panel(QStringLiteral("auction-purse"));
    auto *row = Row(0);
    Element::Add(row, Title(QStringLiteral("المزاد"), 28));
    Element::Add(row, Spacer());
    auto *coin = Row(0);
    Element::Add(coin, SilverCoin(38));
    auto *silver = Title(UiKit::N(house.Silver), 26);
    silver->setObjectName(QStringLiteral("auction-silver-amount"));
    silver->setWordWrap(false);
    Element::Add(coin, silver);
    Element::Add(row, coin);
    // Silver held back is shown beside the balance only when there is some.
    if (house.SilverHeld >= 1) {
        auto *held = Pill(QStringLiteral("محجوزة ") + UiKit::N(house.SilverHeld), Neutral);
        held->setObjectName(QStringLiteral("auction-held"));
        Style::Of(held).Set(QStringLiteral("margin-right"), Style::Px(10));
        Element::Add(row, held);
    }
    auto *gold = Pill(QStringLiteral("ذهب ") + UiKit::N(house.Gold), GoldPill);
    gold->setObjectName(QStringLiteral("auction-gold"));
    Style::Of(gold).Set(QStringLiteral("margin-right"), Style::Px(14));
    Element::Add(row, gold);
    Element::Add(purse, row);
    Element::Add(list, purse);

    // The purse is already in the list at this point, so a locked house still shows the balances;
    // the tabs and everything after them are left out.
    if (!house.Unlocked) {
        auto *locked = Panel(QStringLiteral("auction-locked"));
        Element::Add(locked, Title(QStringLiteral("المزاد مقفل"), 24));
        Element::Add(locked,
            Text(QStringLiteral("يُفتح المزاد ومكتب الصرف بعد أن ينهي البطل 10 مغامرات."), 19,
                UiKit::StoreDim));
        // Dividing by 10.0 keeps the fraction: 7 finished adventures fill 0.7 of the bar.
        Element::Add(locked,
            Bar(QStringLiteral("auction-unlock"),
                UiKit::N(house.AdventuresDone) + QStringLiteral(" / 10 مغامرات"), house.AdventuresDone / 10.0,
                ExperienceBlue, 26));
        Element::Add(list, locked);
        co_return;
    }

    auto *tabs = Box::Flow();
    tabs->setObjectName(QStringLiteral("auction-tabs"));
    Style::Of(tabs).Set(QStringLiteral("margin-bottom"), Style::Px(12));
    for (const auto &tab : AuctionTabs) {
        const bool chosen = tab.Key == _auctionTab;
        auto *button = new Button(tab.Label);
        button->setObjectName(QStringLiteral("auction-tab-") + tab.Key);
        Style::Of(button)
            .FontSize(19)
            .Colour(chosen ? UiKit::StoreDark : UiKit::StoreInk)
            .Set(QStringLiteral("margin-bottom"), Style::Px(8))
            .Set(QStringLiteral("margin-left"), Style::Px(8));
        Chosen(button, chosen, 48, 24, 18);
        const QString key = tab.Key;
        // The tap draws nothing itself. It stores the key, and the next drawing picks the body
        // from it.
        QObject::connect(button, &QPushButton::clicked, button, Guarded([this, key] {
            _auctionTab = key;
            Reload();
        }));
        Element::Add(tabs, button);
    }
    Element::Add(list, tabs);

    // The sell tab is awaited because it makes a request of its own; the others draw at once.
    // Nothing follows the wait, which is why the guard is not checked again; code added after it
    // would have to do so. Any key not named here, "buy" included, shows the offers.
    if (_auctionTab == QLatin1String("sell"))
        co_await DrawSellAsync(list, house);
    else if (_auctionTab == QLatin1String("bids"))
        DrawBids(list, house);
    else if (_auctionTab == QLatin1String("exchange"))
        DrawExchange(list, house);
    else if (_auctionTab == QLatin1String("silver"))
        DrawLedger(list, house);
    else
        DrawOffers(list, house);
}

// ---- buy ----

void HeroScreen::DrawOffers(QWidget *list, const AuctionHouseResponse &house)
{
    // Filters on this side, over the offers already in the reply. Kind and search text are kept in
    // members, so they survive the redraw that each change triggers.
    auto *filters = Panel(QStringLiteral("auction-filters"));
    auto *search = UiKit::Input(
        QStringLiteral("auction-search"), QStringLiteral("ابحث بالاسم ثمّ اضغط Enter"), _auctionSearch);
    search->SetMaxLength(20);
    QPointer<TextField> searchRef = search;
    // Not stored anywhere because the editor owns it. The search runs when the key is let go, so
    // typing alone does not reload the list.
    new EnterRelease(search->Editor(), Guarded([this, searchRef] {
        if (!searchRef)
            return;
        // Trimming turns a search of blanks into an empty one, which matches every name.
        _auctionSearch = searchRef->Value().trimmed();
        Reload();
    }));
    Element::Add(filters, search);

    auto *kinds = Box::Flow();
    kinds->setObjectName(QStringLiteral("auction-kinds"));
    Style::Of(kinds).Set(QStringLiteral("margin-top"), Style::Px(8));
    for (const auto &kind : AuctionKinds) {
        const bool chosen = kind.Key == _auctionKind;
        auto *button = ContentButton(
            QStringLiteral("auction-kind-") + (kind.Key.isEmpty() ? QStringLiteral("all") : kind.Key));
        button->setToolTip(kind.Label.toHtmlEscaped());
        Style::Of(button)
            .Set(QStringLiteral("margin-left"), Style::Px(6))
            .Set(QStringLiteral("margin-top"), Style::Px(6));
        Chosen(button, chosen, 52, 14, 12);
        // Style sheet margins take their space inside the widget. The extra 6 on the left and at
        // the top match the margins set above, so the content keeps its distance from the painted
        // edge.
        Scale::Margins(button, QMarginsF(12 + 6, 6, 12, 0));
        if (kind.Icon > 0)
            button->layout()->addWidget(ItemIcon(kind.Icon, 0, 36, kind.Label));
        auto *label = new Label(kind.Label);
        Element::IgnorePointer(label);
        Style::Of(label)
            .FontSize(17)
            .Colour(chosen ? UiKit::StoreDark : UiKit::StoreInk)
            .Set(QStringLiteral("margin-right"), Style::Px(kind.Icon > 0 ? 6 : 0));
        button->layout()->addWidget(label);
        const QString key = kind.Key;
        QObject::connect(button, &QPushButton::clicked, button, Guarded([this, key, searchRef] {
            _auctionKind = key;
            // A search typed without Enter is taken along.
            if (searchRef)
                _auctionSearch = searchRef->Value().trimmed();
            Reload();
        }));
        Element::Add(kinds, button);
    }
    Element::Add(filters, kinds);
    Element::Add(list, filters);

    QList<AuctionLineState> listed;
    for (const auto &offer : house.Offers) {
        // The "bag" kind covers two slots, "bag" and "inventory"; every other kind needs an exact
        // match.
        const bool kindMatches = _auctionKind.isEmpty() || offer.Slot == _auctionKind
            || (_auctionKind == QLatin1String("bag")
                && (offer.Slot == QLatin1String("bag") || offer.Slot == QLatin1String("inventory")));
        const bool nameMatches
            = _auctionSearch.isEmpty() || offer.Name.contains(_auctionSearch, Qt::CaseSensitive);
        // An offer must pass both tests. The name test accepts the search text anywhere in the
        // name but respects upper and lower case.
        if (kindMatches && nameMatches)
            listed.append(offer);
    }
    auto *offers = Panel(QStringLiteral("auction-offers"));
    auto *head = Row(6);
    Element::Add(head, Title(QStringLiteral("المعروض"), 22));
    Element::Add(head, Spacer());
    // Counts the offers left after filtering, not all those in the house.
    auto *count = Pill(UiKit::N(listed.size()), Neutral);
    count->setObjectName(QStringLiteral("auction-count"));
    Element::Add(head, count);
    Element::Add(offers, head);
    if (listed.isEmpty())
        Element::Add(offers, Text(QStringLiteral("لا شيء معروض بهذا الآن."), 18, UiKit::StoreDim));
    for (const auto &offer : listed)
        Element::Add(offers, OfferRow(offer, house));
    Element::Add(list, offers);
}

// Draws one offer for both the buy tab and the own bids, so a change here shows in both.
QWidget *HeroScreen::OfferRow(const AuctionLineState &offer, const AuctionHouseResponse &house)
{
    auto *row = DeepRow(QStringLiteral("auction-") + QString::number(offer.Id), 10, 12);
    Element::Add(row, ItemIcon(offer.ItemId, offer.Tier, 72, offer.Name));

    auto *column = GrowingColumn(14);
    auto *name = Title(offer.Name + Suffix(offer.Count), 20);
    name->setObjectName(QStringLiteral("auction-name"));
    Element::Add(column, name);
    if (!offer.Effect.isEmpty()) {
        // The effect may span several lines. A copy has its line breaks replaced by dots to keep
        // the row low, since the offer itself is const.
        auto *effect = Text(
            UiKit::AmountsInText(QString(offer.Effect).replace(QLatin1Char('\n'), QStringLiteral(" · "))), 15,
            UiKit::StoreDim);
        effect->setObjectName(QStringLiteral("auction-effect"));
        Element::Add(column, effect);
    }
    // Only a leading bidder sees the pill with the own limit; the same flag changes the button's
    // wording from bidding to raising the limit.
    if (offer.Leading) {
        auto *leading = Pill(QStringLiteral("أنت المتصدّر · حدّك ") + UiKit::N(offer.MyMax), LeadingPill);
        leading->setObjectName(QStringLiteral("auction-leading"));
        Style::Of(leading).Set(QStringLiteral("margin-top"), Style::Px(4));
        Put(column, leading, Qt::AlignTrailing);
    }
    Element::Add(row, column);

    auto *price = Box::Column();
    price->layout()->setAlignment(Qt::AlignCenter);
    Scale::MinimumSize(price, 140, -1);
    auto *amount = Row(0);
    amount->layout()->setAlignment(Qt::AlignCenter);
    Element::Add(amount, SilverCoin(28));
    auto *figure = Title(UiKit::N(offer.Price), 22);
    figure->setWordWrap(false);
    Element::Add(amount, figure);
    Element::Add(price, amount);
    auto *ends = Text(QStringLiteral("ينتهي بعد ") + UiKit::Duration(offer.EndsIn), 15, UiKit::StoreDim);
    ends->setWordWrap(false);
    Put(price, ends, Qt::AlignHCenter);
    Element::Add(row, price);

    // Offer and reply are captured by value, because the objects they come from are gone by the
    // time of a tap. The window therefore shows the price and silver of that reply, not newer
    // ones.
    auto *bid = GoldAction(QStringLiteral("auction-bid-") + QString::number(offer.Id),
        offer.Leading ? QStringLiteral("رفع حدّي") : QStringLiteral("مزايدة"),
        Guarded([this, offer, house] { BidWindow(offer, house); }));
    Style::Of(bid).Set(QStringLiteral("margin-right"), Style::Px(10));
    Element::Add(row, bid);
    return row;
}

void HeroScreen::BidWindow(const AuctionLineState &offer, const AuctionHouseResponse &house)
{
    // Without a box there is nothing to draw into, so the method ends before creating any widget.
    const Modal window = Window(QStringLiteral("auction-bid-window"));
    if (!window.Box)
        return;
    auto *head = Row(0);
    Element::Add(head, ItemIcon(offer.ItemId, offer.Tier, 120, offer.Name));
    auto *column = GrowingColumn(16);
    Element::Add(column, Title(offer.Name + Suffix(offer.Count), 26));
    Element::Add(column,
        Text(QStringLiteral("السعر الآن ") + UiKit::N(offer.Price) + QStringLiteral(" فضّة · معك ")
                + UiKit::N(house.Silver),
            19, UiKit::StoreDim));
    Element::Add(column,
        Text(QStringLiteral(
                 "اكتب أعلى ما تدفعه: يزايد النظام عنك حتّى حدّك، ولا تدفع إن ربحت إلّا ما يتجاوز العرض "
                 "التالي."),
            16, UiKit::StoreDim));
    Element::Add(head, column);
    Element::Add(window.Box, head);

    // Suggests the lowest amount above both the price and the own limit. A price of 120 with a
    // limit of 150 suggests 151, and with a limit of 0 it suggests 121. The saturating addition
    // stops at the largest value instead of wrapping.
    const qint64 start = std::max(Saturating::Add(offer.Price, 1), Saturating::Add(offer.MyMax, 1));
    auto *field = UiKit::Input(
        QStringLiteral("auction-max"), QStringLiteral("أعلى ما تدفعه"), QString::number(start));
    field->SetMaxLength(9);
    Style::Of(field).Set(QStringLiteral("margin-top"), Style::Px(14));
    Element::Add(window.Box, field);
    QPointer<TextField> fieldRef = field;

    auto *steps = Row(0);
    Style::Of(steps).Set(QStringLiteral("margin-top"), Style::Px(8));
    PackStart(steps);
    for (qint64 p : Steps) {
        const qint64 price = offer.Price;
        // Each step starts from the offer's price, not from the text in the field, so tapping
        // twice does not add up: at a price of 100 the 25% button gives 126 each time. The handler
        // uses only the field, which it checks, and no member of the screen.
        auto *step = QuietAction(QStringLiteral("auction-step-") + QString::number(p),
            UiKit::Percent(QString::number(p), UiKit::Plus), [fieldRef, price, p] {
                if (fieldRef)
                    fieldRef->SetValue(QString::number(StepPrice(price, p)));
            });
        Style::Of(step).Set(QStringLiteral("margin-left"), Style::Px(8));
        Element::Add(steps, step);
    }
    Element::Add(window.Box, steps);

    auto *go = GoldAction(QStringLiteral("auction-bid-go"),
        offer.Leading ? QStringLiteral("رفع حدّي") : QStringLiteral("مزايدة"), {});
    Scale::MinimumSize(go, 280, -1);
    Style::Of(go).Set(QStringLiteral("margin-top"), Style::Px(18));
    QPointer<QAbstractButton> goRef = go;
    const auto close = window.Close;
    // The silver of the reply that drew the row, with the own limit while leading.
    const qint64 limit = Saturating::Add(house.Silver, offer.Leading ? offer.MyMax : 0);
    const qint64 id = offer.Id;
    QObject::connect(go, &QPushButton::clicked, go, Guarded([this, fieldRef, goRef, close, limit, id] {
        // Text that is no number counts as 0, which passes the silver check below and is sent as
        // it is. The amount is read before the window closes, since the field may disappear with
        // it.
        const qint64 amount = fieldRef ? UiKit::Number(fieldRef->Value()).value_or(0) : 0;
        // While leading, the own limit counts as available: 300 silver and a limit of 150 allow a
        // bid of up to 450. Exceeding that only shows a message and leaves the window open for
        // another amount.
        if (amount > limit) {
            _host->Toast(QStringLiteral("الفضّة لا تكفي. اصرف ذهبًا من تبويب الصرف."));
            return;
        }
        // The window closes before the order starts, so the button may already be gone; StartOrder
        // receives it as a weak pointer.
        close();
        StartOrder(
            goRef,
            [this, id, amount]() -> QCoro::Task<ApiOutcome> {
                co_return co_await _host->Api()->BidAsync(id, amount, _host->Ct());
            },
            QStringLiteral("سُجّلت مزايدتك."));
    }));
    Put(window.Box, go, Qt::AlignHCenter);
}

// ---- bids and ledger ----

void HeroScreen::DrawBids(QWidget *list, const AuctionHouseResponse &house)
{
    auto *panel = Panel(QStringLiteral("auction-bids"));
    Element::Add(panel, Title(QStringLiteral("مزايداتي المتصدّرة"), 22));
    if (house.Bids.isEmpty())
        Element::Add(panel, Text(QStringLiteral("لا مزايدات متصدّرة لك الآن."), 18, UiKit::StoreDim));
    // Uses the same row as the buy tab, so the limit of a leading bid can be raised from here as
    // well.
    for (const auto &bid : house.Bids)
        Element::Add(panel, OfferRow(bid, house));
    Element::Add(list, panel);
}

void HeroScreen::DrawLedger(QWidget *list, const AuctionHouseResponse &house)
{
    auto *panel = Panel(QStringLiteral("auction-silver"));
    Element::Add(panel, Title(QStringLiteral("حساب الفضّة في آخر 7 أيّام"), 22));
    // Lines appear in the order of the reply; nothing is sorted or added up here.
    for (const auto &line : house.Accounting) {
        auto *row = Row(0);
        row->setObjectName(QStringLiteral("auction-ledger-line"));
        Style::Of(row)
            .Set(QStringLiteral("margin-top"), Style::Px(6))
            .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
            .Set(QStringLiteral("border-bottom-width"), Style::Px(1))
            .Set(QStringLiteral("border-bottom-color"), Style::Css(Separator))
            .Set(QStringLiteral("padding-bottom"), Style::Px(6));
        // The reply gives seconds since 1970 in UTC, which are converted to the device's local
        // time for display.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(line.At, Qt::UTC).toLocalTime();
        // The C locale keeps digits and format the same whatever language the system is set to.
        auto *time = Text(QLocale::c().toString(at, QStringLiteral("MM-dd HH:mm")), 16, UiKit::StoreDim);
        time->setObjectName(QStringLiteral("auction-ledger-time"));
        time->setWordWrap(false);
        Element::Add(row, time);
        auto *reason = Text(line.Reason, 18);
        // The reason takes the width between time and amount, and its own preferred width does not
        // count, so a long text cannot push the amount out of the row.
        reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        Grow::Set(reason, 1);
        Style::Of(reason).Set(QStringLiteral("margin-right"), Style::Px(14));
        Element::Add(row, reason);
        auto *amount = Title(UiKit::Change(line.Amount), 20);
        amount->setObjectName(QStringLiteral("auction-ledger-amount"));
        amount->setWordWrap(false);
        // Zero counts as a gain and is shown in green.
        Style::Of(amount).Colour(line.Amount >= 0 ? HealthGreen : HealthRed);
        Element::Add(row, amount);
        Element::Add(panel, row);
    }
    Element::Add(list, panel);
}

// ---- sell ----

QCoro::Task<void> HeroScreen::DrawSellAsync(QWidget *listElement, AuctionHouseResponse house)
{
    // The reply comes in by value, so the coroutine has its own copy across the wait below; a
    // reference could outlive its source. The list, being a plain pointer, is watched through a
    // weak one.
    QPointer<QWidget> list = listElement;
    const Guard alive { &_life, _host->Api(), listElement };
    auto *sales = Panel(QStringLiteral("auction-sales"));
    auto *head = Row(6);
    Element::Add(head, Title(QStringLiteral("مبيعاتي"), 22));
    Element::Add(head, Spacer());
    // The 5 belongs to the text alone; no limit is enforced here.
    auto *count = Pill(UiKit::N(house.Sales.size()) + QStringLiteral(" من 5"), Neutral);
    count->setObjectName(QStringLiteral("auction-sales-count"));
    Element::Add(head, count);
    Element::Add(sales, head);
    if (house.Sales.isEmpty())
        Element::Add(sales, Text(QStringLiteral("لا مبيعات قائمة."), 18, UiKit::StoreDim));
    for (const auto &sale : house.Sales) {
        auto *row = DeepRow(QStringLiteral("sale-") + QString::number(sale.Id), 10, 12);
        Element::Add(row, ItemIcon(sale.ItemId, sale.Tier, 60, sale.Name));
        auto *column = GrowingColumn(14);
        Element::Add(column, Title(sale.Name + Suffix(sale.Count), 20));
        // A sale not yet visible to buyers gets a note in place of the time left.
        auto *state = Text(sale.Shown ? QStringLiteral("ينتهي بعد ") + UiKit::Duration(sale.EndsIn)
                                      : QStringLiteral("لم يظهر للمشترين بعد"),
            16, UiKit::StoreDim);
        state->setObjectName(QStringLiteral("sale-state"));
        Element::Add(column, state);
        Element::Add(row, column);
        auto *price = Row(0);
        Element::Add(price, SilverCoin(26));
        auto *figure = Title(UiKit::N(sale.Price), 20);
        figure->setWordWrap(false);
        Element::Add(price, figure);
        Element::Add(row, price);
        // The reply decides which sales can be withdrawn; the others get no button at all.
        if (sale.Cancellable) {
            auto *cancel = QuietAction(
                QStringLiteral("sale-cancel-") + QString::number(sale.Id), QStringLiteral("إلغاء"), {});
            Style::Of(cancel).Set(QStringLiteral("margin-right"), Style::Px(10));
            QPointer<QAbstractButton> self = cancel;
            // The id is copied because the loop variable refers to an entry that will not exist
            // any more when the button is tapped.
            const qint64 id = sale.Id;
            QObject::connect(cancel, &QPushButton::clicked, cancel, Guarded([this, self, id] {
                StartOrder(
                    self,
                    [this, id]() -> QCoro::Task<ApiOutcome> {
                        co_return co_await _host->Api()->CancelSaleAsync(id, _host->Ct());
                    },
                    QStringLiteral("أُلغي البيع وعاد الغرض إلى الحقيبة."));
            }));
            Element::Add(row, cancel);
        }
        Element::Add(sales, row);
    }
    Element::Add(list, sales);

    // The sales are in the list before this request starts, so they are visible while the bag is
    // still loading. After the wait the list has to be checked again before anything is added.
    auto bag = co_await _host->Api()->HeroBagAsync(_host->Ct());
    if (!alive || Gone(list))
        co_return;
    // A bag that cannot be read leaves the sales alone, without a word.
    if (!bag.Ok() || !bag.Value())
        co_return;
    // Items being worn are left out, so only those lying in the bag can be offered.
    QList<HeroBagItemState> kept;
    for (const auto &item : bag.Value()->Items)
        if (item.WornIn.isEmpty())
            kept.append(item);
    auto *panel = Panel(QStringLiteral("auction-sell-bag"));
    Element::Add(panel, Title(QStringLiteral("من حقيبتك"), 22));
    Element::Add(panel,
        Text(QStringLiteral(
                 "ما لا يشتريه أحد يشتريه النظام بسعر البداية، ويذهب 2% من سعر البيع للكافرول. والحصان "
                 "الخفيف للنظام وحده بـ100 فضّة."),
            16, UiKit::StoreDim));
    // Also shown when the bag holds nothing but worn items, since the test looks at the filtered
    // list.
    if (kept.isEmpty())
        Element::Add(panel, Text(QStringLiteral("الحقيبة فارغة."), 18, UiKit::StoreDim));
    auto *grid = Box::Flow();
    grid->setObjectName(QStringLiteral("auction-sell-grid"));
    Style::Of(grid).Set(QStringLiteral("margin-top"), Style::Px(10));
    // Rarity is passed on for wearable items only; others get 0. Each square captures its own copy
    // of the item, as the filtered list ends with this coroutine.
    for (const auto &item : kept)
        Element::Add(grid,
            ItemSquare(QStringLiteral("sell-") + QString::number(item.Id), item.ItemId, item.Tier,
                Wearable(item.Slot) ? item.Rarity : 0, item.Count, item.Name, 104,
                Guarded([this, item] { SellWindow(item); })));
    Element::Add(panel, grid);
    Element::Add(list, panel);
}

// Offers the item in fixed quantities, one button for each, and a tap sells at once without a
// further question. The price is not asked for: the request carries only the item and the
// quantity.
void HeroScreen::SellWindow(const HeroBagItemState &item)
{
    const Modal window = Window(QStringLiteral("auction-sell-window"));
    if (!window.Box)
        return;
    auto *head = Row(0);
    Element::Add(head, ItemIcon(item.ItemId, item.Tier, 120, item.Name));
    auto *column = GrowingColumn(16);
    Element::Add(column, Title(item.Name, 26));
    if (!item.Effect.isEmpty())
        Element::Add(column, Text(UiKit::AmountsInText(item.Effect), 17, UiKit::StoreDim));
    Element::Add(head, column);
    Element::Add(window.Box, head);

    QList<qint64> quantities;
    // Wearables and stacks of up to 4 are sold singly. Larger stacks offer each of the sizes that
    // fits: 12 pieces give 5 and 10, 50 or more give all four. As the second branch starts at 5
    // pieces, the list is never empty.
    if (Wearable(item.Slot) || item.Count <= 4) {
        quantities = { 1 };
    } else {
        for (qint64 n : { 5, 10, 30, 50 })
            if (n <= item.Count)
                quantities.append(n);
    }
    // With a single piece the button carries general wording; otherwise it names the quantity.
    const bool single = quantities == QList<qint64> { 1 };
    auto *row = Row(0);
    row->setObjectName(QStringLiteral("sell-quantities"));
    row->layout()->setAlignment(Qt::AlignCenter);
    Style::Of(row).Set(QStringLiteral("margin-top"), Style::Px(18));
    const auto close = window.Close;
    const qint64 id = item.Id;
    for (qint64 n : quantities) {
        auto *sell = GoldAction(QStringLiteral("sell-go-") + QString::number(n),
            single ? QStringLiteral("عرض في المزاد") : QStringLiteral("بيع ") + UiKit::N(n), {});
        Style::Of(sell).Set(QStringLiteral("margin-left"), Style::Px(10));
        QPointer<QAbstractButton> self = sell;
        QObject::connect(sell, &QPushButton::clicked, sell, Guarded([this, self, close, id, n] {
            // Item and quantity were captured as values, so nothing is read from the window after
            // it closes.
            close();
            StartOrder(
                self,
                [this, id, n]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->SellItemAsync(id, n, _host->Ct());
                },
                QStringLiteral("عُرض في المزاد."));
        }));
        Element::Add(row, sell);
    }
    Element::Add(window.Box, row);
}

// ---- exchange ----

void HeroScreen::DrawExchange(QWidget *list, const AuctionHouseResponse &house)
{
    auto *row = Box::Row();
    row->setObjectName(QStringLiteral("auction-exchange"));
    // An empty alignment lets both panels fill the height of the row, so they end level even if
    // one text wraps more than the other.
    row->SetCrossAlignment(Qt::Alignment());
    // Both fields ask for an amount of gold; the flag alone sets the direction. An entry of 3
    // means 300 silver received in this panel, but 600 silver spent in the other.
    Element::Add(row,
        ExchangePanel(QStringLiteral("exchange-to-silver"), QStringLiteral("ذهب إلى فضّة"),
            QStringLiteral("كلّ ذهبة = 100 فضّة"), QStringLiteral("عدد الذهب"), true));
    auto *gap = new QWidget;
    Scale::FixedSize(gap, 14, -1);
    Element::Add(row, gap);
    Element::Add(row,
        ExchangePanel(QStringLiteral("exchange-to-gold"), QStringLiteral("فضّة إلى ذهب"),
            QStringLiteral("كلّ 200 فضّة = ذهبة · معك ") + UiKit::N(house.Silver),
            QStringLiteral("عدد الذهب المطلوب"), false));
    Element::Add(list, row);
}

// Builds one direction of the exchange. The name is the prefix for the field and button names,
// which keeps the two panels apart.
QWidget *HeroScreen::ExchangePanel(
    const QString &name, const QString &title, const QString &about, const QString &field, bool toSilver)
{
    auto *panel = Panel(name);
    // Both panels share the width equally, whatever their content.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Grow::Set(panel, 1);
    auto *head = Row(0);
    Element::Add(head, SilverCoin(48));
    auto *column = GrowingColumn(12);
    Element::Add(column, Title(title, 22));
    Element::Add(column, Text(about, 16, UiKit::StoreDim));
    Element::Add(head, column);
    Element::Add(panel, head);
    auto *amount = UiKit::Input(name + QStringLiteral("-amount"), field, QStringLiteral("1"));
    // Six digits allow at most 999999 gold in one order.
    amount->SetMaxLength(6);
    Style::Of(amount).Set(QStringLiteral("margin-top"), Style::Px(12));
    Element::Add(panel, amount);
    QPointer<TextField> amountRef = amount;
    auto *go = GoldAction(name + QStringLiteral("-go"), QStringLiteral("صرف"), {});
    Style::Of(go).Set(QStringLiteral("margin-top"), Style::Px(12));
    QPointer<QAbstractButton> goRef = go;
    // Chosen while drawing and captured by value, so the message always matches the direction of
    // its panel.
    const QString done
        = toSilver ? QStringLiteral("صُرف الذهب إلى فضّة.") : QStringLiteral("صُرفت الفضّة إلى ذهب.");
    // Unlike the bid window, nothing closes here, so the field can still be read when the order
    // runs. It is held weakly all the same, because a redraw in between may remove it; the amount
    // is then 0.
    QObject::connect(go, &QPushButton::clicked, go, Guarded([this, goRef, amountRef, toSilver, done] {
        StartOrder(
            goRef,
            [this, amountRef, toSilver]() -> QCoro::Task<ApiOutcome> {
                // Read when the order runs; a text that is no number sends 0.
                const qint64 gold = amountRef ? UiKit::Number(amountRef->Value()).value_or(0) : 0;
                co_return co_await _host->Api()->ExchangeAsync(toSilver, gold, _host->Ct());
            },
            done);
    }));
    Element::Add(panel, go);
    return panel;
}
