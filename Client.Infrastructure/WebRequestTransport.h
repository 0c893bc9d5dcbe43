#pragma once

#include "IHttpTransport.h"

#include <QNetworkAccessManager>
#include <QString>

// The HTTP transport over QNetworkAccessManager: a 15 s deadline for the whole request,
// redirects not followed, every failure to get a whole answer reported as status 0.
// Each request goes out once: Qt cannot send it again on a new connection by itself.
class WebRequestTransport final : public IHttpTransport {
public:
    static constexpr int TimeoutSeconds = 15;
    // A reply body above this is aborted as it arrives and read as an answer that cannot be
    // read. The largest
    // replies, a map window or a page of a list, are a small part of it.
    static constexpr qint64 MaxBodyBytes = 4 * 1024 * 1024;
    // Qt's read buffer for a body: what it hands over before the transport takes it. Small,
    // since each piece its network thread hands over keeps room for this much.
    static constexpr qint64 ReadChunkBytes = 16 * 1024;

    explicit WebRequestTransport(QString baseUrl);
    // Ends every request still in flight as no answer, so no caller waits on a reply that
    // goes with the transport.
    ~WebRequestTransport() override;

    QCoro::Task<HttpReply> SendAsync(QString method, QString path, std::optional<QByteArray> jsonBody,
        HttpHeaders headers, std::stop_token ct) override;

    const QString &BaseUrl() const { return _baseUrl; }

private:
    QString _baseUrl;
    QNetworkAccessManager _manager;
};
