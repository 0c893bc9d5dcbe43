#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class IScreenHost;

// The broadcast bar, the notices and the "broadcasts" panel.
class BroadcastLayer {
public:
    explicit BroadcastLayer(IScreenHost *host);

    // Builds the bar, the notices box and the bell, and starts their timers.
    void Make();
    // The popup-notices container, null until Make built it.
    QWidget *Notices() const { return _notices; }
    QCoro::Task<void> RefreshAsync();
    QCoro::Task<void> PollNoticesAsync();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
    QPointer<QWidget> _notices;
};
