#pragma once

#include "HeroRecords.h"

#include <QChar>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiOutcome;
class Box;
class Button;
class IHostServices;
class INavigation;
class IScreenHost;
class ISheetScreens;
class IVillageContext;
class IWorkSheet;
class Label;
class QAbstractButton;
class QRandomGenerator;
class QWidget;

// The hero's sheet screen: the hero card beside a ribbon of five tabs and the list the
// shown tab draws into. One per village screen, so the tab, the saved look, the last
// reply and the auction choices outlive the sheet.
class HeroScreen {
public:
    explicit HeroScreen(IScreenHost *host);
    ~HeroScreen();
    HeroScreen(const HeroScreen &) = delete;
    HeroScreen &operator=(const HeroScreen &) = delete;

    static const QString Name;
    static const QString DefaultLook;
    static constexpr int NarrowWidth = 1250;

    static const QColor PanelBack;
    static const QColor PanelDeep;
    static const QColor Bronze;
    static const QColor HealthGreen;
    static const QColor HealthRed;
    static const QColor ExperienceBlue;

    struct TabRow {
        QString Key;
        QString Label;
        qint32 Icon; // item id; 0 the silver coin
    };
    static const QList<TabRow> Tabs;

    // A character of the look code with its label and swatch.
    struct LookChoice {
        QChar Char;
        QString Label;
        QColor Colour;
    };
    static const QList<LookChoice> Genders;
    static const QList<LookChoice> Skins;
    static const QList<LookChoice> Hairs;

    // A wear slot: the server's key, its label and the item whose picture marks it empty.
    struct WearSlot {
        QString Key;
        QString Label;
        qint32 Icon;
    };
    static const QList<WearSlot> Armour;
    static const QList<WearSlot> Hands;
    static const QStringList Rarities;
    static const QList<QColor> RarityTints;
    static const QStringList TierMarks;

    struct AuctionTab {
        QString Key;
        QString Label;
    };
    static const QList<AuctionTab> AuctionTabs;
    struct AuctionKind {
        QString Key;
        QString Label;
        qint32 Icon; // 0 none
    };
    static const QList<AuctionKind> AuctionKinds;

    // The four resource names, in resource order.
    static const QStringList &ResourceNames();

    // ---- the frame ----
    void Open(const QString &tab);
    void Reload();
    QCoro::Task<void> LoadAsync();
    // Every hero order: disables the button, sends, words the outcome while the sheet
    // shows; a success reloads the sheet and then the village.
    using Send = std::function<QCoro::Task<ApiOutcome>()>;
    QCoro::Task<void> OrderAsync(QAbstractButton *button, Send send, QString done);

    // Picture of a look code (a code that is no look shows "m21"), else the tribe's.
    static std::optional<QPixmap> LookArt(const QString &look, qint32 tribeId);
    static bool IsLook(const QString &look);

    QWidget *Portrait(int size, bool dead, const std::optional<QString> &look);
    QWidget *HeroCard(const HeroScreenResponse &reply);
    QWidget *TabRibbon();
    void Arrange(QWidget *body, QWidget *layout, QWidget *card, QWidget *main);
    struct Modal {
        QWidget *Box = nullptr;
        std::function<void()> Close;
    };
    Modal Window(const QString &name);

    // ---- builders ----
    static QWidget *Panel(const QString &name);
    static Label *Title(const QString &text, double size);
    static Label *Text(const QString &text, double size, const std::optional<QColor> &colour = std::nullopt);
    static Box *Row(double gap);
    static QWidget *Spacer();
    static QWidget *Bar(
        const QString &name, const QString &text, double share, const QColor &tint, double height);
    static Button *GoldAction(const QString &name, const QString &text, std::function<void()> click);
    static Button *QuietAction(const QString &name, const QString &text, std::function<void()> click);
    static Label *Pill(
        const QString &text, const QColor &background, const std::optional<QColor> &ink = std::nullopt);
    static QWidget *ResourceChip(qint32 resourceId, const QString &text, double size);
    static QWidget *SilverCoin(double size);
    static QWidget *ResourceIconBox(double size);
    static QWidget *StatTile(qint32 icon, const QString &title, const QString &value);

    // ---- item pictures ----
    static QWidget *ItemIcon(qint32 itemId, qint32 tier, double size, const QString &name);

    // ---- attributes, revival, appearance ----
    void DrawAttributes(QWidget *list, const HeroScreenResponse &s);
    void DrawRevival(QWidget *list, const HeroScreenResponse &s);
    QWidget *Attribute(const HeroState &hero, qint32 icon, const QString &title, const QString &about,
        qint32 points, const QString &value, const QString &on, qint32 max);
    static QString ProductionText(const QList<qint64> &production);
    QWidget *ResourceKinds(qint32 current);
    void DrawAppearance(QWidget *list, const HeroScreenResponse &s);
    QWidget *GenderPicker(QWidget *preview);
    QWidget *SwatchPicker(
        const QString &title, const QList<LookChoice> &options, int index, QWidget *preview);
    void RedrawLook(QWidget *preview);
    // The random look draws from this generator (tests give a seeded one).
    void SetRandom(QRandomGenerator *random) { _random = random; }

    // ---- items ----
    static bool Wearable(const QString &slot);
    static Button *ItemSquare(const QString &name, qint32 itemId, qint32 tier, qint32 rarity, qint64 count,
        const QString &title, double size, std::function<void()> click);
    QCoro::Task<void> DrawInventoryAsync(QWidget *list, HeroScreenResponse s);
    QWidget *SlotColumn(const QList<WearSlot> &wearSlots, const QHash<QString, HeroBagItemState> &worn);
    void ShowItem(const HeroBagItemState &item, bool alive);

    // ---- adventures ----
    QCoro::Task<void> DrawAdventuresAsync(QWidget *list, HeroScreenResponse s);

    // ---- auction house ----
    QCoro::Task<void> DrawAuctionAsync(QWidget *list);
    void DrawOffers(QWidget *list, const AuctionHouseResponse &house);
    QWidget *OfferRow(const AuctionLineState &offer, const AuctionHouseResponse &house);
    void BidWindow(const AuctionLineState &offer, const AuctionHouseResponse &house);
    QCoro::Task<void> DrawSellAsync(QWidget *list, AuctionHouseResponse house);
    void SellWindow(const HeroBagItemState &item);
    void DrawExchange(QWidget *list, const AuctionHouseResponse &house);
    QWidget *ExchangePanel(
        const QString &name, const QString &title, const QString &about, const QString &field, bool toSilver);

    // State, read by tests and by the village screen.
    const QString &Tab() const { return _tab; }
    const QString &Draft() const { return _draft; }
    const QString &Look() const { return _look; }
    const QString &AuctionTabKey() const { return _auctionTab; }
    const QString &AuctionKindKey() const { return _auctionKind; }
    const QString &AuctionSearch() const { return _auctionSearch; }
    const std::optional<HeroScreenResponse> &Screen() const { return _screen; }

private:
    bool SheetShows() const;
    // A handler that does nothing once this screen is gone.
    std::function<void()> Guarded(std::function<void()> act) const;
    // Hands an order to the run delegate.
    void StartOrder(QAbstractButton *button, Send send, QString done);
    qint32 Tribe() const;
    void DrawBids(QWidget *list, const AuctionHouseResponse &house);
    void DrawLedger(QWidget *list, const AuctionHouseResponse &house);

    IHostServices *_host;
    IWorkSheet *_work;
    ISheetScreens *_sheets;
    IVillageContext *_village;
    INavigation *_nav;
    QString _tab = QStringLiteral("attributes");
    std::optional<HeroScreenResponse> _screen;
    QString _look;
    QString _draft;
    QString _auctionTab = QStringLiteral("buy");
    QString _auctionKind;
    QString _auctionSearch;
    QRandomGenerator *_random;
    // Lives exactly as long as this screen: what coroutines and handlers hold to see it.
    QObject _life;
};
