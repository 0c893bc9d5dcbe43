#pragma once

#include "PlayerRecords.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class IWorkSheet;
class QWidget;

// The rankings, the work panel "statistics": the server picks the shape of every view (a
// table, boards or tiles); the screen keeps the tab, page and tribe filter it asks for.
class StatisticsScreen {
public:
    struct Entry {
        qint64 id;
        QString text;
    };
    static const QList<Entry> StatTabs;
    static const QList<Entry> StatTribes;
    static const QStringList BoardIcons;

    explicit StatisticsScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);

    // The page is sent to the server as given (-1 lets it choose).
    void Open(qint32 tab, qint64 page);
    // Back to all tribes.
    void ResetTribe();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);
    void DrawStatistics(const StatisticsResponse &stats);

    // The family of sub-views a tab belongs to (0 players, 1 alliances, else the tab itself).
    static qint32 Family(qint32 tab);
    static QString Emblem(qint32 tab);
    static QString MedalsText(qint64 secondsLeft);

    QWidget *Crest(const StatisticsResponse &stats);
    static QWidget *Rule();
    static QWidget *Medallions();
    QWidget *Medallion(const QString &name, const QString &icon, const QString &caption, const QString &tip,
        bool selected, bool small, std::function<void()> pick);
    static QWidget *Coin(const QString &icon, const QString &words, const QString &kind);
    void DrawTable(QWidget *list, const StatisticsResponse &stats);
    static QWidget *Cell(const QString &text, int column);
    QWidget *Row(const StatRowState &row, const QList<QString> &cells);
    QWidget *Search();
    void DrawBoards(QWidget *list, const StatisticsResponse &stats);
    void DrawGeneral(QWidget *list, const StatisticsResponse &stats);

    qint32 Tab() const { return _statTab; }
    qint64 Page() const { return _statPage; }
    qint64 Tribe() const { return _statTribe; }

private:
    IHostServices *_host;
    IWorkSheet *_work;
    INavigation *_nav;
    qint32 _statTab = 0;
    qint64 _statPage = -1;
    qint64 _statTribe = 0;
    QString _statName;
    qint64 _statRank = 0;
    // Lives exactly as long as this screen: what coroutines hold to see it.
    QObject _life;
};
