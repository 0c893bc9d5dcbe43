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

QCoro::Task<HttpReply> ScriptedTransport::SendAsync(
    QString method, QString path, std::optional<QByteArray> jsonBody, HttpHeaders headers, std::stop_token ct)
{
    RecordedRequest request { method, path, jsonBody, headers };
    Requests.append(request);
    if (!_holds.empty()) {
        AsyncValue<HttpReply> hold = _holds.front();
        _holds.pop_front();
        // Assigned, not returned from inside try: g++ 12 destroys the frame's
        // arguments twice on a co_return there.
        HttpReply reply;
        try {
            reply = co_await hold.Wait(ct);
        } catch (const OperationCancelled &) {
            reply = HttpReply {}; // an aborted request has no answer
        }
        co_return reply;
    }
    if (!_queued.empty()) {
        HttpReply reply = _queued.front();
        _queued.pop_front();
        co_return reply;
    }
    if (_handler)
        co_return _handler(request);
    co_return HttpReply(DefaultReply); // a copy: QCoro moves from lvalues
}
