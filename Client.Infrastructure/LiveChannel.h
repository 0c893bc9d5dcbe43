#pragma once

#include "ILiveSocket.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Keeps the server's push socket open while the player is in the game: asks for a ticket,
// connects with it, hands each word to Handler on the thread that started it, and
// reconnects with growing waits after any loss. It sends nothing.
class LiveChannel final : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxBackoffSeconds = 30;
    // One receive buffer per connection; a longer message yields only its last piece.
    static constexpr qsizetype BufferSize = 64;
    // Words posted and not yet handled: a word already among them is not posted again, and
    // beyond this many different ones a flood's words are dropped.
    static constexpr qsizetype MaxPendingWords = 32;

    // Gives a ticket, or none when it could not get one.
    using TicketSource = std::function<QCoro::Task<std::optional<QString>>(std::stop_token)>;
    using SocketFactory = std::function<std::unique_ptr<ILiveSocket>()>;

    // sockets: makes one socket per attempt; WebSocketConnection when not given.
    LiveChannel(
        QString apiBaseUrl, TicketSource ticket, SocketFactory sockets = {}, QObject *parent = nullptr);
    ~LiveChannel() override;

    // Stops a running loop, then starts a new one; call on the main thread.
    void Start();
    void Stop();

    // Receives each word; looked up when the posted call runs.
    std::function<void(const QString &word)> Handler;
    // True from a successful connect until that socket is given up.
    bool Connected() const { return _connected; }

private:
    QCoro::Task<void> RunAsync(std::stop_token ct);
    QCoro::Task<void> ListenAsync(ILiveSocket &socket, std::stop_token ct);
    void Deliver(const QString &word);
    QUrl Address(const QString &ticket) const;

    QString _socketBase;
    TicketSource _ticket;
    SocketFactory _sockets;
    QPointer<QObject> _main; // the starting thread's event dispatcher, or none
    std::optional<std::stop_source> _life;
    bool _connected = false;
    QStringList _pending;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
