/*
 * Serves scripted HTTP and a live WebSocket on one port. Requests outside the live path reach
 * Answer, which records them, picks a reply and sends it through the responder, or writes raw
 * bytes to the TCP socket when the reply is meant to break the protocol or stream. Accepted
 * sockets sit in _live, owned by the server until they disconnect, and the Send methods go to
 * those in the list. The flooding methods hand Pump a generator that it calls as a connection
 * drains.
 */
#include "FakeGameServer.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>
#include <QUrlQuery>

namespace {

QString MethodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("OTHER");
    }
}

QString Key(const QString &method, const QString &path)
{
    // Builds "GET /api/v1/info". Both On and Answer go through here, so a route's method must be
    // spelled as MethodName returns it.
    return method + u' ' + path;
}

} // namespace

QByteArray FakeGameServer::Request::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    // A missing header and an empty one look the same here; HasHeader tells them apart.
    return {};
}

bool FakeGameServer::Request::HasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

FakeGameServer::FakeGameServer(QObject *parent)
    : QObject(parent)
{
    // The upgrade request needs a matching route of the responder form that writes nothing.
    _server.route(QStringLiteral("/api/v1/live"),
        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            // Counted before the refusal is decided.
            ++LiveUpgrades;
            const QString ticket
                = QUrlQuery(request.url()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
            // Answering the upgrade request is what refuses it.
            if (RefuseLiveUpgrade && RefuseLiveUpgrade(ticket))
                responder.write(QHttpServerResponder::StatusCode::Forbidden);
        });
    // Looking routes up in Answer, rather than registering them with QHttpServer, lets a test add
    // or replace them while the server is listening.
    _server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        Answer(request, std::move(responder));
    });
    connect(&_server, &QAbstractHttpServer::newWebSocketConnection, this, &FakeGameServer::TakeSockets);
}

FakeGameServer::~FakeGameServer()
{
    // Without this, a socket closing as it is destroyed would run the disconnected handler, which
    // erases from _live while clear() is walking it.
    for (auto &socket : _live)
        socket->disconnect(this);
    _live.clear();
}

bool FakeGameServer::Listen(quint16 port)
{
    // listen gives the bound port, or 0 on failure. BaseUrl is usable only after this.
    _port = _server.listen(QHostAddress(QHostAddress::LocalHost), port);
    return _port != 0;
}

QString FakeGameServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(_port);
}

void FakeGameServer::On(const QString &method, const QString &path, Route route)
{
    _routes.insert(Key(method, path), std::move(route));
}

void FakeGameServer::On(const QString &method, const QString &path, int status, QByteArray body)
{
    On(method, path, [status, body](const Request &) { return Reply { status, body, {}, 0, false }; });
}

QList<FakeGameServer::Request> FakeGameServer::To(const QString &path) const
{
    QList<Request> out;
    // Received paths carry no query, so requests that differ only in it all match.
    for (const Request &r : Received)
        if (r.Path == path)
            out.append(r);
    return out;
}

void FakeGameServer::Answer(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    Request r;
    r.Method = MethodName(request.method());
    r.Path = request.url().path();
    r.Query = request.url().query(QUrl::FullyEncoded);
    r.Body = request.body();
    r.Headers = request.headers();
    // Recorded and announced before a route is chosen, so unrouted, held and broken requests count
    // too, and a directly connected slot can still set the route for this very request.
    Received.append(r);
    Q_EMIT RequestReceived(r.Method, r.Path);

    // Stands unless an exact route or, failing that, the fallback replaces it.
    Reply reply { 404, QByteArrayLiteral(R"({"code":"not_found","message":"no route"})"), {}, 0, false };
    if (auto it = _routes.constFind(Key(r.Method, r.Path)); it != _routes.constEnd())
        reply = (*it)(r);
    else if (_fallback)
        reply = _fallback(r);

    // A responder can be moved but not copied. Sharing it lets the held list or a delayed send
    // keep it beyond this call.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (reply.Hold) {
        // Keeping the responder leaves the request open and unanswered.
        _held.push_back(held);
        return;
    }
    // A streamed body goes the raw way even in Whole mode.
    if (reply.Mode != Wire::Whole || reply.StreamBytes > 0) {
        // The client may hang up during the delay; the pointer then turns null and nothing is
        // written.
        const QPointer<QTcpSocket> socket(held->socket());
        auto raw = [this, socket, reply] {
            if (socket)
                Misbehave(socket, reply);
        };
        if (reply.DelayMs > 0)
            QTimer::singleShot(reply.DelayMs, this, raw);
        else
            raw();
        return;
    }
    auto send = [held, reply] {
        bool hasType = false;
        held->writeStatusLine(QHttpServerResponder::StatusCode(reply.Status));
        for (const auto &[k, v] : reply.Headers) {
            held->writeHeader(k, v);
            hasType = hasType || k.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        // JSON is assumed only for a body whose route named no type, so an empty reply carries no
        // Content-Type.
        if (!hasType && !reply.Body.isEmpty())
            held->writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.Body.size()));
        held->writeBody(reply.Body);
    };
    // With no delay the reply is written before Answer returns. With one, the timer is tied to
    // this server and is dropped with it.
    if (reply.DelayMs > 0)
        QTimer::singleShot(reply.DelayMs, this, send);
    else
        send();
}

void FakeGameServer::Misbehave(QTcpSocket *socket, const Reply &reply)
{
    // NoAnswer and Garbage are settled first and ignore StreamBytes; further down, StreamBytes
    // wins over CutBody and Trickle.
    if (reply.Mode == Wire::NoAnswer) {
        socket->disconnectFromHost();
        return;
    }
    if (reply.Mode == Wire::Garbage) {
        socket->write(reply.Body);
        // disconnectFromHost first lets the bytes already written go out.
        socket->disconnectFromHost();
        return;
    }
    const qint64 length = reply.StreamBytes > 0 ? reply.StreamBytes : reply.Body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + " X\r\n";
    for (const auto &[k, v] : reply.Headers)
        head += k + ": " + v + "\r\n";
    // A stream without an announced length ends only by the close, so the header says so and
    // Stream is told to close at the end.
    if (reply.StreamBytes == 0 || reply.Announce)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    else
        head += "Connection: close\r\n";
    socket->write(head + "\r\n");
    if (reply.StreamBytes > 0) {
        Stream(socket, reply.StreamBytes, !reply.Announce);
    } else if (reply.Mode == Wire::CutBody) {
        // The header announced the full size: of a 10-byte body, 10 are promised and 5 sent.
        socket->write(reply.Body.left(reply.Body.size() / 2));
        socket->disconnectFromHost();
    } else if (reply.Mode == Wire::Trickle) {
        Trickle(socket, reply.Body, reply.TrickleMs);
    }
}

void FakeGameServer::Stream(QTcpSocket *socket, qint64 bytes, bool close)
{
    // Made as the socket takes them, so the server itself holds little.
    static constexpr qint64 Chunk = 256 * 1024;
    // connect keeps its own copy of the lambda, so the count is shared to let both copies work
    // down one total.
    auto left = std::make_shared<qint64>(bytes);
    const QPointer<QTcpSocket> guard(socket);
    auto more = [guard, left, close] {
        if (!guard)
            return;
        // Tops the socket up while under 256 KiB are waiting, then leaves the rest to
        // bytesWritten. Less than 512 KiB is ever queued; 600 KiB goes out in pieces of 256, 256
        // and 88.
        while (*left > 0 && guard->bytesToWrite() < Chunk) {
            const qint64 n = qMin(Chunk, *left);
            guard->write(QByteArray(n, 'x'));
            *left -= n;
        }
        // bytesWritten fires again while the last bytes drain; the -1 makes sure the close is
        // asked for once.
        if (*left == 0 && close) {
            *left = -1;
            guard->disconnectFromHost();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void FakeGameServer::Trickle(QTcpSocket *socket, QByteArray bytes, int everyMs)
{
    // The timer is a child of the socket and dies with it, so the lambda may hold the plain
    // pointer. After the last byte it stops and the connection stays open.
    auto *timer = new QTimer(socket);
    auto at = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, at] {
        if (*at >= bytes.size()) {
            timer->stop();
            return;
        }
        socket->write(bytes.mid(*at, 1));
        ++*at;
    });
    timer->start(everyMs);
}

void FakeGameServer::TakeSockets()
{
    // One signal may stand for several waiting connections, so all are drained.
    while (_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = _server.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        const QString ticket
            = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
        // A refused upgrade was answered 403, but the socket server may still have taken it.
        if ((AcceptLive && !AcceptLive(ticket)) || (RefuseLiveUpgrade && RefuseLiveUpgrade(ticket))) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            // Leaving the loop body would destroy the socket at once; deleteLater hands that to
            // the event loop.
            socket.release()->deleteLater();
            continue;
        }
        QWebSocket *raw = socket.get();
        connect(raw, &QWebSocket::disconnected, this, [this, raw] {
            for (auto it = _live.begin(); it != _live.end(); ++it) {
                if (it->get() == raw) {
                    // The socket is the sender of the signal being handled, so it must not be
                    // deleted here. The break matters as well, since erase invalidates the
                    // iterator.
                    it->release()->deleteLater();
                    _live.erase(it);
                    break;
                }
            }
        });
        _live.push_back(std::move(socket));
        // Emitted once the socket is listed, so a slot can answer with SendWord straight away.
        Q_EMIT LiveConnected(ticket);
    }
}

int FakeGameServer::LiveCount() const
{
    return int(_live.size());
}

void FakeGameServer::SendWord(const QString &word)
{
    for (auto &socket : _live)
        socket->sendTextMessage(word);
}

void FakeGameServer::SendBinary(const QByteArray &data)
{
    for (auto &socket : _live)
        socket->sendBinaryMessage(data);
}

void FakeGameServer::SendFragments(const QStringList &parts)
{
    // Qt splits a message into frames of outgoingFrameSize: send parts of equal size.
    for (auto &socket : _live) {
        const QString whole = parts.join(QString());
        // The first part alone sets the frame size, in UTF-8 bytes: "abc", "d", "ef" go out as
        // "abc" and "def". The minimum of 1 covers no parts or an empty first one.
        const qsizetype size = parts.isEmpty() ? 1 : qMax<qsizetype>(1, parts.first().toUtf8().size());
        const quint64 before = socket->outgoingFrameSize();
        socket->setOutgoingFrameSize(quint64(size));
        socket->sendTextMessage(whole);
        // Put back so that later messages are framed as before.
        socket->setOutgoingFrameSize(before);
    }
}

namespace {

// A frame from the server: never masked.
QByteArray FrameHead(bool final, quint8 opcode, qint64 length)
{
    QByteArray head;
    // The top bit marks the last frame of a message and the low bits hold the opcode: a complete
    // text frame starts with 0x81.
    head += char((final ? 0x80 : 0) | opcode);
    // Short lengths fit in one byte; 126 and 127 announce a 2-byte or 8-byte length, high byte
    // first. 300 becomes 126, 0x01, 0x2C.
    if (length < 126) {
        head += char(length);
    } else if (length <= 0xffff) {
        head += char(126);
        head += char(length >> 8);
        head += char(length & 0xff);
    } else {
        head += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            head += char((length >> shift) & 0xff);
    }
    return head;
}

} // namespace

void FakeGameServer::Pump(std::function<QByteArray()> next)
{
    static constexpr qint64 Backlog = 1024 * 1024;
    for (auto &live : _live) {
        // The connection under the WebSocket stays the HTTP server's: found by its peer.
        QTcpSocket *tcp = nullptr;
        // The client's address and port are the same for the TCP connection and the WebSocket over
        // it, which identifies the pair.
        for (QTcpSocket *candidate : _server.findChildren<QTcpSocket *>())
            if (candidate->peerPort() == live->peerPort() && candidate->peerAddress() == live->peerAddress())
                tcp = candidate;
        if (!tcp)
            continue;
        const QPointer<QTcpSocket> guard(tcp);
        auto more = [guard, next]() {
            while (guard && guard->state() == QAbstractSocket::ConnectedState
                && guard->bytesToWrite() < Backlog) {
                const QByteArray chunk = next();
                // Later bytesWritten signals ask again, so next must go on returning empty once it
                // is done.
                if (chunk.isEmpty())
                    return;
                guard->write(chunk);
            }
        };
        connect(tcp, &QTcpSocket::bytesWritten, tcp, more);
        more();
    }
}

void FakeGameServer::FloodLive(qint64 frames, const QByteArray &word, const QByteArray &last)
{
    const QByteArray frame = FrameHead(true, 0x1, word.size()) + word;
    const QByteArray tail = FrameHead(true, 0x1, last.size()) + last;
    static constexpr qint64 PerChunk = 4096;
    auto left = std::make_shared<qint64>(frames);
    Pump([frame, tail, left]() {
        // The count reaches 0 after the last batch, which yields the closing frame; -1 then ends
        // the pump. 10,000 frames go out as 4096, 4096 and 1808, then last. With frames 0 only
        // last is sent.
        if (*left == 0) {
            *left = -1;
            return tail;
        }
        if (*left < 0)
            return QByteArray();
        const qint64 n = qMin(PerChunk, *left);
        *left -= n;
        return frame.repeated(n);
    });
}

void FakeGameServer::SendHugeFrame(qint64 bytes)
{
    auto left = std::make_shared<qint64>(bytes);
    auto head = std::make_shared<bool>(true);
    Pump([left, head]() {
        if (*head) {
            *head = false;
            // Must come before any payload is taken off, because the head announces the full size
            // still in left.
            return FrameHead(true, 0x1, *left);
        }
        // When nothing is left n is 0, and the empty array ends the pump.
        const qint64 n = qMin<qint64>(256 * 1024, *left);
        *left -= n;
        return QByteArray(n, 'x');
    });
}

void FakeGameServer::SendEndlessMessage(qint64 bytes, int frameBytes)
{
    auto left = std::make_shared<qint64>(bytes);
    auto first = std::make_shared<bool>(true);
    Pump([left, first, frameBytes]() {
        QByteArray chunk;
        while (*left > 0 && chunk.size() < 256 * 1024) {
            // frameBytes must be above 0, or left would never fall. 10 bytes in frames of 4 go out
            // as 4, 4 and 2.
            const qint64 n = qMin<qint64>(frameBytes, *left);
            // The first frame is marked as text and the rest as continuations. With no final bit
            // on any, the receiver has to keep waiting for the end.
            chunk += FrameHead(false, *first ? 0x1 : 0x0, n) + QByteArray(n, 'x');
            *first = false;
            *left -= n;
        }
        return chunk;
    });
}

void FakeGameServer::CloseLive()
{
    for (auto &socket : _live)
        socket->close();
}
