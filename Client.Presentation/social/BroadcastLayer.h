#pragma once

#include "ChatRecords.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class IVillageContext;
class IWorkSheet;
class QAbstractButton;
class QLabel;

// The broadcast bar under the top bar, the popup notices with the bell, and the
// "broadcasts" panel.
class BroadcastLayer {
public:
    struct Look {
        QString Label;
        QColor Colour;
    };
    static constexpr const char *DismissedKey = "kv.broadcasts.dismissed";
    static constexpr int DismissedKept = 100;
    static constexpr int RotateMs = 7000;
    static constexpr int RefreshMs = 60000;
    static constexpr int NoticePollSeconds = 20;
    static constexpr int NoticesShown = 2;
    static const QStringList BroadcastKinds;
    static const QHash<QString, Look> BroadcastLooks;

    explicit BroadcastLayer(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~BroadcastLayer();
    BroadcastLayer(const BroadcastLayer &) = delete;
    BroadcastLayer &operator=(const BroadcastLayer &) = delete;

    // Builds the bar, the notices box and the bell, and starts their timers.
    void Make();
    // The popup-notices container, null until Make built it.
    QWidget *Notices() const { return _notices; }
    QCoro::Task<void> RefreshAsync();
    QCoro::Task<void> PollNoticesAsync();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    // The bar.
    void ShowBroadcast();
    void NextBroadcast();
    void DismissBroadcast();
    // The ids dismissed on this device.
    static QSet<qint64> Dismissed();
    static Look LookOf(const QString &kind);
    const QList<BroadcastState> &Listed() const { return _broadcasts; }

    // The panel.
    void DrawBroadcasts(const BroadcastsResponse &page, const std::optional<QueueStatsResponse> &queue);
    QWidget *ComposeCard();
    static QWidget *QueueCard(const QueueStatsResponse &q);
    // The hours field as sent: a finite number as typed, else 24.
    static double Hours(const QString &text);

    // Notices.
    static bool Urgent(const QString &type);
    static QString NoticeKind(const QString &type);
    static QString NoticeIcon(const QString &type);
    static QString NoticeKey(const NotifyItemState &item);
    void ShowNotice(const NotifyItemState &item);
    bool Primed() const { return _noticesPrimed; }

private:
    QWidget *Find(const QString &name) const;
    void MakeNotices();
    QCoro::Task<void> StopAsync(QPointer<QAbstractButton> button, qint64 id);
    QCoro::Task<void> PublishAsync(QPointer<QAbstractButton> button);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    QPointer<QWidget> _broadcastBar;
    QPointer<QLabel> _broadcastKind;
    QPointer<QLabel> _broadcastText;
    QList<BroadcastState> _broadcasts;
    qint32 _broadcastAt = 0;
    QString _composeKind = QStringLiteral("admin");

    QPointer<QWidget> _notices;
    QPointer<QLabel> _bellCount;
    QSet<QString> _seenNotices;
    bool _noticesPrimed = false;
    bool _noticePolling = false;

    // Held by every step that runs after a co_await or in a callback: gone with the screen.
    QObject _life;
};
