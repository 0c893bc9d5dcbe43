#pragma once

#include "AsyncValue.h"
#include "ILiveSocket.h"

#include <QAbstractSocket>
#include <QObject>

#include <deque>
#include <memory>
#include <optional>

class QWebSocket;

// The live socket over QWebSocket. Frames are queued as they arrive and handed out in pieces
// of the caller's size. Every wake-up is posted, so the owner may drop the connection at any
// time, from inside a resumed wait too.
class WebSocketConnection final : public QObject, public ILiveSocket {
    Q_OBJECT

public:
    // The server's words are a few bytes: a larger frame or message closes the connection.
    static constexpr qint64 MaxFrameBytes = 4096;
    static constexpr qint64 MaxMessageBytes = 4096;
    // What the socket takes off the network in one turn of the event loop, so a flood of
    // frames is handled a slice at a time.
    static constexpr qint64 ReadSliceBytes = 16 * 1024;

    explicit WebSocketConnection(QObject *parent = nullptr);
    ~WebSocketConnection() override;

    QCoro::Task<void> ConnectAsync(QUrl address, std::stop_token ct) override;
    bool IsOpen() const override;
    QCoro::Task<LiveFrame> ReceiveAsync(qsizetype capacity, std::stop_token ct) override;

private:
    enum class State { Idle, Connecting, Open, Failed, Closed };
    struct Incoming {
        LiveFrame::Kind Type;
        QByteArray Bytes;
        bool Last;
    };

    void Arrive(LiveFrame::Kind type, QByteArray bytes, bool last);
    void OnConnected();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);
    void Notify();
    QCoro::Task<void> WaitAsync(std::stop_token ct);

    QWebSocket *_socket;
    State _state = State::Idle;
    bool _lost = false; // no more frames will arrive
    std::deque<Incoming> _incoming;
    qsizetype _offset = 0; // bytes of the front frame already handed out
    std::optional<AsyncValue<bool>> _wake;
};
