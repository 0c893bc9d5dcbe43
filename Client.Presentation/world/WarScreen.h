#pragma once

#include "MilitaryRecords.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class IVillageContext;
class IWorkSheet;
class QAbstractButton;
class QWidget;
class TextField;

// The war panels: "rally", "send", "farms", "simulator" and "back". Made once per village
// screen; the send-back choice, the wave list and the last send form outlive every panel and
// every village switch.
class WarScreen : public QObject {
public:
    explicit WarScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~WarScreen() override;
    WarScreen(const WarScreen &) = delete;
    WarScreen &operator=(const WarScreen &) = delete;

    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    // ---- rally point and send-back ----
    void DrawRally(const RallyPointResponse &rally);
    QWidget *MovementCard(const WarMovementState &movement, bool coming);
    QWidget *GroupCard(const TroopGroupState &group, qint64 oasisId, const QString &action);
    // The one-line troop summary: "Name N0  ·  … البطل", or "لا قوات".
    static QString Troops(const QList<UnitCountState> &troops, bool hero);
    void DrawBack(const BackFormResponse &form);

    // ---- send form and waves ----
    void DrawSend(const SendFormResponse &form);
    void DrawWaves();
    QCoro::Task<void> PreviewAsync(QPointer<QAbstractButton> button, SendRequest request);
    QCoro::Task<void> SendAsync(QPointer<QAbstractButton> button, SendRequest request);
    QCoro::Task<void> SendWavesAsync(QPointer<QAbstractButton> button);

    // ---- farm list ----
    void DrawFarms(const FarmListResponse &farms);
    QCoro::Task<void> RaidAsync(QPointer<QAbstractButton> button, QList<qint64> ids);

    // ---- combat simulator ----
    struct TroopRow {
        qint32 troopId = 0;
        QPointer<TextField> count;
        QPointer<TextField> level; // null for a troop kind that takes no level
    };
    void DrawSimulator(const SimulatorFormResponse &form);
    std::vector<TroopRow> TroopInputs(QWidget *parent, const QString &prefix, const SimTribeState &tribe);
    QCoro::Task<void> SimulateAsync(QPointer<QAbstractButton> button, SimulatorRequest request);
    static QWidget *SimCard(const QString &name, const QString &title, const SimGroupState &group);

    // Read by tests: the state the panels keep.
    const QList<QPair<SendRequest, QString>> &Waves() const { return _waves; }
    const std::optional<SendFormResponse> &Form() const { return _form; }

private:
    QWidget *Find(const QString &name) const;
    void PlanCard(const SendRequest &request, const SendPlanResponse &plan);
    void AddWave(
        const SendRequest &request, const SendPlanResponse &plan, qint32 spy, qint32 target1, qint32 target2);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    QString _backKind;
    qint64 _backVillage = 0;
    qint64 _backOasis = 0;
    QList<QPair<SendRequest, QString>> _waves;
    qint64 _wavesTarget = 0;
    QString _wavesTargetName;
    std::optional<SendFormResponse> _form;
};
