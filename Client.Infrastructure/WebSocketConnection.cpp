/*
 * Turns QWebSocket's signals into coroutines that connect once and then read frames piece by
 * piece. The slots change _state, _lost and the _incoming queue and then call Notify; ConnectAsync
 * and ReceiveAsync look at that state in a loop and sleep in WaitAsync between looks. ConnectAsync
 * has to succeed before ReceiveAsync is called, and one object serves one connection. Frames
 * queued before a loss are still handed out before the loss is thrown.
 */
#include "WebSocketConnection.h"

#include <QNetworkRequest>
#include <QWebSocket>

WebSocketConnection::WebSocketConnection(QObject *parent)
    : QObject(parent)
    , _socket(new QWebSocket())
{
    _socket->setMaxAllowedIncomingFrameSize(quint64(MaxFrameBytes));
    _socket->setMaxAllowedIncomingMessageSize(quint64(MaxMessageBytes));
    _socket->setReadBufferSize(ReadSliceBytes);
    connect(_socket, &QWebSocket::connected, this, &WebSocketConnection::OnConnected);
    connect(_socket, &QWebSocket::disconnected, this, &WebSocketConnection::OnDisconnected);
    connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        &WebSocketConnection::OnError);
    // Text goes back to UTF-8 so that capacity and _offset count bytes for both kinds; a piece may
    // therefore end inside a character.
    connect(_socket, &QWebSocket::textFrameReceived, this,
        [this](const QString &frame, bool last) { Arrive(LiveFrame::Kind::Text, frame.toUtf8(), last); });
    connect(_socket, &QWebSocket::binaryFrameReceived, this,
        [this](const QByteArray &frame, bool last) { Arrive(LiveFrame::Kind::Binary, frame, last); });
}

WebSocketConnection::~WebSocketConnection()
{
    // The owner may let go while the socket is inside one of its own signals: cut it off
    // now, delete it from the event loop.
    _socket->disconnect(this);
    _socket->abort();
    _socket->deleteLater();
}

QCoro::Task<void> WebSocketConnection::ConnectAsync(QUrl address, std::stop_token ct)
{
    ThrowIfCancelled(ct);
    if (_state != State::Idle)
        throw LiveSocketError("the socket was used before");
    _state = State::Connecting;
    _socket->open(QNetworkRequest(address));
    // A wake-up says only that something changed, so the state is read again each time.
    while (_state == State::Connecting)
        co_await WaitAsync(ct);
    if (_state != State::Open)
        throw LiveSocketError("the connection could not be opened");
}

bool WebSocketConnection::IsOpen() const
{
    return _state == State::Open;
}

QCoro::Task<LiveFrame> WebSocketConnection::ReceiveAsync(qsizetype capacity, std::stop_token ct)
{
    // With a capacity of 0 a frame would give empty pieces without end.
    capacity = qMax<qsizetype>(1, capacity);
    for (;;) {
        ThrowIfCancelled(ct);
        if (_state != State::Open)
            throw LiveSocketError("the socket is not open");
        if (!_incoming.empty()) {
            Incoming &front = _incoming.front();
            LiveFrame piece;
            piece.Type = front.Type;
            if (front.Type == LiveFrame::Kind::Close) {
                // The state turns Closed only when the reader reaches this entry; the next call
                // then throws.
                _incoming.pop_front();
                _state = State::Closed;
                co_return piece;
            }
            // A 100-byte frame read with capacity 64 gives 64 bytes, then 36, and only the second
            // piece carries the frame's Last. An empty frame gives one empty piece.
            const qsizetype n = qMin(capacity, front.Bytes.size() - _offset);
            piece.Bytes = front.Bytes.mid(_offset, n);
            _offset += n;
            piece.EndOfMessage = false;
            if (_offset >= front.Bytes.size()) {
                piece.EndOfMessage = front.Last;
                _incoming.pop_front();
                _offset = 0;
            }
            co_return piece;
        }
        if (_lost)
            throw LiveSocketError("the connection was lost");
        co_await WaitAsync(ct);
    }
}

void WebSocketConnection::Arrive(LiveFrame::Kind type, QByteArray bytes, bool last)
{
    if (_lost)
        return;
    _incoming.push_back(Incoming { type, std::move(bytes), last });
    Notify();
}

void WebSocketConnection::OnConnected()
{
    if (_state == State::Connecting)
        _state = State::Open;
    Notify();
}

void WebSocketConnection::OnDisconnected()
{
    if (_state == State::Connecting) {
        _state = State::Failed;
    } else if (_state == State::Open && !_lost) {
        // Qt answers the peer's close frame itself and then reports the disconnect.
        _incoming.push_back(Incoming { LiveFrame::Kind::Close, {}, true });
    }
    _lost = true;
    Notify();
}

void WebSocketConnection::OnError(QAbstractSocket::SocketError)
{
    // A loss noted here makes OnDisconnected queue no close entry, so the reader gets the
    // exception instead. While the socket is still connected, the loss is left to OnDisconnected.
    if (_state == State::Connecting)
        _state = State::Failed;
    else if (!_lost && _socket->state() != QAbstractSocket::ConnectedState)
        _lost = true;
    Notify();
}

void WebSocketConnection::Notify()
{
    if (!_wake)
        return;
    // _wake is cleared before the post, so a later wait gets a fresh value. The call holds its own
    // copy, because the resumed reader may delete this object; if it is deleted earlier, Qt drops
    // the call.
    AsyncValue<bool> wake = *_wake;
    _wake.reset();
    QMetaObject::invokeMethod(
        this, [wake]() mutable { wake.Set(true); }, Qt::QueuedConnection);
}

QCoro::Task<void> WebSocketConnection::WaitAsync(std::stop_token ct)
{
    if (!_wake)
        _wake.emplace();
    const AsyncValue<bool> wake = *_wake;
    co_await wake.Wait(ct);
}
