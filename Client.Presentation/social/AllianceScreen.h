#pragma once

#include "AllianceRecords.h"
#include "MessageRecords.h"
#include "host/IScreenHost.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class PanelRegistry;
class QAbstractButton;

// The alliance panels on the work sheet: the overview, events, options and role editor, and
// the bonuses, charts and attack reports of the own alliance.
class AllianceScreen {
public:
    struct Right {
        qint64 Bit;
        QString Caption;
    };
    struct BonusKind {
        QString Name;
        QString Effect;
        double PerLevel;
        QString Unit;
    };
    // One day of a two-series bar chart.
    struct Day {
        QString Label;
        qint64 First;
        qint64 Second;
    };
    static const QList<Right> RightNames;
    // Indexed by the bonus kind; kind 0 is never shown.
    static const QList<BonusKind> BonusKinds;
    // The tab row: panel key and caption.
    static const QList<QPair<QString, QString>> Tabs;
    static constexpr int TopLevel = 5;

    explicit AllianceScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~AllianceScreen();
    AllianceScreen(const AllianceScreen &) = delete;
    AllianceScreen &operator=(const AllianceScreen &) = delete;

    // None opens the own alliance.
    void Open(std::optional<qint64> allianceId);
    // Steps back within the alliance panels; false for any other panel.
    bool Back();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void AllianceTabs(const QString &selected, bool mine);
    void DrawAlliance(const QString &panel, const AllianceResponse &alliance);
    void DrawAllianceOptions(const AllianceResponse &alliance, QWidget *list);
    void DrawRole();
    void DrawBonuses(const AllianceBonusesResponse &b);
    void DrawCharts(const AllianceChartsResponse &c);
    static void Bars(QWidget *list, const QString &name, const QString &title, const QList<Day> &days,
        const QString &aName, const QString &bName);
    void DrawAllianceReports(const QList<AllianceReportState> &reports);

    // "+6%": the gain of a bonus kind at a level, truncated, with separators.
    static QString Gain(qint32 kind, qint64 level);
    // The donation bar's fill in percent: 0 without a requirement, at most 100.
    static double Filled(qint64 donated, qint64 required);

    std::optional<qint64> AllianceId() const { return _allianceId; }
    qint32 ReportType() const { return _allianceReportType; }
    const std::optional<AllianceMemberState> &Member() const { return _member; }

private:
    QWidget *Find(const QString &name) const;
    void Go(const QString &panel);
    // Starts one order of a panel through the host's order routine.
    void Order(QAbstractButton *button, IWorkSheet::Order send, const QString &done);
    QWidget *MemberCard(const AllianceMemberState &m, bool mine, qint64 rights);
    QWidget *BonusCard(const AllianceBonusState &bonus, qint64 now);
    QCoro::Task<void> LeaveAsync(QPointer<QAbstractButton> button, QString password);
    QCoro::Task<void> SaveRoleAsync(
        QPointer<QAbstractButton> button, qint64 memberId, AllianceRoleRequest request);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    std::optional<qint64> _allianceId;
    qint32 _allianceReportType = 0;
    std::optional<AllianceMemberState> _member;

    // Held by every step that runs after a co_await or in a callback: gone with the screen.
    QObject _life;
};
