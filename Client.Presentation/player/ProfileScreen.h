#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class IScreenHost;

// The player card, the profile editor and the settings page on the work sheet.
class ProfileScreen {
public:
    explicit ProfileScreen(IScreenHost *host);

    // 0 opens the own card.
    void Open(qint64 uid);
    // Steps back within the profile panels; false for any other panel.
    bool Back();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
    qint64 _uid = 0;
};
