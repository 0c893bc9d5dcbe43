#pragma once

#include "VillageRecords.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class IScreenHost;

// Messages and battle reports on the work sheet.
class SocialScreen {
public:
    explicit SocialScreen(IScreenHost *host);

    void OpenReports(qint32 tab);
    void OpenMessages(bool outbox);
    void OpenReport(qint64 reportId);
    // The same, with the back step returning to the chat.
    void OpenReportFromChat(qint64 reportId);
    void Write(const SendMessageRequest &draft);
    // Steps back within the message and report panels; false for any other panel.
    bool Back();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
    qint32 _tab = 0;
    bool _outbox = false;
    qint64 _page = 0;
    qint64 _report = 0;
    bool _fromChat = false;
    std::optional<SendMessageRequest> _draft;
};
