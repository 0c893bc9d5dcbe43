#pragma once

#include "ApiResult.h"
#include "MarketRecords.h"
#include "host/IScreenHost.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <optional>

class PanelRegistry;
class Button;
class Label;
class QAbstractButton;
class QLabel;

// The gold store: an overlay of its own on the village view, with a rail of seven tabs over
// one store reply. The server holds the balance and every price; every purchase asks first.
class StoreScreen : public QObject {
public:
    struct StoreTab {
        QString Key;
        QString Title;
        QString Icon;
    };
    // The rail's tabs, in order.
    static const QList<StoreTab> StoreTabs;
    // Tints of the resources, indexed by resource id minus 1.
    static const std::array<QColor, 4> ResourceTints;
    // The preset gold amounts of the resources tab.
    static const QList<qint64> PresetGold;
    // An offer card's width; the cards of a grid widen to fill their rows.
    static constexpr double CardWidth = 300;

    // The form orders are answered with a message and a done flag.
    using FormOrder = std::function<QCoro::Task<ApiResult<PlusMessageResponse>>()>;
    using Act = std::function<QCoro::Task<void>()>;

    explicit StoreScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    StoreScreen(const StoreScreen &) = delete;
    StoreScreen &operator=(const StoreScreen &) = delete;

    // Remembers the tab, closes the work sheet and shows the store.
    void Open(const QString &tab);
    // Builds the overlay anew inside "village" on the tab last picked and reads the store.
    void Show();
    void Close();
    // Forgets the overlay without touching the UI (it went with an old village view).
    void Forget();
    bool IsShown() const { return _storeShown; }
    QString Tab() const { return _plusTab; }
    // The last store reply read, kept while the store is closed.
    const std::optional<PlusResponse> &Store() const { return _store; }
    qint64 ResourcesGold() const { return _storeResourcesGold; }

    void PickStoreTab(const QString &tab);
    QCoro::Task<void> LoadStoreAsync();
    void DrawStore();
    void DrawRail();
    static Label *StoreBanner(const QString &text, const QColor &back);
    // The label counts seconds down after before; at zero it reloads the store once.
    void Countdown(QLabel *label, qint64 seconds, const QString &before);

    // ---- cards, prices and the purchase flow ----
    static QWidget *Panel(const QString &name);
    static QWidget *OfferCard(const QString &name, const QString &icon, const QColor &tint,
        const QString &title, const QString &about, const std::optional<QString> &ribbon, QWidget *price);
    Button *PriceButton(const QString &name, const QString &verb, qint64 cost, const PlusResponse &p,
        const QString &what, const QString &done, IWorkSheet::Order send);
    static void SetPrice(QAbstractButton *button, const QString &verb, qint64 cost, const PlusResponse &p);
    void AskToBuy(const QString &what, const QString &verb, qint64 cost, const PlusResponse &p,
        const QString &done, IWorkSheet::Order send);
    void Ask(const QString &title, const QString &detail, const QString &yes, Act act);
    QCoro::Task<void> SendAsync(QPointer<QAbstractButton> button, QString done, IWorkSheet::Order send);
    QCoro::Task<void> StoreFormAsync(QPointer<QAbstractButton> button, FormOrder send);
    // The purchase of an action; the village is the current one when the order is sent.
    IWorkSheet::Order Buy(qint32 action, qint64 gold = 0) const;

    // ---- the tabs ----
    void DrawStoreOffers(QWidget *list, const PlusResponse &p);
    void DrawStoreProduction(QWidget *list, const PlusResponse &p);
    QWidget *FeatureCard(const PlusFeatureState &f, const PlusResponse &p, const QString &icon,
        const QColor &tint, const QString &about);
    void DrawStoreResources(QWidget *list, const PlusResponse &p);
    void DrawStoreProtection(QWidget *list, const PlusResponse &p);
    void DrawStoreTransfer(QWidget *list, const PlusResponse &p);
    void DrawStoreCoupon(QWidget *list);
    void DrawStoreInvited(QWidget *list, const PlusResponse &p);

private:
    QWidget *Find(const QString &name) const;
    QWidget *BuildStoreScreen();
    // Closes the store, then opens the player's card.
    void OpenProfileFromStore(qint64 playerId);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    QString _plusTab = QStringLiteral("balance");
    bool _storeShown = false;
    // The overlay; after Forget it belongs to the old view and is not touched.
    QPointer<QWidget> _storeScreen;
    std::optional<PlusResponse> _store;
    qint64 _storeResourcesGold = 1;
    // Reads started; only the reply of the latest is drawn.
    quint64 _storeReads = 0;
    // When a countdown at zero last reloaded the store (monotonic seconds), none before.
    std::optional<double> _countdownReload;
};
