#pragma once

#include "ApiResult.h"
#include "MessageRecords.h"
#include "VillageRecords.h"

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class IVillageContext;
class IWorkSheet;
class QWidget;

// Messages, the address book and battle reports on the work sheet.
class SocialScreen {
public:
    // The report categories by number (0 all, 1 trade, 2 reinforcements, 3 attacks, 4 other).
    static const QStringList ReportTabs;
    enum class ArmySide { Attack = 0, Defence = 1, Reinforcement = 2 };

    explicit SocialScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~SocialScreen();
    SocialScreen(const SocialScreen &) = delete;
    SocialScreen &operator=(const SocialScreen &) = delete;

    void OpenMessages(bool outbox);
    // Opens the composer on the draft (an empty record starts from nothing).
    void Write(const SendMessageRequest &draft);
    // Steps back within the message and report panels; false for any other panel.
    bool Back();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void DrawMessages(const MessageBoxResponse &box);
    void DrawMessage(const MessageReadResponse &message);
    void DrawWrite(const MessageBoxResponse &box);
    QWidget *MessageTabs(const QString &picked);
    static QWidget *Seal(const QString &name, const QString &kind);
    // Any outcome in the untyped form of the order routine.
    template <class T> static ApiOutcome Plain(const ApiResult<T> &result)
    {
        return ApiOutcome::Plain(result);
    }

    void OpenReports(qint32 tab);
    void OpenReport(qint64 reportId);
    // The same, with the back step returning to the chat.
    void OpenReportFromChat(qint64 reportId);
    void DrawReports(const ReportBoxResponse &box);
    void DrawReport(const ReportResponse &report);
    QWidget *ReportRow(const ReportLineState &line);
    static QString Tone(qint32 result);
    static std::optional<QPixmap> ReportIcon(qint32 result);
    static QString ReportIconName(qint32 result);
    static QWidget *ArmyCard(
        const QString &name, const QString &title, ArmySide side, const ReportArmyState &army, bool deaths);
    static QWidget *ArmyRow(const std::optional<QPixmap> &icon, const QString &name, const QString &count,
        const QString &dead, const QString &lived, bool header);
    static QString SideIcon(ArmySide side, const ReportArmyState &army, bool deaths);
    static QWidget *CarryBar(qint64 carried, qint64 load);
    // The share of the carry bar's fill, 0 to 100.
    static double CarryPercent(qint64 carried, qint64 load);

    // For tests.
    bool Outbox() const { return _outbox; }
    qint32 ReportTab() const { return _reportTab; }
    bool ReportFromChat() const { return _reportFromChat; }

private:
    QWidget *Find(const QString &name) const;
    void Subtitle(const QString &text);
    QCoro::Task<void> SendAsync(QWidget *button);
    QCoro::Task<void> DeleteMessageAsync(QWidget *button, qint64 id);
    QCoro::Task<void> DeleteReportAsync(QWidget *button, qint64 id);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    bool _outbox = false;
    qint32 _messagePage = 0;
    qint64 _messageId = 0;
    std::optional<SendMessageRequest> _draft;
    qint32 _reportTab = 0;
    qint32 _reportPage = 0;
    qint64 _reportId = 0;
    bool _reportFromChat = false;

    // Held by every step that runs after a co_await or in a callback: gone with the screen.
    QObject _life;
};
