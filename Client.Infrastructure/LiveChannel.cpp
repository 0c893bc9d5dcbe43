#include "LiveChannel.h"

#include "Logging.h"
#include "Cancellation.h"
#include "Clock.h"
#include "WebSocketConnection.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace {

// The socket address carries the ticket: nothing here logs it.
QString SocketBase(QString base)
{
    if (!base.endsWith(u'/'))
        base += u'/';
    if (base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QLatin1String("wss://") + base.mid(8);
    if (base.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return QLatin1String("ws://") + base.mid(7);
    return base;
}

} // namespace

LiveChannel::LiveChannel(QString apiBaseUrl, TicketSource ticket, SocketFactory sockets, QObject *parent)
    : QObject(parent)
    , _socketBase(SocketBase(std::move(apiBaseUrl)))
    , _ticket(std::move(ticket))
    , _sockets(std::move(sockets))
{
    if (!_sockets)
        _sockets = [] { return std::make_unique<WebSocketConnection>(); };
}

LiveChannel::~LiveChannel()
{
    Stop();
    _alive.reset();
}

void LiveChannel::Start()
{
    Stop();
    _main = QThread::currentThread()->eventDispatcher();
    _life.emplace();
    RunAsync(_life->get_token()); // runs on its own; Stop ends it
}

void LiveChannel::Stop()
{
    if (_life) {
        _life->request_stop();
        _life.reset();
    }
    _connected = false;
}

QUrl LiveChannel::Address(const QString &ticket) const
{
    return QUrl(_socketBase + QLatin1String("api/v1/live?ticket=")
        + QString::fromLatin1(QUrl::toPercentEncoding(ticket)));
}

QCoro::Task<void> LiveChannel::RunAsync(std::stop_token ct)
{
    const std::weak_ptr<int> alive = _alive;
    // Only this loop's own cancellation ends it; a loop that was replaced leaves the state alone.
    int wait = 1;
    while (!ct.stop_requested()) {
        bool unexpected = false;
        try {
            const TicketSource ticketSource = _ticket;
            const std::optional<QString> ticket = co_await ticketSource(ct);
            if (alive.expired())
                co_return;
            if (ticket && !ct.stop_requested()) {
                const std::unique_ptr<ILiveSocket> socket = _sockets();
                try {
                    co_await socket->ConnectAsync(Address(*ticket), ct);
                    if (alive.expired())
                        co_return;
                    if (!ct.stop_requested())
                        _connected = true;
                    wait = 1;
                    co_await ListenAsync(*socket, ct);
                } catch (const LiveSocketError &) {
                    // a refused connect or a lost connection: the next attempt follows
                } catch (const OperationCancelled &) {
                }
                if (alive.expired())
                    co_return;
            }
        } catch (...) {
            // An unreadable ticket reply or any other fault counts as one failed attempt.
            unexpected = true;
        }
        if (alive.expired())
            co_return;
        if (ct.stop_requested())
            co_return;
        if (unexpected)
            qCWarning(lcLive) << "live channel attempt failed unexpectedly; retrying in" << wait << "s";
        _connected = false;
        try {
            co_await Time().DelayAsync(wait * 1000, ct);
        } catch (const OperationCancelled &) {
            co_return;
        }
        if (alive.expired())
            co_return;
        wait = std::min(wait * 2, MaxBackoffSeconds);
    }
}

QCoro::Task<void> LiveChannel::ListenAsync(ILiveSocket &socket, std::stop_token ct)
{
    const std::weak_ptr<int> alive = _alive;
    while (socket.IsOpen() && !ct.stop_requested()) {
        const LiveFrame frame = co_await socket.ReceiveAsync(BufferSize, ct);
        if (alive.expired())
            throw OperationCancelled();
        if (frame.Type == LiveFrame::Kind::Close)
            co_return;
        // A text frame that does not end its message, and every binary frame, carry no word.
        if (frame.Type != LiveFrame::Kind::Text || !frame.EndOfMessage)
            continue;
        Deliver(QString::fromUtf8(frame.Bytes));
    }
}

void LiveChannel::Deliver(const QString &word)
{
    const QPointer<LiveChannel> self(this);
    auto call = [self, word] {
        if (!self)
            return;
        self->_pending.removeOne(word);
        if (!self->Handler)
            return;
        const auto handler = self->Handler; // the handler may replace itself
        handler(word);
    };
    if (!_main) {
        call();
        return;
    }
    // A word that waits to be handled says nothing new when it comes again.
    if (_pending.contains(word) || _pending.size() >= MaxPendingWords)
        return;
    _pending.append(word);
    QMetaObject::invokeMethod(_main.data(), call, Qt::QueuedConnection);
}
