#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class IScreenHost;

// The chat overlay, its polling and the chat bar of the village view.
class ChatScreen {
public:
    explicit ChatScreen(IScreenHost *host);

    bool IsShown() const { return _shown; }
    bool IsPolling() const { return _polling; }
    // Closes the work sheet and shows the chat overlay inside "village"; 0 shares no report.
    void Open(qint64 shareReport);
    void Close();
    // "chat" opens the overlay; "notify" draws the notices on the work sheet.
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);
    QCoro::Task<void> PollAsync();
    void MakeBar();
    QCoro::Task<void> PollBarAsync();

private:
    IScreenHost *_host;
    QString _channel = QStringLiteral("world");
    QString _barChannel = QStringLiteral("world");
    qint64 _shareReport = 0;
    QPointer<QWidget> _overlay;
    bool _shown = false;
    bool _polling = false;
};
