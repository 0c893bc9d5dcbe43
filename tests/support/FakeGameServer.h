#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <vector>

// A game server on loopback for end-to-end tests and the sample world: scripted HTTP routes
// and the live WebSocket at /api/v1/live on the same port.
class FakeGameServer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString Method;
        QString Path; // the URL path, e.g. "/api/v1/info"
        QString Query; // without "?", as sent
        QByteArray Body;
        QList<QPair<QByteArray, QByteArray>> Headers;

        QByteArray Header(const QByteArray &name) const;
        bool HasHeader(const QByteArray &name) const;
    };
    // How a reply goes on the wire; every mode but Whole is a broken or hostile server.
    enum class Wire {
        Whole, // status line, headers and body
        NoAnswer, // reads the request and closes the connection
        CutBody, // announces the whole body, sends its first half and closes
        Garbage, // answers with the body's bytes in place of HTTP, then closes
        Trickle, // sends the body one byte every TrickleMs real milliseconds
    };
    struct Reply {
        int Status = 200;
        QByteArray Body;
        QList<QPair<QByteArray, QByteArray>> Headers;
        int DelayMs = 0; // real milliseconds before answering
        bool Hold = false; // never answer (until the server goes)
        Wire Mode = Wire::Whole;
        // Above 0: the body is this many bytes, made as the socket takes them.
        qint64 StreamBytes = 0;
        // With StreamBytes: whether Content-Length announces them (else the close ends the body).
        bool Announce = true;
        int TrickleMs = 50;
    };
    using Route = std::function<Reply(const Request &)>;

    explicit FakeGameServer(QObject *parent = nullptr);
    ~FakeGameServer() override;

    // Listens on 127.0.0.1 (port 0 picks a free one).
    bool Listen(quint16 port = 0);
    quint16 Port() const { return _port; }
    // "http://127.0.0.1:PORT/"
    QString BaseUrl() const;

    // Routes match method and path exactly (the query is not part of the match); a later
    // route for the same pair replaces the earlier one. Unrouted requests get 404.
    void On(const QString &method, const QString &path, Route route);
    void On(const QString &method, const QString &path, int status, QByteArray body = {});
    // A route for every request that no exact route matches (nullptr to drop it).
    void Fallback(Route route) { _fallback = std::move(route); }

    QList<Request> Received;
    // The received requests to one path, in order.
    QList<Request> To(const QString &path) const;

    // ---- the live socket ----
    // Decides whether a connection with this ticket is taken; refused ones are closed at once.
    std::function<bool(const QString &ticket)> AcceptLive;
    // Decides whether the upgrade itself is refused: such a request gets 403 and no socket.
    std::function<bool(const QString &ticket)> RefuseLiveUpgrade;
    // Upgrade requests to the live path, refused ones included.
    int LiveUpgrades = 0;
    int LiveCount() const;
    void SendWord(const QString &word);
    void SendBinary(const QByteArray &data);
    // Sends one text message as several frames.
    void SendFragments(const QStringList &parts);
    void CloseLive();
    // Hostile live traffic, written as raw frames under the sockets' own framing and made as
    // each socket takes them, so the server itself holds little.
    // frames text frames, each a whole message holding word, then one holding last.
    void FloodLive(qint64 frames, const QByteArray &word, const QByteArray &last);
    // One text frame announcing bytes of payload.
    void SendHugeFrame(qint64 bytes);
    // One text message of bytes in frames of frameBytes, none of them final.
    void SendEndlessMessage(qint64 bytes, int frameBytes);

Q_SIGNALS:
    void LiveConnected(QString ticket);
    void RequestReceived(QString method, QString path);

private:
    void Answer(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void Misbehave(QTcpSocket *socket, const Reply &reply);
    void Stream(QTcpSocket *socket, qint64 bytes, bool close);
    void Trickle(QTcpSocket *socket, QByteArray bytes, int everyMs);
    // Writes next() to every live socket's connection as it drains, until next() is empty.
    void Pump(std::function<QByteArray()> next);
    void TakeSockets();

    QHttpServer _server;
    quint16 _port = 0;
    QHash<QString, Route> _routes;
    Route _fallback;
    std::vector<std::unique_ptr<QWebSocket>> _live;
    std::vector<std::shared_ptr<QHttpServerResponder>> _held;
};
