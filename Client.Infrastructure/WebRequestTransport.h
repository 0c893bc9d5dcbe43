#pragma once

#include "IHttpTransport.h"

#include <QNetworkAccessManager>
#include <QString>

// The HTTP transport over QNetworkAccessManager: a 15 s deadline for the whole request,
// redirects not followed, every failure to get an answer reported as status 0.
class WebRequestTransport final : public IHttpTransport {
public:
    static constexpr int TimeoutSeconds = 15;

    explicit WebRequestTransport(QString baseUrl);

    QCoro::Task<HttpReply> SendAsync(QString method, QString path, std::optional<QByteArray> jsonBody,
        HttpHeaders headers, std::stop_token ct) override;

    const QString &BaseUrl() const { return _baseUrl; }

private:
    QString _baseUrl;
    QNetworkAccessManager _manager;
};
