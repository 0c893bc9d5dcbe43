#pragma once

#include "MarketRecords.h"
#include "VillageRecords.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class IVillageContext;
class IWorkSheet;
class QAbstractButton;
class QWidget;
class TextField;

// The market building's five work panels and the treasury's two: one object, made by the
// village screen on first use and kept while it lives, so filters, pages and views last.
class MarketScreen : public QObject {
public:
    explicit MarketScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~MarketScreen();
    MarketScreen(const MarketScreen &) = delete;
    MarketScreen &operator=(const MarketScreen &) = delete;

    // One-shot amounts of the next NPC exchange form, in resource order.
    void Want(const QList<qint64> &cost);
    // The same from cost records: each amount goes to the field of its resource id.
    void Want(const QList<CostState> &cost);

    // Reads and draws one panel; returns when the draw is done or dropped.
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void MarketTabs(const QString &selected);
    void DrawMarket(const QString &panel, const MarketResponse &market);
    void DrawSendResources(const MarketResponse &market, QWidget *list);
    QCoro::Task<void> PreviewResourcesAsync(QPointer<QAbstractButton> button, ResourceSendRequest request);
    QCoro::Task<void> SendResourcesAsync(QPointer<QAbstractButton> button, ResourceSendRequest request);
    void Trips(QWidget *list, const QString &title, const QList<MerchantTripState> &trips, bool coming);

    void DrawOffers(const OfferPageResponse &page);
    QWidget *FilterRow(const QString &prefix, const QString &title, std::optional<qint32> selected,
        std::function<void(std::optional<qint32>)> choose);
    QCoro::Task<void> AcceptOfferAsync(QPointer<QAbstractButton> button, qint64 offerId);
    void DrawOwnOffers(const MarketResponse &market, QWidget *list);

    void DrawNpc(const MarketResponse &market, QWidget *list);
    QCoro::Task<void> NpcPreviewAsync(
        QPointer<QAbstractButton> button, QList<QPointer<TextField>> fields, QPointer<QWidget> result);
    QCoro::Task<void> NpcTradeAsync(QPointer<QAbstractButton> button, NpcRequest request);

    void DrawRoutes(const TradeRoutesResponse &routes);
    QCoro::Task<void> RouteFormAsync(std::optional<TradeRouteState> route);

    void DrawTreasury(const TreasuryResponse &treasury);
    void DrawArtefact(const ArtefactState &artefact);

    // Name of resource 1..4; empty for any other id.
    static QString ResourceName(int id);
    // Minute of the day as "HH:MM".
    static QString Clock(int minute);

private:
    QWidget *Find(const QString &name) const;
    // An order or preview starts: the open panel and slot it belongs to; the button is disabled.
    std::pair<QString, qint64> Begin(QAbstractButton *button) const;
    qint32 Slot32(qint64 slot) const;
    void OpenOffers();
    void SwitchRoute(QAbstractButton *button, const TradeRouteState &route);
    void DeleteRoute(QAbstractButton *button, qint64 id);
    void OpenArtefact(qint64 villageId);
    void ShowCell(qint64 villageId);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    std::optional<std::array<std::optional<qint64>, 4>> _npcWanted;
    std::optional<qint32> _offerGive;
    std::optional<qint32> _offerWant;
    bool _offerEven = false;
    qint32 _offerPage = 0;
    bool _treasuryMine = false;
    qint64 _artefactVillage = 0;
};
