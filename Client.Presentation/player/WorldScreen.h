#pragma once

#include "ChatRecords.h"
#include "PlayerRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class PanelRegistry;
class IHostServices;
class IScreenHost;
class IVillageContext;
class IWorkSheet;
class QAbstractButton;
class QWidget;

// The world beyond the current village: the news with its polls ("news"), the results of a
// finished round ("over") and the villages overview of the gold club ("overview"). All three
// are work panels of slot 0.
class WorldScreen {
public:
    // The views of the villages overview, by number.
    static const QStringList OverviewTabs;

    explicit WorldScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);

    void OpenOverview(int tab);
    // The router's loader for "news", "over" and every other key (the overview).
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void DrawNews(const NewsResponse &news);
    void DrawOver(const GameOverResponse &over);
    void DrawOverview(const VillagesOverviewResponse &overview);

    int OverviewTab() const { return _overviewTab; }

private:
    QWidget *Section(const QString &name) const;
    QWidget *VillageCard(const OverviewVillageState &village);
    void FillView(QWidget *card, const OverviewVillageState &village);
    QWidget *Totals(const QList<OverviewVillageState> &villages);
    QCoro::Task<void> ReadNewsAsync(QPointer<QAbstractButton> next);
    QCoro::Task<void> VoteAsync(QPointer<QWidget> poll, qint32 answer);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    qint32 _overviewTab = 0;
    // Lives exactly as long as this screen: what coroutines hold to see it.
    QObject _life;
};
