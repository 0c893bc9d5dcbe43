#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

// One transport reply.
struct HttpReply {
    int Status = 0; // 0 when no answer came
    QByteArray Body; // the body as received; empty when there is none
    // An answer came, but its body could not be taken (too large, or it did not decode): the
    // body is empty and cannot be read.
    bool Unreadable = false;
    bool NoResponse() const { return Status == 0; }
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Sends one HTTP request; network and server failures come back as a reply, never thrown.
class IHttpTransport {
public:
    virtual ~IHttpTransport() = default;
    // path follows the base address and starts with "api/v1/"; jsonBody none means no content.
    virtual QCoro::Task<HttpReply> SendAsync(QString method, QString path, std::optional<QByteArray> jsonBody,
        HttpHeaders headers, std::stop_token ct)
        = 0;
};
