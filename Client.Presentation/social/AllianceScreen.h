#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class IScreenHost;

// The alliance panels on the work sheet.
class AllianceScreen {
public:
    explicit AllianceScreen(IScreenHost *host);

    // None opens the own alliance.
    void Open(std::optional<qint64> allianceId);
    // Steps back within the alliance panels; false for any other panel.
    bool Back();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
    std::optional<qint64> _alliance;
};
