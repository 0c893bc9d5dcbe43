#include "social/SocialScreen.h"

#include "ui/Element.h"
#include "village/IScreenHost.h"

#include <QLabel>
#include <QWidget>

namespace {

void Subtitle(IScreenHost *host, const QString &text)
{
    if (auto *sub
        = host->Root() ? Element::Q<QLabel>(host->Root(), QStringLiteral("work-subtitle")) : nullptr)
        sub->setText(text);
}

} // namespace

SocialScreen::SocialScreen(IScreenHost *host)
    : _host(host)
{
}

void SocialScreen::OpenReports(qint32 tab)
{
    _tab = tab;
    _page = 0;
    _host->OpenWork(QStringLiteral("reports"), 0, QStringLiteral("التقارير"));
}

void SocialScreen::OpenMessages(bool outbox)
{
    _outbox = outbox;
    _page = 0;
    _host->OpenWork(QStringLiteral("messages"), 0, QStringLiteral("الرسائل"));
    Subtitle(_host, outbox ? QStringLiteral("الصادر") : QStringLiteral("الوارد"));
}

void SocialScreen::OpenReport(qint64 reportId)
{
    _report = reportId;
    _fromChat = false;
    _host->OpenWork(QStringLiteral("report"), 0, QStringLiteral("التقارير"));
}

void SocialScreen::OpenReportFromChat(qint64 reportId)
{
    _report = reportId;
    _fromChat = true;
    _host->OpenWork(QStringLiteral("report"), 0, QStringLiteral("التقارير"));
}

void SocialScreen::Write(const SendMessageRequest &draft)
{
    _draft = draft;
    _host->OpenWork(QStringLiteral("message-write"), 0, QStringLiteral("الرسائل"));
    Subtitle(_host, QStringLiteral("كتابة رسالة"));
}

bool SocialScreen::Back()
{
    const QString panel = _host->WorkPanel();
    if (panel == QLatin1String("message") || panel == QLatin1String("message-write")) {
        OpenMessages(_outbox);
        return true;
    }
    if (panel == QLatin1String("report")) {
        if (_fromChat)
            _host->OpenChat(0);
        else
            OpenReports(_tab);
        return true;
    }
    if (panel == QLatin1String("messages") || panel == QLatin1String("reports")) {
        _host->CloseWork();
        return true;
    }
    return false;
}

QCoro::Task<void> SocialScreen::LoadAsync(QString, qint64)
{
    co_return;
}
