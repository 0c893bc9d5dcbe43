#pragma once

#include "ApiResult.h"
#include "ChatRecords.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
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
class QPushButton;
class TextField;

// The chat: the overlay over the village view (channel tabs, the lines, the composer),
// the orb on the HUD and the notifications panel, over one shared state.
class ChatScreen {
public:
    static constexpr int ChatPollMs = 4000;
    static constexpr int ChatGroupSeconds = 180;
    static constexpr int ChatBarPollMs = 8000;
    static constexpr int ChatBarLines = 20;
    static constexpr int ChatPreviewMs = 6000;

    static const QList<QPair<QString, QString>> ChatReasons;
    static const QHash<QString, QString> ChannelNames;
    static const QColor ChatGold;
    static const QColor ChatInk;
    static const QColor ChatDim;
    static const QRegularExpression Coordinates;

    explicit ChatScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~ChatScreen();
    ChatScreen(const ChatScreen &) = delete;
    ChatScreen &operator=(const ChatScreen &) = delete;

    bool IsShown() const { return _chatShown; }
    bool IsPolling() const { return _chatPolling; }

    void Open(qint64 shareReport);
    void Close();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);
    QCoro::Task<void> PollAsync();

    // The orb of the HUD and its hand-over.
    void MakeBar();
    QCoro::Task<void> PollBarAsync();
    void PickBarChannel(const QString &channel);
    void DrawBar();
    void TellMentions();
    void Preview(const ChatLineState &line);
    static QWidget *BarLine(const ChatLineState &line);
    // Puts the bubble beside the orb (it lives in "village": Qt clips a child to its parent).
    void PlaceBubble();
    // The notifications panel.
    void DrawNotify(const QList<NotifyItemState> &items);

    // The overlay's data flow.
    void ShowChatScreen();
    QCoro::Task<void> LoadChatAsync();
    void AddChatLines(QWidget *list, const QList<ChatLineState> &lines);
    void TakeChannels(const ChatPageResponse &page);
    bool AtChatBottom() const;
    void ChatDown(bool now);

    // Read marks, kept per channel in the stored preferences.
    static QString MarkKey(const QString &prefix, const QString &channel);
    static QString SeenKey(const QString &channel);
    static QString ToldKey(const QString &channel);
    // A stored mark as a number: blanks and a sign allowed, anything else 0.
    static qint64 ReadMark(const QString &key);
    static qint64 Seen(const QString &channel);
    static void MarkSeen(const QString &channel, qint64 id);
    bool Called(const QString &channel) const;
    bool Unread(const QString &channel) const;

    // The overlay's elements.
    QWidget *BuildChatScreen();
    QWidget *Composer();
    static QPushButton *HeadButton(const QString &name, const QString &text, std::function<void()> click);
    static QWidget *Banner(const QString &name, const QString &text);
    void DrawAbout();
    void RedrawTabs();
    QCoro::Task<void> SendChatAsync(TextField *text);
    QCoro::Task<void> ShowIgnoredAsync();

    // One entry of the list and the actions on it.
    QWidget *ChatRow(const ChatLineState &line, bool together);
    static QWidget *DayMark(qint64 at);
    static QWidget *SystemLine(const ChatLineState &line);
    static QWidget *BroadcastLine(const ChatLineState &line);
    QWidget *Mark(const ChatLineState &line);
    static QWidget *Spacer(int width);
    static QWidget *Stamp(const ChatLineState &line);
    static QString WriterName(const ChatLineState &line);
    static QColor RelationColour(const ChatLineState &line);
    static QColor TribeColour(qint32 tribe);
    // The first whole character of a name ("?" for none).
    static QString Initial(const QString &name);
    void AddPlaces(QWidget *chips, const QString &text, qint64 id);
    void Mention(const QString &name);
    void ToggleActs(QWidget *row, const ChatLineState &line);
    static QPushButton *ChatAct(const QString &name, const QString &text, std::function<void()> click);
    void Replace(QWidget *row, const ChatLineState &line);

    // For the village screen's tests and the orb.
    const QString &Channel() const { return _chatChannel; }
    qint64 Cursor() const { return _chatLast; }
    qint64 ReplyTo() const { return _chatReplyTo; }
    qint64 SharedReport() const { return _chatReport; }
    const QStringList &OpenChannels() const { return _chatOpen; }
    const QString &BarChannel() const { return _barChannel; }
    qint64 BarCursor() const { return _barLast; }
    const QList<ChatLineState> &BarLines() const { return _barLines; }

private:
    QWidget *Find(const QString &name) const;
    QWidget *List() const;
    void DrawAbout(QWidget *about);
    void ShowReasons(QWidget *acts, const ChatLineState &line);
    QCoro::Task<void> VoteAsync(QPointer<QWidget> row, ChatLineState line, qint32 pick);
    QCoro::Task<void> UnsayAsync(QPointer<QWidget> row, ChatLineState line);
    QCoro::Task<void> ComplainAsync(QPointer<QWidget> acts, qint64 id, QString code);
    QCoro::Task<void> IgnoreAsync(QPointer<QWidget> acts, ChatLineState line);
    QCoro::Task<void> UnignoreAsync(QPointer<QAbstractButton> button, qint64 playerId);
    void Reply(const ChatLineState &line);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    qint64 _chatLast = 0;
    qint64 _chatReplyTo = 0;
    QString _chatReplyName;
    qint64 _chatReport = 0;
    bool _chatPolling = false;
    QString _chatChannel = QStringLiteral("world");
    bool _chatShown = false;
    QPointer<QWidget> _chatScreen;
    qint64 _chatPrevWriter = 0;
    qint64 _chatPrevAt = 0;
    QString _chatPrevDay;
    QList<ChatLineState> _barLines;
    QHash<QString, qint64> _chatLatest;
    QStringList _chatOpen { QStringLiteral("world") };
    QString _barChannel = QStringLiteral("world");
    qint64 _barLast = 0;
    bool _barPolling = false;
    bool _barPrimed = false;
    qint64 _previewed = 0;
    qint32 _previewTicket = 0;
    QHash<QString, qint64> _chatMention;
    // Counts the orbs built: a poll started for an earlier orb is dropped.
    qint32 _barMade = 0;

    // Held by every step that runs after a co_await or in a callback: gone with the screen.
    QObject _life;
};
