// The hero sheet's frame: opening and loading, the layout, the hero card, the tab
// ribbon, the order routine and the modal window.
#include "HeroScreen.h"

#include "ApiClient.h"
#include "HeroLayout.h"
#include "HeroPaint.h"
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
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>

#include <cmath>
#include <limits>
#include <numeric>

using namespace hero;

const QString HeroScreen::Name = QStringLiteral("hero");
// Portrait records this look on the widget when IsLook rejects the code it was given.
const QString HeroScreen::DefaultLook = QStringLiteral("m21");

const QColor HeroScreen::PanelBack = Rgba(0.17, 0.12, 0.075, 1);
const QColor HeroScreen::PanelDeep = Rgba(0.11, 0.08, 0.05, 1);
const QColor HeroScreen::Bronze = Rgba(0.72, 0.52, 0.28, 1);
const QColor HeroScreen::HealthGreen = Rgba(0.36, 0.78, 0.36, 1);
const QColor HeroScreen::HealthRed = Rgba(0.86, 0.30, 0.26, 1);
const QColor HeroScreen::ExperienceBlue = Rgba(0.45, 0.65, 1, 1);

// The key selects the branch in LoadAsync, where a key without a branch of its own falls to the
// attributes. The last value is the item id of the tab's icon; zero or less draws a silver coin
// instead.
const QList<HeroScreen::TabRow> HeroScreen::Tabs = {
    { QStringLiteral("attributes"), QStringLiteral("الصفات"), 16 },
    { QStringLiteral("inventory"), QStringLiteral("الحقيبة"), 106 },
    { QStringLiteral("appearance"), QStringLiteral("المظهر"), 1 },
    { QStringLiteral("adventures"), QStringLiteral("المغامرات"), 61 },
    { QStringLiteral("auction"), QStringLiteral("المزاد"), 0 },
};

namespace {
// Stacked, the card takes at most 42 % of the layout's height, and no more than its content needs.
int StackedCardHeight(QWidget *card, QWidget *layout)
{
    // A layout 1000 pixels high gives a cap of 420. The cap alone is the answer until the card's
    // column has a width, because wrapped content has no meaningful height before that.
    const int cap = int(std::floor(layout->height() * 0.42));
    auto *scroll = card->findChild<QAbstractScrollArea *>();
    auto *column = card->findChild<QWidget *>(QStringLiteral("hero-card-column"));
    if (!scroll || !column || column->width() <= 0)
        return cap;
    const int content
        = column->hasHeightForWidth() ? column->heightForWidth(column->width()) : column->sizeHint().height();
    // The card's border lies around its scroll view.
    return std::min(cap, content + card->height() - scroll->viewport()->height());
}

// Closes a modal window on a click that starts and ends on the veil itself.
class VeilClick final : public QObject {
public:
    // The filter is a child of the veil it watches, so it is deleted with it and the raw pointer
    // stays valid.
    VeilClick(QWidget *veil, std::function<void()> close)
        : QObject(veil)
        , _veil(veil)
        , _close(std::move(close))
    {
        veil->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _veil)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *me = static_cast<QMouseEvent *>(event);
            // A press on the window's box or on anything in it finds a child here, so it does not
            // arm the close.
            _pressed = me->button() == Qt::LeftButton && !_veil->childAt(me->position().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(event);
            const bool hit = _pressed && _veil->rect().contains(me->position().toPoint())
                && !_veil->childAt(me->position().toPoint());
            // Cleared on every release, so a press counts for one release at most. A drag from the
            // box out to the veil, or the other way, leaves the window open.
            _pressed = false;
            if (hit) {
                // Called through a copy because closing removes the veil, which owns this filter
                // and the stored function.
                auto close = _close;
                close();
            }
            return true;
        }
        return false;
    }

private:
    QWidget *_veil;
    std::function<void()> _close;
    bool _pressed = false;
};
} // namespace

HeroScreen::HeroScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _sheets(host)
    , _village(host)
    , _nav(host)
    , _random(QRandomGenerator::global())
{
}

HeroScreen::~HeroScreen() = default;

// Asked again after waiting for a reply: the player may have closed the sheet or opened another
// one in the meantime.
bool HeroScreen::SheetShows() const
{
    return _sheets->SheetScreenName() == Name;
}

// Falls back to tribe 1 while no village is loaded, so portraits can be drawn at any time.
qint32 HeroScreen::Tribe() const
{
    const auto *village = _village->Village();
    return village ? village->TribeId : 1;
}

// Wraps an action so that it does nothing once this screen is destroyed: the pointer to _life
// becomes null with it. Use it for callbacks kept by widgets, which may outlive the screen. An
// empty action is accepted too.
std::function<void()> HeroScreen::Guarded(std::function<void()> act) const
{
    return [life = QPointer<const QObject>(&_life), act = std::move(act)] {
        if (life && act)
            act();
    };
}

void HeroScreen::StartOrder(QAbstractButton *button, Send send, QString done)
{
    // The task keeps a weak pointer, since the button can be deleted while the order is under way.
    QPointer<QAbstractButton> pressed = button;
    _host->Run([this, pressed, send = std::move(send), done = std::move(done)]() {
        return OrderAsync(pressed, send, done);
    });
}

// ---- opening and loading ----

void HeroScreen::Open(const QString &tab)
{
    _tab = tab;
    // Only opening drops the draft here. A click on the ribbon goes straight to Reload and does
    // not pass this line.
    _draft.clear();
    // A hero sheet already on show is kept and just filled anew; otherwise the frame must be
    // opened first, because LoadAsync gives up when it finds no hero-body.
    if (!(SheetShows() && Element::Q(_host->Root(), QStringLiteral("hero-body"))))
        _sheets->OpenSheetScreen(
            Name, QStringLiteral("البطل"), QStringLiteral("قائدك في المعارك والمغامرات"));
    Reload();
}

void HeroScreen::Reload()
{
    _host->Run([this]() { return LoadAsync(); });
}

QCoro::Task<void> HeroScreen::LoadAsync()
{
    // Made before the request and tested after it: once the screen is gone, none of its members
    // may be touched.
    const Guard alive { &_life, _host->Api() };
    auto result = co_await _host->Api()->HeroScreenAsync(_village->VillageId(), _host->Ct());
    if (!alive)
        co_return;
    // Looked up after the wait and not before, since the sheet may have been closed or built again
    // while the request ran.
    QPointer<QWidget> body = Element::Q(_host->Root(), QStringLiteral("hero-body"));
    if (!body || !SheetShows())
        co_return;
    // Without data there is nothing to draw, so the sheet closes after the reason is shown. The
    // last good reply stays in _screen.
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        _sheets->CloseSheetScreen();
        co_return;
    }
    _screen = result.Value().value_or(HeroScreenResponse {});
    // Must be set before HeroCard runs, because Portrait falls back to _look when it is given no
    // look.
    _look = _screen->Look;
    // The old content goes only once the new reply is there, so the sheet does not stand empty
    // while loading.
    Element::Clear(body);

    auto *layout = Box::Row();
    layout->setObjectName(QStringLiteral("hero-layout"));
    layout->SetCrossAlignment(Qt::Alignment());
    Grow::Set(layout, 1);
    UiKit::Pad(Style::Of(layout), 14, 16);
    auto *card = HeroCard(*_screen);
    Element::Add(layout, card);

    auto *main = Box::Column();
    main->setObjectName(QStringLiteral("hero-main"));
    Grow::Set(main, 1);
    Style::Of(main).Set(QStringLiteral("margin-right"), Style::Px(16));
    Element::Add(main, TabRibbon());
    auto *scroll = new ScrollView;
    scroll->setObjectName(QStringLiteral("hero-scroll"));
    Grow::Set(scroll, 1);
    auto *list = Box::Column();
    list->setObjectName(QStringLiteral("hero-list"));
    Style::Of(list)
        .Set(QStringLiteral("padding-top"), Style::Px(12))
        .Set(QStringLiteral("padding-bottom"), Style::Px(24));
    Element::Add(scroll, list);
    Element::Add(main, scroll);
    Element::Add(layout, main);
    // The layout fills the body both ways, whatever the body aligns its children to.
    Put(body, layout, Qt::Alignment());

    // Resize events can arrive while the tree is being taken down, so the watchers below hold weak
    // pointers and check each one they use.
    QPointer<QWidget> cardRef = card, mainRef = main, layoutRef = layout;
    const auto arrange = Guarded([this, body, layoutRef, cardRef, mainRef] {
        if (body && layoutRef && cardRef && mainRef)
            Arrange(body, layoutRef, cardRef, mainRef);
    });
    new EventWatch(layout, QEvent::Resize, arrange);
    // The card's content is laid out at the card's width: its height follows the card's too.
    new EventWatch(card, QEvent::Resize, Guarded([layoutRef, cardRef] {
        auto *box = qobject_cast<Box *>(layoutRef.data());
        if (box && cardRef && box->LayoutKind() == Box::Kind::Column)
            cardRef->setMaximumHeight(StackedCardHeight(cardRef, box));
    }));
    // The first arrangement is made by hand. The widgets are built in their wide form, so for a
    // wide body this changes nothing, while a narrow one is stacked before the tab's content is
    // drawn.
    Arrange(body, layout, card, main);

    // A copy, because some of the tab drawers wait for further replies and another load may
    // replace _screen meanwhile.
    const HeroScreenResponse s = *_screen;
    if (_tab == QLatin1String("inventory"))
        co_await DrawInventoryAsync(list, s);
    else if (_tab == QLatin1String("appearance"))
        DrawAppearance(list, s);
    else if (_tab == QLatin1String("adventures"))
        co_await DrawAdventuresAsync(list, s);
    else if (_tab == QLatin1String("auction"))
        co_await DrawAuctionAsync(list);
    else
        DrawAttributes(list, s);
}

// ---- layout ----

void HeroScreen::Arrange(QWidget *body, QWidget *layout, QWidget *card, QWidget *main)
{
    auto *box = qobject_cast<Box *>(layout);
    if (!body || !box || !card || !main)
        return;
    const double width = Scale::ReferenceSize(body).width();
    // Before the body is laid out it has no width to judge by. Written this way, the test also
    // turns away a NaN.
    if (!(width > 0))
        return;
    const bool narrow = width < NarrowWidth;
    // The card's share of the height follows every resize of the stacked layout.
    if (narrow)
        card->setMaximumHeight(StackedCardHeight(card, layout));
    const Box::Kind wanted = narrow ? Box::Kind::Column : Box::Kind::Row;
    // The rest is needed only when the form changes. This runs on every resize of the layout, so
    // stopping here avoids setting the same sizes and margins again.
    if (box->LayoutKind() == wanted)
        return;
    box->SetKind(wanted);
    if (narrow) {
        // Lifts the fixed width of 380 from the row form, so the stacked card can take the full
        // width.
        Scale::MinimumSize(card, 0, -1);
        Scale::MaximumSize(card, QWIDGETSIZE_MAX, -1);
        // Computed again after the switch, since the value from above was measured while the card
        // still stood in the row.
        card->setMaximumHeight(StackedCardHeight(card, layout));
    } else {
        Scale::FixedSize(card, 380, -1);
        // Without this the limit from the stacked form would stay on and cut the card short in the
        // row.
        card->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // The gap lies towards the card: at the right in the row, which runs from right to left, and
    // above once the card is stacked on top.
    Style::Of(main).Set(QStringLiteral("margin-right"), Style::Px(narrow ? 0 : 16));
    Style::Of(main).Set(QStringLiteral("margin-top"), Style::Px(narrow ? 12 : 0));
    // Stacked, the card is wide and short: the portrait stands beside the name, state and bars,
    // so that every figure tile shows whole within the card's share of the height.
    if (auto *head = card->findChild<Box *>(QStringLiteral("hero-card-head"))) {
        // The head, portrait and identity are found by object name, so these names must match the
        // ones given in HeroCard and Portrait. The portrait must also stay a direct child of the
        // head.
        head->SetKind(narrow ? Box::Kind::Row : Box::Kind::Column);
        auto *portrait = head->findChild<QWidget *>(QStringLiteral("hero-art"), Qt::FindDirectChildrenOnly);
        auto *identity = head->findChild<QWidget *>(QStringLiteral("hero-card-identity"));
        if (portrait && identity && head->layout()) {
            head->layout()->setAlignment(portrait, narrow ? Qt::AlignVCenter : Qt::AlignHCenter);
            head->layout()->setAlignment(identity, narrow ? Qt::AlignVCenter : Qt::Alignment());
            Style::Of(identity).Set(QStringLiteral("margin-right"), Style::Px(narrow ? 24 : 0));
        }
    }
}

// ---- the hero card ----

QWidget *HeroScreen::Portrait(int size, bool dead, const std::optional<QString> &look)
{
    // The corner radius follows the size: 240 gives about 26.7.
    auto *art = new HeroArt(size, size / 9.0, 4, UiKit::StoreGold, PanelDeep);
    art->setObjectName(QStringLiteral("hero-art"));
    Element::IgnorePointer(art);
    Grow::NoShrink(art);
    // No look given means the hero's current one from the last reply. A look passed in is shown
    // without changing _look.
    const QString code = look.value_or(_look);
    art->setProperty("look", IsLook(code) ? code : DefaultLook);
    art->SetPicture(LookArt(code, Tribe()));
    // Multiplying by 0.35 dims each channel to about a third, so 200 becomes about 70. White
    // leaves the picture as it is.
    art->SetTint(dead ? Rgba(0.35, 0.35, 0.35, 1) : QColor(Qt::white));
    return art;
}

// Builds the card in its wide form, 380 across with the portrait on top; Arrange turns it into the
// stacked form later. A reply without a hero still gives a card, with a dimmed portrait, a general
// title and no bars or figures.
QWidget *HeroScreen::HeroCard(const HeroScreenResponse &reply)
{
    // The frame carries the look; the scroll inside it keeps to the rounded box.
    auto *card = Box::Column();
    card->setObjectName(QStringLiteral("hero-card"));
    Scale::FixedSize(card, 380, -1);
    Grow::NoShrink(card);
    Style style = Style::Of(card);
    style.Background(PanelBack);
    UiKit::Rounded(style, 22);
    UiKit::Border(style, 2, WithAlpha(Bronze, 0.5));
    auto *scroll = new ScrollView;
    scroll->setObjectName(QStringLiteral("hero-card-scroll"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grow::Set(scroll, 1);
    Element::Add(card, scroll);

    auto *column = Box::Column();
    // StackedCardHeight measures the column by this name; under another name the stacked card
    // would take the full cap even with little content.
    column->setObjectName(QStringLiteral("hero-card-column"));
    UiKit::Pad(Style::Of(column), 18, 18);
    Element::Add(scroll, column);

    const bool dead = !reply.Hero.has_value();
    // The cast holds because Portrait creates a HeroArt in every case.
    auto *portrait = static_cast<HeroArt *>(Portrait(240, dead, std::nullopt));
    Style::Of(portrait).Set(QStringLiteral("margin-bottom"), Style::Px(10));
    if (reply.Hero) {
        // The badge hangs 26 below the frame: the portrait reaches that far.
        portrait->SetOverhang(26);
        auto *level = new Label(QString::number(reply.Hero->Level));
        level->setObjectName(QStringLiteral("hero-level"));
        Element::IgnorePointer(level);
        level->setAlignment(Qt::AlignCenter);
        Style badge = Style::Of(level);
        badge.FontSize(28).Bold().Colour(UiKit::StoreDark).Background(UiKit::StoreGold);
        UiKit::Rounded(badge, 30);
        UiKit::Border(badge, 3, PanelDeep);
        Edges edges;
        // Centred by hand: 90 + 60 + 90 = 240, the portrait's width. With the overhang the widget
        // is 266 high, so the badge spans 206 to 266, with 34 over the frame and 26 below it.
        // Changing the portrait's size means changing these numbers too.
        edges.left = Length::Px(90);
        edges.bottom = Length::Px(0);
        edges.width = edges.height = Length::Px(60);
        Placement::Set(level, edges);
        Element::Add(portrait, level);
    }
    // The portrait over the name, state and bars; beside them in the stacked sheet (Arrange).
    auto *head = Box::Column();
    head->setObjectName(QStringLiteral("hero-card-head"));
    Put(head, portrait, Qt::AlignHCenter);
    auto *identity = Box::Column();
    identity->setObjectName(QStringLiteral("hero-card-identity"));
    // The column's own preferred width is ignored, so a long name cannot push the head wider than
    // the card.
    identity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Grow::Set(identity, 1);
    Element::Add(head, identity);
    Element::Add(column, head);

    auto *name = Title(reply.Hero ? reply.Hero->Name : QStringLiteral("البطل"), 28);
    name->setObjectName(QStringLiteral("hero-card-name"));
    name->setAlignment(Qt::AlignCenter);
    Style::Of(name).Set(QStringLiteral("margin-top"), Style::Px(28));
    Element::Add(identity, name);

    QString state;
    QColor back;
    // Three cases: a hero is either travelling or at home; without one, a positive RevivingSeconds
    // means he is coming back, and zero or less means he is dead.
    if (reply.Hero) {
        state = reply.Away ? QStringLiteral("في الطريق") : QStringLiteral("في قريته");
        back = reply.Away ? Rgba(0.55, 0.42, 0.18, 1) : Rgba(0.25, 0.5, 0.25, 1);
    } else if (reply.RevivingSeconds <= 0) {
        state = QStringLiteral("ميّت");
        back = HealthRed;
    } else {
        state = QStringLiteral("يعود إلى الحياة");
        back = Rgba(0.3, 0.45, 0.7, 1);
    }
    auto *pill = Pill(state, back);
    pill->setObjectName(QStringLiteral("hero-state"));
    Style::Of(pill).Set(QStringLiteral("margin-top"), Style::Px(6));
    Put(identity, pill, Qt::AlignHCenter);

    if (const auto &hero = reply.Hero) {
        // Health is a percentage, and the bar wants a share: 34 fills 0.34 and is still green, 33
        // is red.
        Element::Add(identity,
            Bar(QStringLiteral("hero-health"),
                QStringLiteral("الصحّة ") + UiKit::Percent(QString::number(hero->Health)),
                hero->Health / 100.0, hero->Health >= 34 ? HealthGreen : HealthRed, 26));
        // Under one second there is no wait worth showing, so the line is left out.
        if (hero->HealSeconds >= 1) {
            auto *heal = Text(
                QStringLiteral("تكتمل بعد ") + UiKit::Duration(hero->HealSeconds), 16, UiKit::StoreDim);
            heal->setObjectName(QStringLiteral("hero-heal"));
            heal->setAlignment(Qt::AlignCenter);
            Element::Add(identity, heal);
        }
        // With no next threshold only the total is shown. The bar's fill comes from Experience, a
        // percentage of its own, and not from dividing the two numbers in the text.
        const QString experience = hero->ExperienceNext > 0
            ? UiKit::N(hero->ExperienceTotal) + QStringLiteral(" / ") + UiKit::N(hero->ExperienceNext)
                + QStringLiteral(" خبرة")
            : UiKit::N(hero->ExperienceTotal) + QStringLiteral(" خبرة");
        Element::Add(identity,
            Bar(QStringLiteral("hero-experience"), experience, hero->Experience / 100.0, ExperienceBlue, 26));

        auto *tiles = Box::Flow();
        tiles->setObjectName(QStringLiteral("hero-stats"));
        if (auto *flow = qobject_cast<FlowLayout *>(tiles->layout()))
            flow->SetSpaceBetween(true);
        Style::Of(tiles).Set(QStringLiteral("margin-top"), Style::Px(16));
        // One figure for all entries together. The saturating sum stops at the limit of the type,
        // where a plain one could overflow.
        qint64 production = 0;
        for (qint64 amount : hero->Production)
            production = Saturating::Add(production, amount);
        Element::Add(tiles, StatTile(16, QStringLiteral("القوّة القتاليّة"), UiKit::N(hero->FightingStrength)));
        Element::Add(tiles,
            StatTile(67, QStringLiteral("مكافأة الهجوم"),
                UiKit::Percent(UiKit::OneDecimal(hero->AttackBonusPercent))));
        Element::Add(tiles,
            StatTile(76, QStringLiteral("مكافأة الدفاع"),
                UiKit::Percent(UiKit::OneDecimal(hero->DefenceBonusPercent))));
        Element::Add(tiles, StatTile(-1, QStringLiteral("الإنتاج/ساعة"), UiKit::N(production)));
        Element::Add(column, tiles);
    }

    // Outside the hero's block, so a dead hero's home is named too; an empty name leaves the line
    // out.
    if (!reply.HomeVillageName.isEmpty()) {
        auto *home = Text(QStringLiteral("داره: ") + reply.HomeVillageName, 17, UiKit::StoreDim);
        home->setObjectName(QStringLiteral("hero-home"));
        home->setAlignment(Qt::AlignCenter);
        Style::Of(home).Set(QStringLiteral("margin-top"), Style::Px(10));
        Element::Add(column, home);
    }
    return card;
}

// ---- the tab ribbon ----

QWidget *HeroScreen::TabRibbon()
{
    auto *ribbon = Box::Flow();
    ribbon->setObjectName(QStringLiteral("hero-tabs"));
    Style style = Style::Of(ribbon);
    style.Background(PanelDeep);
    UiKit::Rounded(style, 18);
    UiKit::Pad(style, 6, 6);
    for (const auto &tab : Tabs) {
        const bool selected = tab.Key == _tab;
        auto *button = new Button;
        button->setObjectName(QStringLiteral("hero-tab-") + tab.Key);
        // The buttons share a line's width but keep at least 170 each, so on a narrow sheet the
        // flow wraps them to further lines.
        Grow::Set(button, 1);
        Style b = Style::Of(button);
        b.Margin(3, 3, 3, 3)
            .BorderWidth(0)
            .Background(selected ? UiKit::StoreGold : WithAlpha(Qt::white, 0.04));
        UiKit::Rounded(b, 14);
        b.Set(QStringLiteral("padding-left"), Style::Px(0))
            .Set(QStringLiteral("padding-right"), Style::Px(0));
        Scale::FixedSize(button, -1, 64);
        Scale::MinimumSize(button, 170, -1);
        auto *content = Box::Row();
        // The row covers the whole button. If it took the pointer, clicks would not reach the
        // button below it.
        Element::IgnorePointer(content);
        content->layout()->setAlignment(Qt::AlignCenter);
        Element::Add(content, tab.Icon <= 0 ? SilverCoin(40) : ItemIcon(tab.Icon, 0, 40, tab.Label));
        auto *label = new Label(tab.Label);
        Element::IgnorePointer(label);
        Style::Of(label)
            .FontSize(21)
            .Set(QStringLiteral("margin-right"), Style::Px(8))
            .Bold(selected)
            .Colour(selected ? UiKit::StoreDark : UiKit::StoreInk);
        Element::Add(content, label);
        Placement::Fill(content);
        Element::Add(button, content);
        const QString key = tab.Key;
        // Only the key changes here. The ribbon and its highlight are built again by LoadAsync
        // once the reply is there, so the old tab stays lit until then. With the button as
        // context, the connection ends with it.
        QObject::connect(button, &QPushButton::clicked, button, [this, key] {
            _tab = key;
            Reload();
        });
        Element::Add(ribbon, button);
    }
    return ribbon;
}

// ---- the order routine ----

QCoro::Task<void> HeroScreen::OrderAsync(QAbstractButton *button, Send send, QString done)
{
    // The raw pointer may dangle after the first wait, so only this weak one is used from here on.
    QPointer<QAbstractButton> pressed = button;
    const Guard alive { &_life };
    // Disabled before sending, so a second click cannot send the same order twice.
    if (pressed)
        pressed->setEnabled(false);
    const ApiOutcome result = co_await send();
    // With the sheet closed there is nothing to update, and neither success nor failure is
    // announced.
    if (!alive || !SheetShows())
        co_return;
    if (result.Ok()) {
        _host->Toast(done);
        // The sheet is read again first, then the village. LoadAsync waits for replies itself, so
        // the screen's life has to be checked once more in between.
        co_await LoadAsync();
        if (!alive)
            co_return;
        co_await _village->ReadVillageAsync();
    } else {
        _host->Toast(FailureText::WarReason(result));
        // The order failed and may be tried again, but only if the button is still on show; a
        // reload in the meantime can have removed it.
        if (!Gone(pressed))
            pressed->setEnabled(true);
    }
}

// ---- the modal window ----

HeroScreen::Modal HeroScreen::Window(const QString &name)
{
    // The window hangs in hero-panel, or in hero-body when there is no such panel. With neither,
    // an empty Modal comes back, so callers must check for a box before they fill it.
    QWidget *root = _host->Root();
    QWidget *container = Element::Q(root, QStringLiteral("hero-panel"));
    if (!container)
        container = Element::Q(root, QStringLiteral("hero-body"));
    if (!container)
        return {};
    // One window of a name at a time.
    for (auto *child : container->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly))
        Element::Remove(child);

    auto *veil = Box::Column();
    veil->setObjectName(name);
    Style::Of(veil).Background(Rgba(0, 0, 0, 0.6));
    Placement::Fill(veil);

    auto *box = Box::Column();
    box->setObjectName(name + QStringLiteral("-box"));
    // Mouse events that nothing in the box handles stop here instead of passing up to the veil
    // behind it.
    box->setAttribute(Qt::WA_NoMousePropagation);
    Style style = Style::Of(box);
    style.Background(PanelBack);
    UiKit::Rounded(style, 24);
    UiKit::Border(style, 3, UiKit::StoreGold);
    UiKit::Pad(style, 24, 26);
    // Nine tenths of the veil's width, at most 760: a veil of 800 gives 720, one of 1000 gives
    // 760. The watch belongs to the veil and ends with it.
    new EventWatch(veil, QEvent::Resize, [veil = QPointer<QWidget>(veil), box = QPointer<QWidget>(box)] {
        if (veil && box)
            Scale::FixedSize(box, std::min(760.0, Scale::ToReference(veil->width()) * 0.9), -1);
    });
    // The width until the veil gets its first resize.
    Scale::FixedSize(box, 760, -1);

    QPointer<QWidget> veilRef = veil;
    // Shared by the close button, the click on the veil and the caller. The weak pointer makes a
    // call harmless after the veil has been deleted.
    const auto close = [veilRef] {
        if (veilRef)
            Element::Remove(veilRef);
    };
    auto *closeButton = UiKit::RoundButton(name + QStringLiteral("-close"), QStringLiteral("×"),
        WithAlpha(Qt::white, 0.08), UiKit::StoreInk, close);
    Edges edges;
    edges.left = edges.top = Length::Px(10);
    Placement::Set(closeButton, edges);
    Element::Add(box, closeButton);
    // The close button stays above whatever the caller puts into the box.
    new EventWatch(box, QEvent::ChildAdded, [closeButton = QPointer<QWidget>(closeButton)] {
        if (closeButton)
            closeButton->raise();
    });
    // Centred as an item, so the box is as tall as its wrapped texts need at its width (a
    // layout's own alignment keeps a box to its preferred height).
    Put(veil, box, Qt::AlignCenter);
    new VeilClick(veil, close);
    Element::Add(container, veil);
    if (auto *p = Placement::Of(veil))
        p->Apply();
    // Puts the window above everything already in the container, so the veil covers it and takes
    // its clicks.
    veil->raise();
    // The caller puts its content into the box and can end the window through close.
    return { box, close };
}
