/*
 * Records requests and answers them from a script instead of a network. A request takes the oldest
 * hold if there is one, then the oldest queued reply, then the handler's answer, then
 * DefaultReply; holds and queued replies are used up one per request. PathReplies is a lookup
 * table that can serve as that handler.
 */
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
        // Removed before the wait, so a request sent meanwhile takes the next hold or reply, not
        // this one.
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

QString PathReplies::PathOf(const RecordedRequest &r)
{
    static const QString prefix = QStringLiteral("api/v1/");
    return r.Path.startsWith(prefix) ? r.Path.mid(prefix.size()) : r.Path;
}

std::optional<HttpReply> PathReplies::Find(const RecordedRequest &r) const
{
    const QString path = PathOf(r);
    // For GET "api/v1/villages/7?full=1" the keys tried are "GET villages/7?full=1",
    // "villages/7?full=1" and "villages/7".
    for (const QString &key :
        { r.Method + QLatin1Char(' ') + path, path, path.section(QLatin1Char('?'), 0, 0) })
        if (const auto it = constFind(key); it != constEnd())
            return *it;
    return std::nullopt;
}

HttpReply PathReplies::Answer(const RecordedRequest &r, const HttpReply &fallback) const
{
    return Find(r).value_or(fallback);
}

ScriptedTransport::Handler PathReplies::Handler(HttpReply fallback) const
{
    // The table is captured by pointer, so entries added later are found too; the fallback is
    // copied.
    return [this, fallback](const RecordedRequest &r) { return Answer(r, fallback); };
}
