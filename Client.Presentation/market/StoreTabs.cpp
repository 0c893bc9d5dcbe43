// The store's tabs: offers and production, resources and protection, gold transfer, coupon
// and invitations.
#include "market/StoreScreen.h"

#include "ApiClient.h"
#include "Saturating.h"
#include "kit/MarketKit.h"
#include "kit/SocialSignIn.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/FlowLayout.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// Shared by the protection tab's two panels: the tone of the shield and state line while
// protection runs, and the title of the free extension.
const QColor ShieldBlue = UiKit::Rgba(0.5, 0.8, 1, 1);

// The label comes back without a parent; the caller passes it on to Element::Add, directly or
// through CentredText.
Label *Bold(const QString &text, double size, const QColor &colour)
{
    auto *l = new Label(text);
    Style::Of(l).FontSize(size).Bold().Colour(colour);
    return l;
}

// The cards of a grid share each row's width: as many columns as cards of the offer card's
// width fit (no more than there are cards), each as wide as the row allows, the last row's cards
// as wide as the others.
class EvenColumns final : public QObject {
public:
    // The filter is a child of the grid it watches, so it is destroyed with the grid and nobody
    // has to keep a pointer to it.
    EvenColumns(Box *grid, double cardWidth)
        : QObject(grid)
        , _grid(grid)
        , _cardWidth(cardWidth)
    {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A card just added has no share yet, even when the computed share stays the same.
        // Resetting to -1, which a computed share cannot equal, gets Spread past its early return.
        if (event->type() == QEvent::ChildAdded)
            _percent = -1;
        if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
            Spread();
        // The events are only watched: returning false lets the grid handle its own resize and
        // child events as usual.
        return false;
    }

private:
    // Finds the column count, then the share of the row in percent. With a width of 1000, a gap of
    // 12 and cards of 300 pixels, 1012 / 312 gives 3 columns; five cards then take 100 * (1000 -
    // 24) / 3 / 1000 = 32.53 percent each. Two cards make two columns of 49.4 percent. The gap is
    // added to the width because n columns have n - 1 gaps between them.
    void Spread()
    {
        auto *flow = _grid->layout();
        const int width = _grid->contentsRect().width();
        // Before the grid has been laid out its width can be zero, which the division below could
        // not take. The resize that gives it a width calls Spread again.
        if (!flow || width <= 0)
            return;
        const int gap = qMax(0, flow->spacing());
        const auto cards = _grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // Fewer cards than fit share the one row.
        const int fit = qMax(1, (width + gap) / qMax(1, Scale::Px(_cardWidth) + gap));
        // An empty grid has no cards, and the outer minimum of 1 keeps the column count from
        // becoming a zero divisor.
        const int columns = qMax(1, qMin(fit, int(cards.size())));
        const double percent = 100.0 * (width - (columns - 1) * gap) / columns / width;
        // An unchanged share means the cards already carry these limits, so they are left alone.
        // One column comes to 100 percent at whatever width, so resizing a narrow grid touches no
        // card.
        if (percent == _percent)
            return;
        _percent = percent;
        for (auto *card : cards) {
            // The card's own width gives way to its column's.
            Scale::MinimumSize(card, 0, -1);
            Scale::MaximumSize(card, QWIDGETSIZE_MAX, -1);
            FlowLayout::Percent(card, percent);
        }
    }

    Box *_grid;
    double _cardWidth;
    // The share last given to the cards, or -1 when it must be applied again whatever the result.
    double _percent = -1;
};

// The grid of a tab's cards.
Box *CardGrid()
{
    Box *grid = UiKit::Grid();
    grid->SetSpacing(12);
    // Not a leak: the constructor makes the grid its owner. The filter is installed before the
    // first card arrives, so the cards added later are noticed.
    new EvenColumns(grid, StoreScreen::CardWidth);
    return grid;
}

void Centre(QWidget *parent, QWidget *child)
{
    // The child must already be in the parent's content layout, since QLayout::setAlignment looks
    // the widget up there and changes nothing if it is not found. A content layout that is not a
    // QBoxLayout is passed over silently.
    if (auto *layout = qobject_cast<QBoxLayout *>(Element::ContentOf(parent)->layout()))
        layout->setAlignment(child, Qt::AlignHCenter);
}

// Adds child in the middle of a column (texts stay full width and centre their lines).
void AddCentred(QWidget *parent, QWidget *child)
{
    // Adding comes first because Centre can align only a widget the layout already holds.
    Element::Add(parent, child);
    Centre(parent, child);
}

// A row of a list panel, with a faint line under it.
Box *ListRow(const QString &name)
{
    auto *row = Box::Row();
    row->setObjectName(name);
    // A plain QWidget subclass paints a style sheet's background and border only with this
    // attribute; without it the line under the row could be missing.
    row->setAttribute(Qt::WA_StyledBackground);
    row->SetSpacing(14);
    Style::Of(row)
        .BorderWidth(0, 0, 1, 0)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::Rgba(1, 1, 1, 0.06))
        .Inset(8, 0, 8, 0);
    return row;
}

// Returns the label it was given, so a label can be created, centred and added in one expression.
Label *CentredText(Label *label)
{
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The typed gold of the resources tab: 0 when not a number or below 0.
qint64 TypedGold(const TextField *field)
{
    // A null field is read like an unreadable one and also gives 0.
    const auto n = field ? UiKit::Number(field->Value()) : std::nullopt;
    return std::max<qint64>(0, n.value_or(0));
}

} // namespace

const std::array<QColor, 4> StoreScreen::ResourceTints = { UiKit::Rgba(0.36, 0.5, 0.22, 1),
    UiKit::Rgba(0.62, 0.34, 0.18, 1), UiKit::Rgba(0.42, 0.46, 0.52, 1), UiKit::Rgba(0.7, 0.6, 0.2, 1) };

// Each amount becomes the label, the value and the object name of a chip, so the amounts should
// stay distinct and within the nine digits the gold field accepts.
const QList<qint64> StoreScreen::PresetGold = { 1, 5, 10, 50, 100 };

// ---- offers and production ----

void StoreScreen::DrawStoreOffers(QWidget *list, const PlusResponse &p)
{
    // Three blocks follow one another: the club banner, the account features and the instant
    // finishes. The reply decides what each shows, and nothing is kept between draws, so a new
    // reply means drawing the tab again.
    auto *club = Box::Row();
    club->setObjectName(QStringLiteral("plus-club"));
    club->setAttribute(Qt::WA_StyledBackground);
    club->SetSpacing(18);
    // The same flag is read again below, where the tag replaces the button. DrawStoreProtection
    // uses this style class the same way, for a protection that is running.
    if (p.GoldClub)
        Classes::Add(club, QStringLiteral("unread"));
    Style::Of(club)
        .Background(UiKit::Rgba(0.42, 0.29, 0.08, 1))
        .Radius(20)
        .BorderWidth(2)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .BorderColour(UiKit::StoreGold)
        .Inset(18, 22, 18, 22);
    Element::Add(club, UiKit::Icon(QStringLiteral("icon-gold"), 72, UiKit::StoreGold));
    auto *texts = Box::Column();
    Element::IgnorePointer(texts);
    Grow::Set(texts, 1);
    Element::Add(texts, Bold(QStringLiteral("نادي الذهب"), 32, UiKit::StoreGold));
    auto *about = new Label(QStringLiteral("فعّال طيلة الجولة: عامل بناء إضافيّ، وقائمة المزارع، وغيرها."));
    about->Wrap();
    Style::Of(about).FontSize(20).Colour(UiKit::StoreInk);
    Element::Add(texts, about);
    Element::Add(club, texts);
    // An active club shows a tag and has no button, so it cannot be ordered twice from here. This
    // differs from FeatureCard, where an active feature keeps its button and can be extended.
    if (p.GoldClub)
        Element::Add(club, UiKit::ActiveTag(QStringLiteral("مفعَّل طوال الجولة")));
    else
        Element::Add(club,
            PriceButton(QStringLiteral("plus-buy-9"), QStringLiteral("تفعيل"), p.GoldClubCost, p,
                QStringLiteral("نادي الذهب"), QStringLiteral("فُعِّل نادي الذهب."), Buy(9)));
    Element::Add(list, club);

    Element::Add(list, UiKit::Heading(QStringLiteral("الحساب")));
    Box *account = CardGrid();
    // Picks the features with action 0; those with actions 1 to 4 come from the same list but are
    // drawn by DrawStoreProduction.
    for (const PlusFeatureState &f : p.Features)
        if (f.Action == 0)
            Element::Add(account,
                FeatureCard(f, p, QStringLiteral("icon-castle"), UiKit::Rgba(0.4, 0.25, 0.5, 1),
                    QStringLiteral("قوائم وتسهيلات اللاعب المتقدّم")));
    Element::Add(list, account);

    Element::Add(list, UiKit::Heading(QStringLiteral("الإنهاء الفوريّ في هذه القرية")));
    Box *finish = CardGrid();
    Element::Add(finish,
        OfferCard(QStringLiteral("plus-finish-builds"), QStringLiteral("icon-builds"),
            UiKit::Rgba(0.55, 0.35, 0.15, 1), QStringLiteral("البناء والبحث"),
            QStringLiteral("تكتمل أوامر البناء والبحث الجارية الآن"), std::nullopt,
            PriceButton(QStringLiteral("plus-buy-5"), QStringLiteral("إنهاء الآن"), p.FinishBuildsCost, p,
                QStringLiteral("إنهاء البناء والبحث"), QStringLiteral("اكتمل البناء والبحث."), Buy(5))));
    // The training card exists only when the reply switches it on, while the building card above
    // is added regardless. With one card the grid has one column and the card fills the row.
    if (p.FinishTroopsOn)
        Element::Add(finish,
            OfferCard(QStringLiteral("plus-finish-troops"), QStringLiteral("icon-troops"),
                UiKit::Rgba(0.55, 0.18, 0.15, 1), QStringLiteral("تدريب الجنود"),
                QStringLiteral("يكتمل تدريب الجنود الجاري الآن"), std::nullopt,
                PriceButton(QStringLiteral("plus-buy-7"), QStringLiteral("إنهاء الآن"), p.FinishTroopsCost, p,
                    QStringLiteral("إنهاء التدريب"), QStringLiteral("اكتمل تدريب الجنود."), Buy(7))));
    Element::Add(list, finish);
}

// The two grids differ in kind. The features of the first run for a number of days, so FeatureCard
// gives them a countdown, an extension and an automatic renewal switch. The boosts of the second
// hold for the round in one village, so a plain OfferCard with a tag or a price is enough.
void StoreScreen::DrawStoreProduction(QWidget *list, const PlusResponse &p)
{
    Element::Add(list,
        UiKit::Heading(UiKit::Percent(QStringLiteral("25"), UiKit::Plus) + QStringLiteral(" لكلّ قراك")));
    Box *all = CardGrid();
    // The range test also protects the two lookups: action 1 reads index 0 and action 4 reads
    // index 3, the last entry of ResourceTints. Widening the range without longer tables would
    // read past the end.
    for (const PlusFeatureState &f : p.Features)
        if (f.Action >= 1 && f.Action <= 4)
            Element::Add(all,
                FeatureCard(f, p, UiKit::ResourceIcons[f.Action - 1], ResourceTints[size_t(f.Action - 1)],
                    QStringLiteral("إنتاج أعلى في كلّ قراك")));
    Element::Add(list, all);

    Element::Add(list,
        UiKit::Heading(UiKit::Percent(QStringLiteral("50"), UiKit::Plus)
            + QStringLiteral(" في هذه القرية طوال الجولة")));
    Box *here = CardGrid();
    for (const PlusFeatureState &b : p.Boosts) {
        // Action 30 maps to resource index 0 and 33 to index 3; a code outside that range is
        // clamped, so 29 gives 0 and 40 gives 3. The clamp affects just the icon and tint: the
        // order and the object names use the real action. Widening before the subtraction avoids
        // overflow for very low codes.
        const int i = int(std::clamp<qint64>(qint64(b.Action) - 30, 0, 3));
        const QString action = QString::number(b.Action);
        // The branches return different pointer types, so one is cast to QWidget to give the
        // conditional a common type.
        QWidget *price = b.Active
            ? static_cast<QWidget *>(UiKit::ActiveTag(QStringLiteral("مفعَّل")))
            : PriceButton(QStringLiteral("plus-buy-") + action, QStringLiteral("تفعيل"), b.Cost, p, b.Name,
                QStringLiteral("فُعِّل ") + b.Name + QLatin1Char('.'), Buy(b.Action));
        Element::Add(here,
            OfferCard(QStringLiteral("plus-boost-") + action, UiKit::ResourceIcons[i],
                ResourceTints[size_t(i)], b.Name, b.Text,
                b.Active ? std::optional<QString>(QStringLiteral("مفعَّل")) : std::nullopt, price));
    }
    Element::Add(list, here);
}

// Builds the card around its price button, then adds what depends on the state. An active feature
// gets a countdown and its button offers an extension; an inactive one offers activation. The
// renewal switch is present in both cases, so it can be set before the feature is bought.
QWidget *StoreScreen::FeatureCard(const PlusFeatureState &f, const PlusResponse &p, const QString &icon,
    const QColor &tint, const QString &about)
{
    const QString action = QString::number(f.Action);
    Button *price = PriceButton(QStringLiteral("plus-buy-") + action,
        f.Active ? QStringLiteral("تمديد") : QStringLiteral("تفعيل"), f.Cost, p, f.Name,
        (f.Active ? QStringLiteral("مُدِّدت ") : QStringLiteral("فُعِّل ")) + f.Name + QLatin1Char('.'),
        Buy(f.Action));
    QWidget *card = OfferCard(QStringLiteral("plus-feature-") + action, icon, tint, f.Name,
        QString::number(f.Days) + QStringLiteral(" أيام · ") + about,
        f.Active ? std::optional<QString>(QStringLiteral("مفعَّل")) : std::nullopt, price);
    if (f.Active) {
        auto *left = new Label;
        left->setObjectName(QStringLiteral("plus-left-") + action);
        left->setAlignment(Qt::AlignCenter);
        Element::IgnorePointer(left);
        Style::Of(left).FontSize(20).Bold().Colour(UiKit::StoreGreen);
        // Inserting at the price's own index puts the remaining time directly above the button.
        // This needs the price to be in the card already, so it comes after OfferCard.
        Element::Insert(card, Element::IndexOf(price), left);
        Countdown(left, f.RemainingSeconds, QStringLiteral("متبقٍّ "));
    }
    auto *toggle = new Button(
        f.Auto ? QStringLiteral("✓ التمديد التلقائيّ مفعَّل") : QStringLiteral("التمديد التلقائيّ معطَّل"));
    toggle->setObjectName(QStringLiteral("plus-auto-") + action);
    if (f.Auto)
        UiKit::Chip(toggle, UiKit::Rgba(0.25, 0.45, 0.2, 0.9), UiKit::StoreInk);
    else
        UiKit::Chip(toggle, UiKit::Rgba(1, 1, 1, 0.08), UiKit::StoreDim);
    Element::Add(card, toggle);
    Centre(card, toggle);
    // The screen and the switch can be gone by the time a click or a reply is handled, and a
    // QPointer then reads as null. The host is captured as a raw pointer, so it must outlive these
    // handlers.
    QPointer<StoreScreen> self(this);
    QPointer<QAbstractButton> guard(toggle);
    IHostServices *host = _host;
    const qint32 code = f.Action;
    // The wanted state is fixed when the card is drawn: a card drawn with renewal on sends false
    // and announces that it was stopped. The click does not flip the switch itself, so its look
    // changes when the card is built anew.
    const bool on = !f.Auto;
    const QString done = f.Auto ? QStringLiteral("أُوقف التمديد التلقائيّ.")
                                : QStringLiteral("سيُمدَّد تلقائيًّا ما دام ذهبك يكفي.");
    // With the switch as context object, the connection ends when the switch is destroyed.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [self, guard, host, code, on, done] {
        if (!self)
            return;
        // Changing the renewal is not a purchase, so the order goes to SendAsync without the
        // prompt that AskToBuy would show.
        IWorkSheet::Order send = [host, code, on] {
            PlusAutoRequest request;
            request.Action = code;
            request.On = on;
            return marketkit::Outcome(host->Api()->PlusAutoAsync(request, host->Ct()));
        };
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine's
        // frame. This body reads them only to start SendAsync, which takes its parameters by
        // value, so nothing captured is read after the wait. Code added after the co_await would
        // depend on the lambda still being alive.
        host->Run([self, guard, done, send]() -> QCoro::Task<void> {
            if (self)
                co_await self->SendAsync(guard, done, send);
        });
    });
    return card;
}

// ---- resources and protection ----

void StoreScreen::DrawStoreResources(QWidget *list, const PlusResponse &p)
{
    // The gold field is the single source of the amount. The round buttons and the presets merely
    // write to it, its ValueChanged signal runs refresh, and refresh updates the four amounts, the
    // price and the remembered gold. A new way to choose an amount needs only to set the field.
    QWidget *panel = Panel(QStringLiteral("plus-resources"));
    Element::Add(panel, Bold(QStringLiteral("شراء الموارد بالذهب"), 26, UiKit::StoreGold));
    Element::Add(panel,
        UiKit::Dim(QStringLiteral("كلّ ذهبة = ") + UiKit::N(p.ResourcesPerGold)
            + QStringLiteral(" من كلّ مورد، يحملها تاجر إلى هذه القرية (لا تتجاوز مخازنها).")));

    auto *amounts = Box::Row();
    // Guarded pointers, because the refresh handler keeps this list and may meet labels that have
    // been destroyed.
    QList<QPointer<QLabel>> labels;
    for (int i = 0; i < 4; ++i) {
        auto *column = Box::Column();
        column->SetCrossAlignment(Qt::AlignHCenter);
        Element::IgnorePointer(column);
        Element::Add(column, UiKit::Icon(UiKit::ResourceIcons[i], 56, Qt::white));
        auto *amount = new Label;
        amount->setObjectName(QStringLiteral("plus-resource-") + QString::number(i + 1));
        amount->setAlignment(Qt::AlignCenter);
        Style::Of(amount).FontSize(24).Bold().Colour(UiKit::StoreInk);
        Element::Add(column, amount);
        labels << amount;
        // One stretch before each column and one after the last make five equal stretches, which
        // spread the four resources evenly over the row.
        if (auto *row = qobject_cast<QBoxLayout *>(amounts->layout()))
            row->addStretch(1);
        Element::Add(amounts, column);
    }
    if (auto *row = qobject_cast<QBoxLayout *>(amounts->layout()))
        row->addStretch(1);
    Element::Add(panel, amounts);

    QPointer<StoreScreen> self(this);
    TextField *field = UiKit::Input(QStringLiteral("plus-gold"), QString(), QString());
    field->SetMaxLength(9);
    // Restores the amount remembered by refresh, so redrawing the tab after a reload does not
    // throw away what the player typed. ValueChanged is not connected yet, hence the explicit
    // refresh further down.
    field->SetValue(QString::number(_storeResourcesGold));
    if (Label *fieldLabel = field->LabelElement())
        Element::SetDisplayed(fieldLabel, false);
    // The large centred style goes on the inner editor and applies only if that is a QLineEdit;
    // another kind of editor keeps its own look.
    if (auto *edit = qobject_cast<QLineEdit *>(field->Editor())) {
        edit->setAlignment(Qt::AlignCenter);
        Style::Of(edit)
            .FontSize(40)
            .Bold()
            .Colour(UiKit::StoreInk)
            .Background(UiKit::Rgba(0, 0, 0, 0.35))
            .Radius(16)
            .BorderWidth(0)
            .Padding(6, 12, 6, 12);
    }
    Style::Of(field).Width(260);
    QPointer<TextField> fieldGuard(field);
    // Works from the text in the field, so a step continues from a typed amount: 12 becomes 13 or
    // 11. Text that is not a number counts as 0, and the lower bound turns both steps from there
    // into 1. At 999,999,999 a step up changes nothing.
    const auto step = [fieldGuard](qint64 by) {
        if (!fieldGuard)
            return;
        const qint64 n = UiKit::Number(fieldGuard->Value()).value_or(0);
        // Nine digits at most: the field would cut a tenth.
        const qint64 next = std::clamp<qint64>(Saturating::Add(n, by), 1, 999'999'999);
        fieldGuard->SetValue(QString::number(next));
    };
    auto *steps = Box::Row();
    steps->SetSpacing(16);
    if (auto *row = qobject_cast<QBoxLayout *>(steps->layout()))
        row->addStretch(1);
    Element::Add(steps,
        UiKit::RoundButton(QStringLiteral("plus-gold-more"), QStringLiteral("+"), UiKit::Rgba(1, 1, 1, 0.1),
            UiKit::StoreGold, [step] { step(1); }));
    Element::Add(steps, field);
    Element::Add(steps,
        UiKit::RoundButton(QStringLiteral("plus-gold-less"), QStringLiteral("−"), UiKit::Rgba(1, 1, 1, 0.1),
            UiKit::StoreGold, [step] { step(-1); }));
    if (auto *row = qobject_cast<QBoxLayout *>(steps->layout()))
        row->addStretch(1);
    Element::Add(panel, steps);

    auto *presets = Box::Row();
    if (auto *row = qobject_cast<QBoxLayout *>(presets->layout()))
        row->addStretch(1);
    // A preset replaces the amount instead of adding to it: pressing 10 after 50 gives 10.
    for (qint64 amount : PresetGold) {
        auto *b = new Button(QString::number(amount));
        b->setObjectName(QStringLiteral("plus-gold-") + QString::number(amount));
        UiKit::Chip(b, UiKit::Rgba(1, 1, 1, 0.08), UiKit::StoreGold);
        QObject::connect(b, &QAbstractButton::clicked, b, [fieldGuard, amount] {
            if (fieldGuard)
                fieldGuard->SetValue(QString::number(amount));
        });
        Element::Add(presets, b);
    }
    if (auto *row = qobject_cast<QBoxLayout *>(presets->layout()))
        row->addStretch(1);
    Element::Add(panel, presets);

    // PriceButton is not used here because it takes a fixed cost, while this amount changes as the
    // player types. The button starts without text and SetPrice fills it on each refresh.
    auto *buy = new Button;
    buy->setObjectName(QStringLiteral("plus-buy-1997"));
    AddCentred(panel, buy);
    Element::Add(list, panel);

    const qint64 rate = p.ResourcesPerGold;
    QPointer<QAbstractButton> buyGuard(buy);
    // The reply is captured by value because the handler runs long after this method has returned,
    // when the reference might no longer be valid. With a rate of 2000, typing 5 shows 10000 under
    // each resource and a price of 5. An empty field shows 0, yet the remembered amount stays at
    // least 1, so the next draw starts from a usable number.
    const auto refresh = [self, fieldGuard, labels, buyGuard, rate, p] {
        if (!self || !fieldGuard)
            return;
        const qint64 amount = TypedGold(fieldGuard);
        self->_storeResourcesGold = std::max<qint64>(1, amount);
        for (const auto &label : labels)
            if (label)
                label->setText(UiKit::Short(double(Saturating::Mul(amount, rate))));
        SetPrice(buyGuard, QStringLiteral("شراء"), amount, p);
    };
    QObject::connect(field, &TextField::ValueChanged, field, refresh);
    // Fills the amounts and the price for the starting value; without this call they would stay
    // blank until the first edit.
    refresh();
    // Reads the field again at the click and passes that one amount to the prompt, the cost and
    // the order. Later edits to the field therefore do not change a purchase that is waiting for
    // its answer.
    QObject::connect(buy, &QAbstractButton::clicked, buy, [self, fieldGuard, rate, p] {
        if (!self || !fieldGuard)
            return;
        const qint64 amount = TypedGold(fieldGuard);
        self->AskToBuy(QStringLiteral("شراء الموارد"),
            QStringLiteral("ستصلك ") + UiKit::N(Saturating::Mul(amount, rate))
                + QStringLiteral(" من كلّ مورد"),
            amount, p, QStringLiteral("التاجر في الطريق بالموارد."), self->Buy(1997, amount));
    });
}

// Draws the state card with its two paid orders, then the free extension for beginners if the
// reply offers one. Buying and cancelling share one call, whose flag is false to buy and true to
// cancel.
void StoreScreen::DrawStoreProtection(QWidget *list, const PlusResponse &p)
{
    // Zero or negative seconds count as no protection. This one flag picks the tone, the style
    // class, the countdown or fixed text, and whether cancelling is possible.
    const bool covered = p.ProtectionSeconds >= 1;
    const QColor tone = covered ? ShieldBlue : UiKit::StoreDim;
    IHostServices *host = _host;

    QWidget *card = Panel(QStringLiteral("protection-card"));
    if (covered)
        Classes::Add(card, QStringLiteral("unread"));
    AddCentred(card, UiKit::Icon(QStringLiteral("icon-shield"), 110, tone));
    auto *state = new Label;
    state->setObjectName(QStringLiteral("protection-state"));
    state->setAlignment(Qt::AlignCenter);
    Style::Of(state).FontSize(26).Bold().Colour(tone);
    Element::Add(card, state);
    if (covered)
        Countdown(state, p.ProtectionSeconds, QStringLiteral("تنتهي حمايتك بعد "));
    else
        state->setText(QStringLiteral("لا حماية على قراك الآن"));
    // The period is held in seconds and shown in hours: 86400 becomes 24.
    Label *about = UiKit::Dim(QStringLiteral("شراء الحماية يعيدها ") + UiKit::N(p.ProtectionPeriod / 3600)
        + QStringLiteral(" ساعة من الآن، وإلغاؤها ينهيها فورًا، وكلاهما بـ") + UiKit::N(p.ProtectionCost)
        + QStringLiteral(" ذهب."));
    about->setObjectName(QStringLiteral("protection-about"));
    about->setAlignment(Qt::AlignCenter);
    Element::Add(card, about);

    auto *buttons = Box::Row();
    buttons->SetSpacing(16);
    // Buying does not depend on protection being absent, since a purchase during a running
    // protection sets its length anew. When the server has locked buying, the text says so.
    Button *buy = PriceButton(QStringLiteral("protection-buy"),
        p.ProtectionBuyOn ? QStringLiteral("شراء الحماية") : QStringLiteral("شراء الحماية مقفل"),
        p.ProtectionCost, p, QStringLiteral("شراء الحماية"), QStringLiteral("تمّ شراء الحماية."),
        [host] { return marketkit::Outcome(host->Api()->ProtectionAsync(false, host->Ct())); });
    buy->setEnabled(p.ProtectionBuyOn);
    Element::Add(buttons, buy);
    auto *cancel = new Button(
        p.ProtectionCancelOn ? QStringLiteral("إلغاء الحماية") : QStringLiteral("إلغاء الحماية مقفل"));
    cancel->setObjectName(QStringLiteral("protection-cancel"));
    UiKit::Chip(cancel, UiKit::Rgba(1, 1, 1, 0.08), UiKit::Rgba(1, 0.6, 0.55, 1));
    // Cancelling needs both a running protection and the server's permission. The text reports
    // just the permission, so a disabled button without the locked wording means there is nothing
    // to cancel.
    cancel->setEnabled(covered && p.ProtectionCancelOn);
    QPointer<StoreScreen> self(this);
    // Cancelling costs gold too, so it goes through AskToBuy like a purchase, at the same price.
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [self, host, p] {
        if (self)
            self->AskToBuy(QStringLiteral("إلغاء الحماية"), QStringLiteral("تنتهي حمايتك فورًا"),
                p.ProtectionCost, p, QStringLiteral("أُلغيت الحماية."),
                [host] { return marketkit::Outcome(host->Api()->ProtectionAsync(true, host->Ct())); });
    });
    Element::Add(buttons, cancel);
    AddCentred(card, buttons);
    Element::Add(list, card);

    // Less than one day means no extension is offered. Because this leaves the method, a panel
    // meant for every player has to be added above it.
    if (p.ProtectionExtendDays < 1)
        return;
    QWidget *extend = Panel(QStringLiteral("protection-extend"));
    Element::Add(extend, CentredText(Bold(QStringLiteral("تمديد حماية المبتدئين مجّانًا"), 24, ShieldBlue)));
    Label *note = UiKit::Dim(QStringLiteral("مرّة واحدة فقط، ما دامت حمايتك الأولى قائمة: تزيد ")
        + UiKit::N(p.ProtectionExtendDays) + QStringLiteral(" يومًا، وتضيع الفرصة إن انتهت الحماية."));
    note->setAlignment(Qt::AlignCenter);
    Element::Add(extend, note);
    auto *go = new Button(
        QStringLiteral("مدِّد حمايتي ") + UiKit::N(p.ProtectionExtendDays) + QStringLiteral(" يومًا"));
    go->setObjectName(QStringLiteral("protection-extend-go"));
    UiKit::GoldButton(go);
    QPointer<QAbstractButton> goGuard(go);
    // The extension is free, so it goes straight to SendAsync without a price or a prompt. The
    // button is passed along as a guarded pointer because it may vanish before the answer arrives.
    QObject::connect(go, &QAbstractButton::clicked, go, [self, host, goGuard] {
        if (!self)
            return;
        host->Run([self, host, goGuard]() -> QCoro::Task<void> {
            if (self)
                co_await self->SendAsync(goGuard, QStringLiteral("مُدِّدت حمايتك."),
                    [host] { return marketkit::Outcome(host->Api()->ExtendProtectionAsync(host->Ct())); });
        });
    });
    AddCentred(extend, go);
    Element::Add(list, extend);
}

// ---- transfer, coupon and invitations ----

void StoreScreen::DrawStoreTransfer(QWidget *list, const PlusResponse &p)
{
    QWidget *form = Panel(QStringLiteral("transfer-form"));
    Element::Add(form, Bold(QStringLiteral("تحويل الذهب إلى لاعب آخر"), 26, UiKit::StoreGold));
    // The panel joins the list before the permission check, so the refusal text below has a place
    // to appear.
    Element::Add(list, form);
    // Without permission the method ends here, which leaves out the transfer log as well as the
    // input fields.
    if (!p.CanTransfer) {
        Element::Add(form, UiKit::Dim(QStringLiteral("يتاح التحويل لمن اشترى الذهب مرّة على الأقلّ.")));
        return;
    }
    // The transferable gold is what lies above the floor: a balance of 130 with a floor of 50
    // gives 80, and a balance of 30 gives 0 instead of a negative number. The population figure is
    // fixed text and does not come from the reply.
    Label *rules = UiKit::Dim(QStringLiteral("يمكنك تحويل ")
        + UiKit::N(std::max<qint64>(0, Saturating::Sub(p.Gold, p.TransferFloor)))
        + QStringLiteral(" ذهب: يبقى ") + UiKit::N(p.TransferFloor)
        + QStringLiteral(" لا يُحوَّل. يلزم 1000 من السكّان."));
    rules->setObjectName(QStringLiteral("transfer-rules"));
    Element::Add(form, rules);
    TextField *name = UiKit::Input(QStringLiteral("transfer-name"), QStringLiteral("اسم اللاعب"), QString());
    Element::Add(form, name);
    TextField *gold = UiKit::Input(QStringLiteral("transfer-gold"), QStringLiteral("عدد الذهب"), QString());
    gold->SetMaxLength(10);
    Element::Add(form, gold);
    TextField *pass = UiKit::Secret(QStringLiteral("transfer-pass"), QStringLiteral("كلمة المرور"));
    Element::Add(form, pass);
    SocialSignIn::ConfirmBeside(form, pass);
    auto *send = new Button(QStringLiteral("تحويل"));
    send->setObjectName(QStringLiteral("transfer-send"));
    UiKit::GoldButton(send);
    AddCentred(form, send);

    QPointer<StoreScreen> self(this);
    QPointer<TextField> nameGuard(name), goldGuard(gold), passGuard(pass);
    QPointer<QAbstractButton> sendGuard(send);
    IHostServices *host = _host;
    // Control passes through two stages: the click builds the request and opens the prompt, and
    // the order is sent only when the prompt runs its action. The fields are checked for null
    // before being read; the button is not, because it is merely handed on as a guarded pointer.
    QObject::connect(
        send, &QAbstractButton::clicked, send, [self, host, nameGuard, goldGuard, passGuard, sendGuard] {
            if (!self || !nameGuard || !goldGuard || !passGuard)
                return;
            // What the prompt shows is what is sent, even when a reload redraws the form meanwhile.
            GoldTransferRequest request;
            request.Name = nameGuard->Value();
            request.Gold = UiKit::Number(goldGuard->Value()).value_or(0);
            request.Password = passGuard->Value();
            // The name can be dereferenced because it was set just above. Trimming is for the
            // prompt alone: the request keeps the name as typed.
            self->Ask(QStringLiteral("تحويل الذهب"),
                UiKit::N(request.Gold) + QStringLiteral(" ذهب إلى ")
                    + Label::Isolate(request.Name->trimmed()),
                QStringLiteral("تحويل"), [self, host, sendGuard, request]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->StoreFormAsync(sendGuard,
                            [host, request] { return host->Api()->TransferGoldAsync(request, host->Ct()); });
                });
        });

    // An administrator's log covers the whole server, so the heading says so; the rows are built
    // the same way for both.
    Element::Add(list,
        UiKit::Heading(
            p.Admin ? QStringLiteral("سجلّ تحويل الذهب في الخادم") : QStringLiteral("سجلّ تحويل الذهب")));
    QWidget *log = Panel(QStringLiteral("transfer-log"));
    if (p.Transfers.isEmpty())
        Element::Add(log, UiKit::Dim(QStringLiteral("لا يوجد أيّ عمليّة تحويل.")));
    for (const PlusTransferState &t : p.Transfers) {
        Box *row = ListRow(QStringLiteral("transfer-row"));
        auto *who = new Label(
            (t.Incoming ? QStringLiteral("من ") : QStringLiteral("إلى ")) + Label::Isolate(t.Name));
        who->setObjectName(QStringLiteral("transfer-name-label"));
        Style::Of(who).FontSize(21).Colour(UiKit::StoreInk);
        Grow::Set(who, 1);
        // The id is copied out because the tap handler outlives the loop's reference into the
        // reply.
        const qint64 player = t.PlayerId;
        Tap::On(who, [self, player] {
            if (self)
                self->OpenProfileFromStore(player);
        });
        Element::Add(row, who);
        auto *date = new Label(t.Date);
        date->SetIsolated();
        Style::Of(date).FontSize(19).Colour(UiKit::StoreDim);
        Element::Add(row, date);
        // The sign comes from the direction, not from the number: 25 gold reads +25 when incoming
        // and −25 when outgoing. The same flag picks the colour here and the preposition before
        // the name.
        auto *amount = new Label(UiKit::Signed(UiKit::N(t.Gold), t.Incoming ? UiKit::Plus : UiKit::Minus));
        amount->setObjectName(QStringLiteral("transfer-amount"));
        amount->SetIsolated(); // the sign stays in front of the digits
        Style::Of(amount).FontSize(22).Bold().Colour(
            t.Incoming ? UiKit::StoreGreen : UiKit::Rgba(1, 0.55, 0.5, 1));
        Element::Add(row, amount);
        Element::Add(log, row);
    }
    Element::Add(list, log);
}

// Takes no store reply because nothing in the form depends on one. Redeeming costs no gold, so the
// click sends the code without a prompt, and StoreFormAsync handles an answer that carries a
// message and a done flag.
void StoreScreen::DrawStoreCoupon(QWidget *list)
{
    QWidget *form = Panel(QStringLiteral("coupon-form"));
    AddCentred(form, UiKit::Icon(QStringLiteral("icon-gold"), 110, UiKit::StoreGold));
    Element::Add(form, CentredText(Bold(QStringLiteral("شحن كوبون"), 28, UiKit::StoreGold)));
    Label *note = UiKit::Dim(QStringLiteral("أدخل رقم الكوبون ليُضاف ذهبه إلى حسابك."));
    note->setAlignment(Qt::AlignCenter);
    Element::Add(form, note);
    TextField *code = UiKit::Input(QStringLiteral("coupon-code"), QStringLiteral("رقم الكوبون"), QString());
    code->SetMaxLength(40);
    Style::Of(code).MinSize(520, -1);
    AddCentred(form, code);
    auto *send = new Button(QStringLiteral("شحن"));
    send->setObjectName(QStringLiteral("coupon-send"));
    UiKit::GoldButton(send);
    AddCentred(form, send);
    Element::Add(list, form);

    QPointer<StoreScreen> self(this);
    QPointer<TextField> codeGuard(code);
    QPointer<QAbstractButton> sendGuard(send);
    IHostServices *host = _host;
    QObject::connect(send, &QAbstractButton::clicked, send, [self, host, codeGuard, sendGuard] {
        if (!self || !codeGuard)
            return;
        // The code is copied at the click, so the order does not depend on the field, which may be
        // edited or destroyed while the request is on its way.
        const QString typed = codeGuard->Value();
        host->Run([self, host, sendGuard, typed]() -> QCoro::Task<void> {
            if (self)
                co_await self->StoreFormAsync(
                    sendGuard, [host, typed] { return host->Api()->RedeemCouponAsync(typed, host->Ct()); });
        });
    });
}

// Lists the invited players in the order of the reply, or a single line of text when there are
// none. The tab sends no orders; its one action is opening a player's card.
void StoreScreen::DrawStoreInvited(QWidget *list, const PlusResponse &p)
{
    Element::Add(list, UiKit::Heading(QStringLiteral("اللاعبون الذين دعوتهم")));
    QWidget *panel = Panel(QStringLiteral("invite-list"));
    Element::Add(panel,
        UiKit::Dim(
            QStringLiteral("ينالك الذهب حين يكبر من دعوته. ربط الدعوة بالتسجيل من التطبيق لم يُفتح بعد.")));
    if (p.Invited.isEmpty())
        Element::Add(panel, UiKit::Dim(QStringLiteral("لم تدعُ أيّ لاعب جديد.")));
    QPointer<StoreScreen> self(this);
    for (const PlusInviteeState &invitee : p.Invited) {
        Box *row = ListRow(QStringLiteral("invite-row"));
        auto *who = new Label(
            Label::Isolate(invitee.Name) + QStringLiteral(" — ") + Label::Isolate(invitee.Registered));
        who->setObjectName(QStringLiteral("invite-name"));
        // Both labels let the pointer through so that a tap anywhere on the row reaches the row's
        // handler. In the transfer log the handler sits on the name label instead, so there the
        // name must keep receiving the pointer.
        Element::IgnorePointer(who);
        Style::Of(who).FontSize(21).Colour(UiKit::StoreInk);
        Grow::Set(who, 1);
        Element::Add(row, who);
        auto *size = new Label(UiKit::N(invitee.Population) + QStringLiteral(" سكّان، ")
            + UiKit::N(invitee.Villages) + QStringLiteral(" قرى"));
        Element::IgnorePointer(size);
        Style::Of(size).FontSize(19).Colour(UiKit::StoreDim);
        Element::Add(row, size);
        // Copied for the tap handler, which runs after the loop's reference has gone.
        const qint64 player = invitee.Id;
        Tap::On(row, [self, player] {
            if (self)
                self->OpenProfileFromStore(player);
        });
        Element::Add(panel, row);
    }
    Element::Add(list, panel);
}
