#pragma once

#include "AsyncValue.h"
#include "IHttpTransport.h"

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
