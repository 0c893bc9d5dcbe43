#pragma once

#include "ApiResult.h"
#include "Record.h"
#include "VillageRecords.h"
#include "host/IScreenHost.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class ApiClient;
class QAbstractButton;
class QWidget;
class PanelRegistry;
class ScreenHostBase;

// The building work panels the village screen draws itself: training ("troops"), healing
// ("hospital"), research ("academy"), troop upgrades ("smithy"), celebrations ("celebrations"),
// the brewery's festival ("brewery") and demolition ("demolish"). They keep nothing between
// draws; every handler captures what it needs when its card is built.
class WorkPanels {
public:
    // One training or healing order for a count of troops.
    using CountOrder = std::function<QCoro::Task<ApiOutcome>(qint64 count)>;
    // An upgrade card's order; it receives the card's button.
    using CardOrder = std::function<void(QAbstractButton *button)>;

    // Builds one card of a list.
    using Make = std::function<QWidget *(WorkPanels &panels)>;

    explicit WorkPanels(ScreenHostBase *host);

    // The seven panel keys drawn here, loaded through the host.
    static void Register(PanelRegistry &panels, ScreenHostBase *host);
    // Reads the panel at the slot and draws it through the host's drawing gate.
    static QCoro::Task<void> LoadAsync(ScreenHostBase *host, QString panel, qint64 slot);

    void DrawTroopBuilding(const TroopBuildingResponse &building);
    void DrawHospital(const TroopBuildingResponse &hospital);
    void DrawAcademy(const AcademyResponse &academy);
    void DrawSmithy(const SmithyResponse &smithy);
    void DrawTownHall(const TownHallResponse &hall);
    void DrawBrewery(const TownHallResponse &brewery);
    void DrawMainBuilding(const MainBuildingResponse &main);

    // A card with a count slider and its order button; done is the toast's prefix.
    QWidget *TrainCard(const TrainOptionState &option, const QString &verb, const QString &where,
        CountOrder order, const QString &done);
    // The two-tap exchange of resources at the market for the most troops of the option.
    QAbstractButton *NpcForMost(const TrainOptionState &option, qint32 marketSlot);
    QWidget *UpgradeCard(const QString &name, const UpgradeOption &option, const QString &action,
        const std::optional<QString> &note, CardOrder order);
    QWidget *DemolitionCard(const DemolishTargetState &target, qint32 mainSlot, bool running);

    // Puts the cards into "work-list" through UiKit::Feed: those that fill the sheet's view at
    // once, the rest on later turns; another village on the sheet stops it.
    void Feed(std::vector<Make> cards);
    // Builds at once what the open list's feed still has to build.
    static void FinishFeed(ScreenHostBase *host);

private:
    // An upgrade card's order: the call with the building's slot and the option's id.
    CardOrder PickOrder(
        std::function<QCoro::Task<ApiResult<JsonValue>>(ApiClient &, qint64, std::stop_token)> call,
        const QString &done);
    // Countdown rows of the running batches (text prefix + count + name) and of the next troop.
    void AddBatches(const TroopBuildingResponse &building, const QString &prefix);
    // The training (or healing) call of one kind at the building's slot.
    CountOrder TroopOrder(qint32 slot, qint32 troop, bool heal);
    void AddRunning(const QString &text, qint64 seconds, QAbstractButton *action = nullptr);
    void AddToRunning(QWidget *row);
    void AddToList(QWidget *element);

    ScreenHostBase *_host;
};
