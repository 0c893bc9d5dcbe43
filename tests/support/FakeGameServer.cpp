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
    return method + u' ' + path;
}

} // namespace

QByteArray FakeGameServer::Request::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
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
            ++LiveUpgrades;
            const QString ticket
                = QUrlQuery(request.url()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
            // Answering the upgrade request is what refuses it.
            if (RefuseLiveUpgrade && RefuseLiveUpgrade(ticket))
                responder.write(QHttpServerResponder::StatusCode::Forbidden);
        });
    _server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        Answer(request, std::move(responder));
    });
    connect(&_server, &QAbstractHttpServer::newWebSocketConnection, this, &FakeGameServer::TakeSockets);
}

FakeGameServer::~FakeGameServer()
{
    for (auto &socket : _live)
        socket->disconnect(this);
    _live.clear();
}

bool FakeGameServer::Listen(quint16 port)
{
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
    Received.append(r);
    Q_EMIT RequestReceived(r.Method, r.Path);

    Reply reply { 404, QByteArrayLiteral(R"({"code":"not_found","message":"no route"})"), {}, 0, false };
    if (auto it = _routes.constFind(Key(r.Method, r.Path)); it != _routes.constEnd())
        reply = (*it)(r);
    else if (_fallback)
        reply = _fallback(r);

    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (reply.Hold) {
        _held.push_back(held);
        return;
    }
    auto send = [held, reply] {
        bool hasType = false;
        held->writeStatusLine(QHttpServerResponder::StatusCode(reply.Status));
        for (const auto &[k, v] : reply.Headers) {
            held->writeHeader(k, v);
            hasType = hasType || k.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!hasType && !reply.Body.isEmpty())
            held->writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.Body.size()));
        held->writeBody(reply.Body);
    };
    if (reply.DelayMs > 0)
        QTimer::singleShot(reply.DelayMs, this, send);
    else
        send();
}

void FakeGameServer::TakeSockets()
{
    while (_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = _server.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        const QString ticket
            = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
        if (AcceptLive && !AcceptLive(ticket)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket.release()->deleteLater();
            continue;
        }
        QWebSocket *raw = socket.get();
        connect(raw, &QWebSocket::disconnected, this, [this, raw] {
            for (auto it = _live.begin(); it != _live.end(); ++it) {
                if (it->get() == raw) {
                    it->release()->deleteLater();
                    _live.erase(it);
                    break;
                }
            }
        });
        _live.push_back(std::move(socket));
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
        const qsizetype size = parts.isEmpty() ? 1 : qMax<qsizetype>(1, parts.first().toUtf8().size());
        const quint64 before = socket->outgoingFrameSize();
        socket->setOutgoingFrameSize(quint64(size));
        socket->sendTextMessage(whole);
        socket->setOutgoingFrameSize(before);
    }
}

void FakeGameServer::CloseLive()
{
    for (auto &socket : _live)
        socket->close();
}
