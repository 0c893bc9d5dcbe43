#pragma once

#include "AsyncValue.h"
#include "IHttpTransport.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// One request as the transport received it.
struct RecordedRequest {
    QString Method;
    QString Path;
    std::optional<QByteArray> Body;
    HttpHeaders Headers;

    QByteArray Header(const QByteArray &name) const;
    // The body parsed as JSON (null when there is none).
    QJsonDocument Json() const { return Body ? QJsonDocument::fromJson(*Body) : QJsonDocument(); }
};

// An in-memory transport: records every request and answers from a script.
class ScriptedTransport final : public IHttpTransport {
public:
    using Handler = std::function<HttpReply(const RecordedRequest &)>;

    QList<RecordedRequest> Requests;

    // Queued replies are used first, in order; then the handler; then DefaultReply.
    void Queue(int status, QByteArray body = {}) { _queued.push_back(HttpReply { status, std::move(body) }); }
    void SetHandler(Handler handler) { _handler = std::move(handler); }
    HttpReply DefaultReply { 200, QByteArrayLiteral("{}") };

    // The next request waits until the returned value is set with its reply.
    AsyncValue<HttpReply> HoldNext();

    QCoro::Task<HttpReply> SendAsync(QString method, QString path, std::optional<QByteArray> jsonBody,
        HttpHeaders headers, std::stop_token ct) override;

private:
    std::deque<HttpReply> _queued;
    std::deque<AsyncValue<HttpReply>> _holds;
    Handler _handler;
};

// Replies by the path after "api/v1/", for a transport's handler: "METHOD path" first, then the
// path alone, then the path without its query.
//
//     PathReplies replies;
//     replies.insert("GET villages/1001", HttpReply { 200, body });
//     http.SetHandler(replies.Handler());
struct PathReplies : QHash<QString, HttpReply> {
    // The reply set for the request's path (nullopt when none is).
    std::optional<HttpReply> Find(const RecordedRequest &r) const;
    // The reply set for the request's path, else fallback.
    HttpReply Answer(const RecordedRequest &r, const HttpReply &fallback = { 200, "{}" }) const;
    // A handler that answers from this table (which must outlive the transport's use of it).
    ScriptedTransport::Handler Handler(HttpReply fallback = { 200, "{}" }) const;
    // The path after "api/v1/" of a request, its query included.
    static QString PathOf(const RecordedRequest &r);
};
