#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class IScreenHost;

// The rankings, the work panel "statistics".
class StatisticsScreen {
public:
    explicit StatisticsScreen(IScreenHost *host);

    // The page is sent to the server as given (-1 lets it choose).
    void Open(qint32 tab, qint64 page);
    // Back to all tribes.
    void ResetTribe();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
    qint32 _tab = 0;
    qint64 _page = -1;
    qint64 _tribe = 0;
};
