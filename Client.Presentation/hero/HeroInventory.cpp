// The inventory tab: the equipment doll, the stash, the bag and the item window.
#include "ApiClient.h"
#include "HeroLayout.h"
#include "HeroPaint.h"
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
#include "ui/Placement.h"
#include "ui/Scale.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <limits>

using namespace hero;

// Draws one fetched bag as widgets and turns presses on them into server orders.
// DrawInventoryAsync splits the items into worn and loose: SlotColumn lays out the worn ones, and
// a flow grid holds the rest. Both build their tiles through ItemSquare, and a press on a tile
// opens ShowItem, whose buttons send orders through StartOrder or switch to the auction tab. The
// slot tables drive both the layout and the test for what can be worn, so a new slot key must be
// added here to be recognised.
const QList<HeroScreen::WearSlot> HeroScreen::Armour = {
    { QStringLiteral("helmet"), QStringLiteral("الخوذة"), 1 },
    { QStringLiteral("body"), QStringLiteral("الدرع"), 88 },
    { QStringLiteral("shoes"), QStringLiteral("الحذاء"), 97 },
};
// Key must match the server's slot text exactly, including case. The number is passed to ItemIcon
// as an item id, to draw the placeholder of an empty slot. Table order is the order down the
// column.
const QList<HeroScreen::WearSlot> HeroScreen::Hands = {
    { QStringLiteral("rightHand"), QStringLiteral("اليد اليمنى"), 16 },
    { QStringLiteral("leftHand"), QStringLiteral("اليد اليسرى"), 76 },
    { QStringLiteral("horse"), QStringLiteral("المطيّة"), 103 },
};
// Runs parallel to RarityTints. Both need four entries, because RarityIndex yields 0 to 3 and
// indexes either list without a further check.
const QStringList HeroScreen::Rarities
    = { QStringLiteral("عاديّ"), QStringLiteral("غير شائع"), QStringLiteral("نادر"), QStringLiteral("ملحميّ") };
const QList<QColor> HeroScreen::RarityTints = {
    Rgba(0.62, 0.5, 0.32, 1),
    Rgba(0.45, 0.8, 0.45, 1),
    Rgba(0.4, 0.65, 1, 1),
    Rgba(0.78, 0.5, 0.95, 1),
};

namespace {
const QColor Faint = Rgba(1, 1, 1, 0.1);

// Pulls out-of-range server values to the nearest end, so -1 gives 0 and 7 gives 3. Index the
// rarity lists through this.
int RarityIndex(qint32 rarity)
{
    return std::clamp(rarity, 0, 3);
}
} // namespace

// An item is wearable when its slot key appears in either table; anything else is treated as a
// consumable. The answer decides bag order, tile tint, and whether the window offers wearing or
// using.
bool HeroScreen::Wearable(const QString &slot)
{
    for (const auto *table : { &Armour, &Hands })
        for (const auto &wear : *table)
            if (wear.Key == slot)
                return true;
    return false;
}

// Builds one item tile, used by the bag, the doll and the item window. The caller may pass an
// empty click for a tile that does nothing. A count below 2 draws no number.
Button *HeroScreen::ItemSquare(const QString &name, qint32 itemId, qint32 tier, qint32 rarity, qint64 count,
    const QString &title, double size, std::function<void()> click)
{
    auto *square = ContentButton(name);
    // Qt tooltips detect rich text by themselves, so the name is escaped to show any angle
    // brackets literally.
    square->setToolTip(title.toHtmlEscaped());
    square->setProperty("rarity", RarityIndex(rarity));
    Style style = Style::Of(square);
    style.Set(QStringLiteral("margin-left"), Style::Px(10))
        .Set(QStringLiteral("margin-bottom"), Style::Px(10));
    style.Set(QStringLiteral("padding-left"), Style::Px(0))
        .Set(QStringLiteral("padding-right"), Style::Px(0));
    style.Background(PanelDeep);
    UiKit::Rounded(style, 16);
    UiKit::Border(style, 3, RarityTints[RarityIndex(rarity)]);
    Scale::FixedSize(square, size, size);
    Grow::NoShrink(square);
    // The icon sits centred inside the margins.
    Scale::Margins(square, QMarginsF(10, 0, 0, 10));
    square->layout()->addWidget(ItemIcon(itemId, tier, size * 0.78, title));
    if (count >= 2) {
        auto *number = new OutlineLabel(UiKit::N(count), 0.7, Qt::black);
        number->setObjectName(QStringLiteral("item-count"));
        Element::IgnorePointer(number);
        Style::Of(number).FontSize(18).Bold().Colour(Qt::white);
        Edges edges;
        // The offsets repeat the tile's 10 pixel margin before adding the inner gap, giving 14
        // from the left and 12 from the bottom. If the margins above change, these must follow, or
        // the number drifts off the frame.
        edges.left = Length::Px(10 + 4);
        edges.bottom = Length::Px(10 + 2);
        Placement::Set(number, edges);
        Element::Add(square, number);
    }
    // The tile is also the connection's context, so the handler goes away with it. Calling an
    // empty std::function would throw, hence the test.
    QObject::connect(square, &QPushButton::clicked, square, [click] {
        if (click)
            click();
    });
    return square;
}

// The response is taken by value because a coroutine keeps its own copy of such a parameter across
// the await, whereas a reference could dangle once the caller moves on.
QCoro::Task<void> HeroScreen::DrawInventoryAsync(QWidget *listElement, HeroScreenResponse s)
{
    // Both watchers are set up before the await. The screen or the list can be destroyed while the
    // request runs, and the raw pointer could not reveal that afterwards.
    QPointer<QWidget> list = listElement;
    const Guard alive { &_life, _host->Api(), listElement };
    auto result = co_await _host->Api()->HeroBagAsync(_host->Ct());
    // Drawn into the list it was given; a list that is gone is not drawn at all.
    if (!alive || Gone(list))
        co_return;
    // A failed call and a successful one without a value both end here, with the reason as the
    // only content added.
    if (!result.Ok() || !result.Value()) {
        Element::Add(list, Text(FailureText::WarReason(result), 19));
        co_return;
    }
    // Refers into result, which stays in the coroutine frame until drawing ends. Handlers that
    // outlive this function therefore capture copies of items, not references.
    const HeroBagResponse &bag = *result.Value();
    const bool living = s.Hero.has_value();

    // Items are keyed by the slot they are worn in. If two name the same slot, the first in the
    // response takes it and the later one joins neither collection.
    QHash<QString, HeroBagItemState> worn;
    QList<HeroBagItemState> loose;
    for (const auto &item : bag.Items) {
        if (item.WornIn.isEmpty())
            loose.append(item);
        else if (!worn.contains(item.WornIn))
            worn.insert(item.WornIn, item);
    }
    // Wearables come first, then slot keys in alphabetical order, then ascending ItemId. A body
    // item 90 thus precedes a helmet item 2, and both precede any consumable. Full ties keep the
    // response order, so equal items don't swap places between redraws.
    std::stable_sort(loose.begin(), loose.end(), [](const HeroBagItemState &a, const HeroBagItemState &b) {
        const bool wa = Wearable(a.Slot), wb = Wearable(b.Slot);
        if (wa != wb)
            return wa;
        if (const int c = QString::compare(a.Slot, b.Slot, Qt::CaseSensitive); c != 0)
            return c < 0;
        return a.ItemId < b.ItemId;
    });

    auto *doll = Panel(QStringLiteral("hero-doll"));
    auto *dollRow = Row(0);
    dollRow->layout()->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Element::Add(dollRow, SlotColumn(Armour, worn));
    auto *middle = Box::Column();
    Style::Of(middle).Set(QStringLiteral("margin-left"), Style::Px(26));
    Style::Of(middle).Set(QStringLiteral("margin-right"), Style::Px(26));
    Put(middle, Portrait(280, !living, std::nullopt), Qt::AlignHCenter);
    auto *caption = Text(
        living ? QStringLiteral("اضغط أيّ غرض لتراه") : QStringLiteral("البطل ميّت"), 17, UiKit::StoreDim);
    caption->setObjectName(QStringLiteral("hero-doll-caption"));
    caption->setAlignment(Qt::AlignCenter);
    Style::Of(caption).Set(QStringLiteral("margin-top"), Style::Px(8));
    Element::Add(middle, caption);
    Element::Add(dollRow, middle);
    Element::Add(dollRow, SlotColumn(Hands, worn));
    Element::Add(doll, dollRow);
    Element::Add(list, doll);

    // The total only decides whether the panel appears; the chips show the individual amounts.
    qint64 stash = 0;
    for (qint64 amount : bag.Resources)
        stash = Saturating::Add(stash, amount);
    // The size test protects the loop below, where ids 1 to 4 read indexes 0 to 3. With any other
    // number of amounts, or nothing to take, the panel is left out.
    if (bag.Resources.size() == 4 && stash >= 1) {
        auto *panel = Panel(QStringLiteral("hero-stash"));
        auto *row = Row(0);
        Element::Add(row, Title(QStringLiteral("موارد البطل"), 22));
        Element::Add(row, Spacer());
        for (int id = 1; id <= 4; ++id)
            Element::Add(row, ResourceChip(id, UiKit::N(bag.Resources[id - 1]), 30));
        Element::Add(panel, row);
        auto *take = GoldAction(QStringLiteral("hero-stash-take"), QStringLiteral("إلى هذه القرية"), {});
        QPointer<QAbstractButton> takeRef = take;
        QObject::connect(take, &QPushButton::clicked, take, Guarded([this, takeRef] {
            // Read at the press, not at drawing, so the order goes to the village current at that
            // moment. The copy then fixes that choice for the order.
            const qint64 village = _village->VillageId();
            StartOrder(
                takeRef,
                [this, village]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->TakeHeroResourcesAsync(village, _host->Ct());
                },
                QStringLiteral("نُقلت الموارد إلى القرية."));
        }));
        Style::Of(take).Set(QStringLiteral("margin-top"), Style::Px(10));
        Put(panel, take, Qt::AlignLeading);
        Element::Add(list, panel);
    }

    auto *bagPanel = Panel(QStringLiteral("hero-bag"));
    auto *head = Row(10);
    Element::Add(head, Title(QStringLiteral("الحقيبة"), 24));
    Element::Add(head, Spacer());
    // Counts rows, not units: one stack of five potions adds 1 here, while its tile shows the 5.
    auto *count = Pill(UiKit::N(loose.size()) + QStringLiteral(" غرض"), Faint);
    count->setObjectName(QStringLiteral("hero-bag-count"));
    Element::Add(head, count);
    Element::Add(bagPanel, head);
    if (loose.isEmpty())
        Element::Add(bagPanel,
            Text(QStringLiteral("الحقيبة فارغة. يجد البطل الأغراض في المغامرات، ويشتريها من المزاد."), 18,
                UiKit::StoreDim));
    auto *grid = Box::Flow();
    grid->setObjectName(QStringLiteral("hero-bag-grid"));
    // Each handler holds its own copy of the item, so it stays valid after the local list is gone.
    // Consumables are given rarity 0 whatever the server sent, which gives them the first tint.
    for (const auto &item : loose) {
        Element::Add(grid,
            ItemSquare(QStringLiteral("hero-item-") + QString::number(item.Id), item.ItemId, item.Tier,
                Wearable(item.Slot) ? item.Rarity : 0, item.Count, item.Name, 118,
                Guarded([this, item, living] { ShowItem(item, living); })));
    }
    Element::Add(bagPanel, grid);
    Element::Add(list, bagPanel);
}

// Makes one cell per table entry, filled or not, so the doll keeps its shape when nothing is worn.
// Filled and empty cells share the same object name pattern and the 120 size.
QWidget *HeroScreen::SlotColumn(
    const QList<WearSlot> &wearSlots, const QHash<QString, HeroBagItemState> &worn)
{
    auto *column = Box::Column();
    for (const auto &wear : wearSlots) {
        auto *cell = Box::Column();
        cell->layout()->setAlignment(Qt::AlignHCenter);
        Style::Of(cell).Set(QStringLiteral("margin-bottom"), Style::Px(6));
        const auto it = worn.constFind(wear.Key);
        QWidget *square;
        if (it != worn.cend()) {
            const HeroBagItemState item = *it;
            // Count is fixed at 1, so no number is drawn. Passing true for alive has no effect on
            // worn items: ShowItem reads it only for the wear button, which it builds for loose
            // items alone.
            auto *button = ItemSquare(QStringLiteral("hero-slot-") + wear.Key, item.ItemId, item.Tier,
                item.Rarity, 1, item.Name, 120, Guarded([this, item] { ShowItem(item, true); }));
            // Replaces the bag spacing of 10 left and 10 below with 0 and 4, matching the empty
            // cell. The style and Scale::Margins carry the same values and must be changed
            // together.
            Style::Of(button)
                .Set(QStringLiteral("margin-left"), Style::Px(0))
                .Set(QStringLiteral("margin-bottom"), Style::Px(4));
            Scale::FixedSize(button, 120, 120);
            Scale::Margins(button, QMarginsF(0, 0, 0, 4));
            square = button;
        } else {
            auto *empty = Box::Column();
            empty->setObjectName(QStringLiteral("hero-slot-") + wear.Key);
            Element::IgnorePointer(empty);
            empty->layout()->setAlignment(Qt::AlignCenter);
            Style style = Style::Of(empty);
            style.Set(QStringLiteral("margin-bottom"), Style::Px(4)).Background(PanelDeep);
            UiKit::Rounded(style, 16);
            UiKit::Border(style, 2, Rgba(1, 1, 1, 0.1));
            Scale::FixedSize(empty, 120, 120);
            auto *icon = ItemIcon(wear.Icon, 0, 80, wear.Label);
            // The widget takes ownership of the effect, and the fading applies to the icon alone,
            // leaving the frame at full strength.
            auto *faint = new QGraphicsOpacityEffect(icon);
            faint->setOpacity(0.16);
            icon->setGraphicsEffect(faint);
            Element::Add(empty, icon);
            square = empty;
        }
        Put(cell, square, Qt::AlignHCenter);
        auto *label = Text(wear.Label, 16, UiKit::StoreDim);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignCenter);
        Element::Add(cell, label);
        Element::Add(column, cell);
    }
    return column;
}

// Fills a window with one item's details and the actions its state permits. Worn items can only be
// taken off; loose ones can be worn or used, and sold. The alive flag disables wearing only, so
// using and selling stay open with a dead hero.
void HeroScreen::ShowItem(const HeroBagItemState &item, bool alive)
{
    const bool wearable = Wearable(item.Slot);
    const Modal window = Window(QStringLiteral("hero-item-window"));
    // Without a box there is nothing to fill, so this must precede any use of window.Box.
    if (!window.Box)
        return;
    const int rarity = RarityIndex(item.Rarity);

    auto *first = Row(0);
    auto *big = ItemSquare(QStringLiteral("hero-item-big"), item.ItemId, item.Tier,
        wearable ? item.Rarity : 0, item.Count, item.Name, 170, {});
    // Shown, not pressed: disabled yet drawn as it is.
    big->setEnabled(false);
    Element::Add(first, big);
    auto *column = GrowingColumn(18);
    Element::Add(column, Title(item.Name, 28));
    auto *pills = Row(0);
    pills->setObjectName(QStringLiteral("hero-item-pills"));
    Style::Of(pills).Set(QStringLiteral("margin-top"), Style::Px(6));
    PackStart(pills);
    if (wearable) {
        Element::Add(pills, Pill(Rarities[rarity], RarityTints[rarity]));
        // Tier 0 gets no pill, and higher tiers share the last mark: tier 5 reads TierMarks[3].
        // The list therefore needs at least four entries.
        if (item.Tier >= 1) {
            auto *tier = Pill(QStringLiteral("الدرجة ") + TierMarks[std::min(item.Tier, 3)], Faint);
            Style::Of(tier).Set(QStringLiteral("margin-right"), Style::Px(8));
            Element::Add(pills, tier);
        }
    } else {
        QString text = QStringLiteral("مستهلَك");
        if (item.Count >= 2)
            text += QStringLiteral(" · ") + UiKit::N(item.Count);
        Element::Add(pills, Pill(text, Faint));
    }
    Element::Add(column, pills);
    auto *effect = Text(item.Effect.isEmpty() ? QStringLiteral("—") : UiKit::AmountsInText(item.Effect), 20);
    effect->setObjectName(QStringLiteral("hero-item-effect"));
    Style::Of(effect).Set(QStringLiteral("margin-top"), Style::Px(12));
    Element::Add(column, effect);
    Element::Add(first, column);
    Element::Add(window.Box, first);

    auto *buttons = Row(0);
    buttons->setObjectName(QStringLiteral("hero-item-actions"));
    Style::Of(buttons).Set(QStringLiteral("margin-top"), Style::Px(22));
    PackStart(buttons);
    const auto close = window.Close;
    // Every order closes the window first; its button is then gone, which the order
    // routine allows for.
    const auto order = [this, close](Button *button, Send send, QString done) {
        QPointer<QAbstractButton> self = button;
        QObject::connect(button, &QPushButton::clicked, button, Guarded([this, close, self, send, done] {
            close();
            StartOrder(self, send, done);
        }));
    };
    // Copied out because item is a reference and the handlers run long after this call returns. Id
    // names this particular row in equip and use orders, while ItemId selects the picture.
    const qint64 row = item.Id;
    const QString name = item.Name;
    if (!item.WornIn.isEmpty()) {
        auto *off = GoldAction(QStringLiteral("hero-item-off"), QStringLiteral("خلع"), {});
        // Taking off is addressed by the slot the item occupies, not by its row.
        const QString slot = item.WornIn;
        order(
            off,
            [this, slot]() -> QCoro::Task<ApiOutcome> {
                co_return co_await _host->Api()->UnequipAsync(slot, _host->Ct());
            },
            QStringLiteral("خُلع ") + name + QStringLiteral("."));
        Element::Add(buttons, off);
    } else {
        if (wearable) {
            auto *on = GoldAction(QStringLiteral("hero-item-on"), QStringLiteral("لبس"), {});
            on->setEnabled(alive);
            order(
                on,
                [this, row]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->EquipAsync(row, _host->Ct());
                },
                QStringLiteral("لُبس ") + name + QStringLiteral("."));
            Element::Add(buttons, on);
        } else {
            auto *use = GoldAction(QStringLiteral("hero-item-use"), QStringLiteral("استعمال"), {});
            order(
                use,
                [this, row]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->UseItemAsync(row, 1, _host->Ct());
                },
                QStringLiteral("استُعمل ") + name + QStringLiteral("."));
            Element::Add(buttons, use);
            if (item.Count >= 2) {
                // The order takes a 32-bit amount while counts are handled as 64-bit. Clamping
                // before the cast keeps a count of 3,000,000,000 from turning negative; it is sent
                // as 2,147,483,647.
                const qint32 n = qint32(std::min<qint64>(item.Count, std::numeric_limits<qint32>::max()));
                auto *all
                    = QuietAction(QStringLiteral("hero-item-use-all"), QStringLiteral("استعمال الكلّ"), {});
                Style::Of(all).Set(QStringLiteral("margin-right"), Style::Px(10));
                order(
                    all,
                    [this, row, n]() -> QCoro::Task<ApiOutcome> {
                        co_return co_await _host->Api()->UseItemAsync(row, n, _host->Ct());
                    },
                    QStringLiteral("استُعمل ") + name + QStringLiteral("."));
                Element::Add(buttons, all);
            }
        }
        // Sends no order and carries no item along; it only moves the player to the auction's
        // selling side. Both tab fields are set before Reload so that they are in place when the
        // screen is rebuilt.
        auto *sell = QuietAction(
            QStringLiteral("hero-item-sell"), QStringLiteral("بيع في المزاد"), Guarded([this, close] {
                close();
                _tab = QStringLiteral("auction");
                _auctionTab = QStringLiteral("sell");
                Reload();
            }));
        Style::Of(sell).Set(QStringLiteral("margin-right"), Style::Px(10));
        Element::Add(buttons, sell);
    }
    Element::Add(window.Box, buttons);
}
