#include "WebRequestTransport.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A request body that can be read only once. Qt sends a request again on a new connection
// when the server closes without answering; that needs a reset, which this refuses, so
// the request ends with ContentReSendError instead of reaching the server twice.
class OnceBody final : public QIODevice {
public:
    explicit OnceBody(QByteArray bytes)
        : _bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return _bytes.size() - _at + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return _at >= _bytes.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(_bytes.size()) - _at);
        if (n <= 0)
            return _at >= _bytes.size() ? -1 : 0;
        std::memcpy(data, _bytes.constData() + _at, size_t(n));
        _at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _at = 0;
};

// The error Qt sets for an HTTP status by itself; any other error means the answer did not
// arrive whole.
QNetworkReply::NetworkError ErrorOfStatus(int status)
{
    switch (status) {
    case 400:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status >= 400 && status < 500)
        return QNetworkReply::UnknownContentError;
    if (status >= 500 && status < 600)
        return QNetworkReply::UnknownServerError;
    return QNetworkReply::NoError;
}

} // namespace

WebRequestTransport::WebRequestTransport(QString baseUrl)
    : _baseUrl(std::move(baseUrl))
{
    if (!_baseUrl.endsWith(u'/'))
        _baseUrl += u'/';
    _manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

WebRequestTransport::~WebRequestTransport()
{
    // The manager deletes its replies without a finished signal; aborted first, each one
    // finishes, and its request ends here.
    const auto replies = _manager.findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies)
        if (reply->isRunning())
            reply->abort();
}

QCoro::Task<HttpReply> WebRequestTransport::SendAsync(
    QString method, QString path, std::optional<QByteArray> jsonBody, HttpHeaders headers, std::stop_token ct)
{
    if (ct.stop_requested())
        co_return HttpReply {};
    // Joined as text: QUrl::resolved would drop the base's last segment.
    QNetworkRequest request(QUrl(_baseUrl + path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A compressed body counts against the cap as it decodes. Qt's own check for a compression
    // bomb stays off: in 6.4 a reply it stops never finishes, and aborting it then crashes.
    request.setDecompressedSafetyCheckThreshold(-1);
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // Every request, a read or an order, with a body or without one, goes out once: the
    // resends are the caller's.
    auto *body = new OnceBody(jsonBody.value_or(QByteArray()));
    request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(body->bytesAvailable()));
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = _manager.sendCustomRequest(request, method.toLatin1(), body);
    body->setParent(reply);

    QPointer<QNetworkReply> guard(reply);
    auto abort = [guard] {
        if (guard && guard->isRunning())
            guard->abort();
    };
    // The body is taken into one buffer as it arrives, so Qt holds little of it, and given up
    // once it is announced or has arrived above the cap.
    struct Arrival {
        QByteArray body;
        bool tooBig = false;
    };
    auto arrival = std::make_shared<Arrival>();
    auto giveUp = [guard, arrival] {
        arrival->tooBig = true;
        arrival->body = QByteArray();
        if (guard && guard->isRunning())
            guard->abort();
    };
    // Qt's network thread learns the read buffer's size only while the request runs there:
    // told again after the start, which Qt has posted already, and at the headers.
    reply->setReadBufferSize(ReadChunkBytes);
    QMetaObject::invokeMethod(
        reply, [guard] { guard->setReadBufferSize(ReadChunkBytes); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guard, arrival, giveUp] {
        guard->setReadBufferSize(ReadChunkBytes);
        const qint64 announced = guard->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > MaxBodyBytes)
            giveUp();
        else if (announced > arrival->body.capacity())
            arrival->body.reserve(announced);
    });
    auto take = [guard, arrival, giveUp] {
        QByteArray &body = arrival->body;
        while (guard && guard->isOpen() && !arrival->tooBig) {
            const qint64 ready = guard->bytesAvailable();
            if (ready <= 0)
                return;
            const qint64 at = body.size();
            if (at + ready > MaxBodyBytes) {
                giveUp();
                return;
            }
            if (at + ready > body.capacity())
                body.reserve(qMin(MaxBodyBytes, qMax(at + ready, 2 * body.capacity())));
            body.resize(at + ready);
            const qint64 got = guard->read(body.data() + at, ready);
            body.resize(at + qMax<qint64>(0, got));
            if (got <= 0)
                return;
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // A total deadline: the transfer timeout of Qt only counts silence.
    TimerHandle deadline = Time().RunAfter(TimeoutSeconds * 1000, reply, abort);
    std::stop_callback<std::function<void()>> onStop(ct, [guard, abort] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), abort, Qt::QueuedConnection);
    });

    if (reply->isRunning())
        co_await reply;
    deadline.Stop();
    reply->disconnect(reply);

    // An answer counts only when it arrived whole: a close or reset mid-body, a protocol
    // error, a refused resend or an abort all read as none, whatever came before them.
    HttpReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    take();
    if (code > 0 && !arrival->tooBig && reply->error() == ErrorOfStatus(code)) {
        result.Status = code;
        result.Body = std::move(arrival->body);
    } else if (code > 0
        && (arrival->tooBig
            || (reply->error() == QNetworkReply::UnknownContentError
                && ErrorOfStatus(code) != QNetworkReply::UnknownContentError))) {
        // The server did answer, with more than the client takes (a compressed body counts as it
        // decodes) or with a body that does not decode (Qt refuses a compression bomb so): an
        // answer that cannot be read, which sending it again would not change.
        result.Status = code;
        result.Unreadable = true;
    }
    reply->deleteLater();
    co_return result;
}
