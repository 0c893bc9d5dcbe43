#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class IScreenHost;

// The war panels: "rally", "send", "farms", "simulator" and "back".
class WarScreen {
public:
    explicit WarScreen(IScreenHost *host);

    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
};
