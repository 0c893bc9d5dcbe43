#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class IScreenHost;

// The expansion panels: "residence", "embassy", "mansion" and "warriors".
class ExpansionScreen {
public:
    explicit ExpansionScreen(IScreenHost *host);

    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
};
