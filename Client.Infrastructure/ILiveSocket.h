#pragma once

#include <QByteArray>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <stdexcept>
#include <stop_token>

// One receive of the live socket: at most the asked number of bytes of one frame.
struct LiveFrame {
    enum class Kind { Text, Binary, Close };
    Kind Type = Kind::Close;
    QByteArray Bytes;
    // Set on the piece that ends a message: the last piece of its final frame.
    bool EndOfMessage = true;
};

// A failure of the socket itself: a refused or failed connect, a lost connection.
class LiveSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The WebSocket client under the live channel; it sends nothing but what the protocol needs.
class ILiveSocket {
public:
    virtual ~ILiveSocket() = default;

    // Ends when the socket is open; LiveSocketError when it cannot be opened,
    // OperationCancelled when ct is cancelled first.
    virtual QCoro::Task<void> ConnectAsync(QUrl address, std::stop_token ct) = 0;
    // Open from a successful connect until a close frame has been received or the connection is lost.
    virtual bool IsOpen() const = 0;
    // The next piece of at most capacity bytes: a frame larger than that comes in several pieces.
    // A close frame comes as Kind::Close; a lost connection ends with LiveSocketError.
    virtual QCoro::Task<LiveFrame> ReceiveAsync(qsizetype capacity, std::stop_token ct) = 0;
};
