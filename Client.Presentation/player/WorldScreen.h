#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class IScreenHost;

// The world pages: news, the end of the round and the villages overview.
class WorldScreen {
public:
    explicit WorldScreen(IScreenHost *host);

    void OpenOverview(qint32 tab);
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
    qint32 _tab = 0;
};
