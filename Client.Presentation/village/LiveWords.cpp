/*
 * Turns words from the live channel into server reads and draws the connection bars. A word goes
 * from OnLive to FoldLive, which runs its kind at once, delays it or drops it, and then to
 * RunLive, which notes the time and starts the read. Pings take a separate path, from StartPings
 * through PingAsync to ShowSignal, which draws nothing until MakeSignal has built the bars.
 */
#include "village/LiveWords.h"

#include "ApiClient.h"
#include "LiveChannel.h"
#include "social/BroadcastLayer.h"
#include "social/ChatScreen.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "village/VillageScreen.h"

#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The live channel's handler: the newest screen's words; a retiring screen knows it by its owner.
struct LiveHandler {
    // Only compared by address, never dereferenced; calls go through the QPointer, which turns
    // null when the object dies.
    const LiveWords *owner;
    QPointer<LiveWords> words;
    void operator()(const QString &word) const
    {
        if (words)
            words->OnLive(word);
    }
};

} // namespace

LiveWords::LiveWords(VillageScreen &screen, LiveChannel *live)
    : _v(screen)
{
    if (live) {
        _live = live;
        live->Handler = LiveHandler { this, this };
    }
}

LiveWords::~LiveWords()
{
    // A newer screen may have installed its handler on the same channel already, so the handler is
    // cleared only if it still names this object. Clearing it regardless would cut the newer
    // screen off.
    if (_live)
        if (const auto *h = _live->Handler.target<LiveHandler>(); h && h->owner == this)
            _live->Handler = nullptr;
}

void LiveWords::OnLive(const QString &word)
{
    // Words that arrive while the village view is not in the UI are dropped.
    if (!_v.Shown())
        return;
    if (word == QLatin1String("broadcast")) {
        FoldLive(LiveWork::Broadcasts, 0);
        return;
    }
    // Every word except "broadcast" starts two folds. "chat" polls the chat with no delay and the
    // notices 1.5 s later; any other word rereads the village after 300 ms, so a burst shares one
    // read.
    FoldLive(LiveWork::Notices, 1500);
    FoldLive(word == QLatin1String("chat") ? LiveWork::Chat : LiveWork::Read,
        word == QLatin1String("chat") ? 0 : 300);
}

void LiveWords::FoldLive(LiveWork kind, int delayMs)
{
    LiveFold &fold = _liveFolds[int(kind)];
    QWidget *root = _v.Root();
    // Dropping the word loses nothing while a run is pending, because that run reads after the
    // word arrived.
    if (fold.pending || !root)
        return;
    // The longer of the asked delay and the rest of the gap wins. With a last run at 10.0, now
    // 10.5 and a delay of 300 ms, it is max(0.3, 1.5), so 1.5 s. The initial ranAt of -1e9 leaves
    // no gap before the first run.
    const double wait = std::max(delayMs / 1000.0, fold.ranAt + LiveGapSeconds - VillageScreen::Now());
    if (wait <= 0) {
        RunLive(kind);
        return;
    }
    fold.pending = true;
    QPointer<LiveWords> self(this);
    // Rounded up so that the timer is not set shorter than the gap.
    ElementTimer::After(root, int(std::ceil(wait * 1000)), [self, kind] {
        if (!self)
            return;
        // Cleared before the Shown check; otherwise a view hidden at that moment would block this
        // kind from then on.
        self->_liveFolds[int(kind)].pending = false;
        if (self->_v.Shown())
            self->RunLive(kind);
    });
}

void LiveWords::RunLive(LiveWork kind)
{
    _liveFolds[int(kind)].ranAt = VillageScreen::Now();
    QPointer<VillageScreen> self(&_v);
    switch (kind) {
    case LiveWork::Read:
        _v.Reread();
        return;
    case LiveWork::Notices:
        _v.Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->Screen<BroadcastLayer>().PollNoticesAsync();
        });
        return;
    case LiveWork::Chat: {
        const ChatScreen *chat = _v.Screens().Made<ChatScreen>();
        // Decided before the work is handed over. A chat that is missing, hidden or already
        // polling gets the bar poll instead.
        const bool openChat = chat && chat->IsShown() && !chat->IsPolling();
        _v.Run([self, openChat]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            if (openChat)
                co_await self->Screen<ChatScreen>().PollAsync();
            else
                co_await self->Screen<ChatScreen>().PollBarAsync();
        });
        return;
    }
    case LiveWork::Broadcasts:
        _v.Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->Screen<BroadcastLayer>().RefreshAsync();
        });
        return;
    }
}

void LiveWords::StartPings(QWidget *view)
{
    QPointer<LiveWords> self(this);
    ElementTimer::Every(view, 5000, [self] {
        if (!self)
            return false;
        // The work gets its own weak pointer, since this object may be gone by the time the
        // coroutine body runs.
        QPointer<LiveWords> words = self;
        self->_v.Run([words]() -> QCoro::Task<void> {
            if (words)
                co_await words->PingAsync();
        });
        return true;
    });
}

void LiveWords::MakeSignal()
{
    QWidget *gold = _v.Find(QStringLiteral("gold"));
    // An existing "signal" child makes a repeated call do nothing, so the bars are not added
    // twice.
    if (!gold || Element::Q(gold, QStringLiteral("signal")))
        return;
    auto *signal = Box::Row();
    signal->setObjectName(QStringLiteral("signal"));
    Classes::Set(signal, QStringLiteral("signal"));
    Element::IgnorePointer(signal);
    for (int i = 1; i <= 3; ++i) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("signal-bar-%1").arg(i));
        bar->setAttribute(Qt::WA_StyledBackground);
        Classes::Set(bar, QStringLiteral("signal-bar signal-bar-%1").arg(i));
        Element::Add(signal, bar);
    }
    if (!gold->layout()) {
        auto *lay = new QHBoxLayout(gold);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    Element::Add(gold, signal);
    _signal = signal;
}

void LiveWords::ShowSignal(std::optional<qint64> ms)
{
    if (!_signal)
        return;
    // 150 ms lights three bars, 151 to 400 two, 401 and above one; no value, meaning no answer,
    // lights none.
    const int bars = !ms ? 0 : *ms <= 150 ? 3 : *ms <= 400 ? 2 : 1;
    Classes::Enable(_signal, QStringLiteral("signal-gone"), !ms);
    Classes::Enable(_signal, QStringLiteral("signal-slow"), ms && *ms > 400);
    _signal->setToolTip(ms ? QStringLiteral("سرعة الخادم: ") + QString::number(*ms) + QStringLiteral(" ms")
                           : QStringLiteral("لا اتّصال بالخادم"));
    for (int i = 1; i <= 3; ++i)
        if (QWidget *bar = Element::Q(_signal, QStringLiteral("signal-bar-%1").arg(i)))
            Classes::Enable(bar, QStringLiteral("lit"), bars >= i);
}

QCoro::Task<void> LiveWords::PingAsync()
{
    ApiClient *api = _v.Api();
    if (!api)
        co_return;
    // Checked after the await, because the screen can close while the ping is under way.
    const Guard alive { this, api };
    const std::optional<qint64> ms = co_await api->PingAsync(_v.Ct());
    if (alive)
        ShowSignal(ms);
}
