#pragma once

#include "HeroRecords.h"
#include "AllianceRecords.h"
#include "MessageRecords.h"
#include "VillageRecords.h"
#include "host/IScreenHost.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class PanelRegistry;
class QAbstractButton;
class QWidget;

// The expansion panels: "residence", "embassy", "mansion" and "warriors". The screen keeps
// nothing but the host; each load draws its panel from scratch.
class ExpansionScreen : public QObject {
public:
    explicit ExpansionScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);

    // Reads and draws one of the four panels; any other key does nothing.
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void DrawResidence(const ResidenceResponse &residence);
    void DrawEmbassy(const EmbassyResponse &embassy);
    void DrawMansion(const MansionResponse &mansion);
    void DrawWarriors(const WarriorMarketResponse &market);

private:
    // A call of an order, made when its button is pressed: the village, the work slot and the api.
    using Call = std::function<QCoro::Task<ApiOutcome>(
        ApiClient *api, qint64 village, qint32 slot, std::stop_token ct)>;
    // Sends the order on a press of the button through the host's order routine.
    void OnPress(QAbstractButton *button, Call call, const QString &done);
    QWidget *List() const;

    IHostServices *_host;
    IWorkSheet *_work;
    ISheetScreens *_sheets;
    IVillageContext *_village;
    INavigation *_nav;
};
