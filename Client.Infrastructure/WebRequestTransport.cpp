#include "WebRequestTransport.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <functional>

WebRequestTransport::WebRequestTransport(QString baseUrl)
    : _baseUrl(std::move(baseUrl))
{
    if (!_baseUrl.endsWith(u'/'))
        _baseUrl += u'/';
    _manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpReply> WebRequestTransport::SendAsync(
    QString method, QString path, std::optional<QByteArray> jsonBody, HttpHeaders headers, std::stop_token ct)
{
    if (ct.stop_requested())
        co_return HttpReply {};
    // Joined as text: QUrl::resolved would drop the base's last segment.
    QNetworkRequest request(QUrl(_baseUrl + path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    const QByteArray verb = method.toLatin1();
    if (jsonBody)
        reply = _manager.sendCustomRequest(request, verb, *jsonBody);
    else if (verb == "GET")
        reply = _manager.get(request);
    else if (verb == "DELETE")
        reply = _manager.deleteResource(request);
    else
        reply = _manager.sendCustomRequest(request, verb);

    QPointer<QNetworkReply> guard(reply);
    auto abort = [guard] {
        if (guard && guard->isRunning())
            guard->abort();
    };
    // A total deadline: the transfer timeout of Qt only counts silence.
    TimerHandle deadline = Time().RunAfter(TimeoutSeconds * 1000, reply, abort);
    std::stop_callback<std::function<void()>> onStop(ct, [guard, abort] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), abort, Qt::QueuedConnection);
    });

    if (reply->isRunning())
        co_await reply;
    deadline.Stop();

    HttpReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered
        = status.isValid() && status.toInt() > 0 && reply->error() != QNetworkReply::OperationCanceledError;
    if (answered) {
        result.Status = status.toInt();
        result.Body = QString::fromUtf8(reply->readAll());
    }
    reply->deleteLater();
    co_return result;
}
