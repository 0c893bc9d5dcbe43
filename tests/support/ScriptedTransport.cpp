#include "ScriptedTransport.h"

QByteArray RecordedRequest::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

AsyncValue<HttpReply> ScriptedTransport::HoldNext()
{
    _holds.emplace_back();
    return _holds.back();
}

QCoro::Task<HttpReply> ScriptedTransport::SendAsync(QString method, QString path,
                                                    std::optional<QByteArray> jsonBody,
                                                    HttpHeaders headers, std::stop_token ct)
{
    RecordedRequest request {method, path, jsonBody, headers};
    Requests.append(request);
    if (!_holds.empty()) {
        AsyncValue<HttpReply> hold = _holds.front();
        _holds.pop_front();
        try {
            co_return co_await hold.Wait(ct);
        } catch (const OperationCancelled &) {
            co_return HttpReply {}; // an aborted request has no answer
        }
    }
    if (!_queued.empty()) {
        HttpReply reply = _queued.front();
        _queued.pop_front();
        co_return reply;
    }
    if (_handler)
        co_return _handler(request);
    co_return DefaultReply;
}
