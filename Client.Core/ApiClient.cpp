/*
 * Sends the client's requests to the server and keeps its session. An operation hands method, path
 * and body to SendAsync, SendRawAsync repeats unanswered reads and refreshes the session after a
 * 401, and the reply becomes an ApiResult. Token replies reach KeepAsync, which updates the access
 * token in memory, the clock and the token store. Callers that meet a 401 together share one
 * refresh through _refreshing, while _signOuts and _signingOut stop it from reviving a session
 * that is being ended. Coroutines here may outlive the client, so those that touch members after a
 * wait check _alive first.
 */
#include "ApiClient.h"

#include "Clock.h"

#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {

// Ends in a slash, so the paths given to SendRawAsync start without one: "me" becomes "api/v1/me".
const QString Prefix = QStringLiteral("api/v1/");

// Ends the coroutine when the client went away while it waited.
void CheckAlive(const std::weak_ptr<int> &alive)
{
    // The weak pointer has to be copied from _alive before the first co_await; afterwards reading
    // the member would itself touch a client that may be gone.
    if (alive.expired())
        throw OperationCancelled();
}

} // namespace

ApiClient::ApiClient(
    IHttpTransport *http, IJsonCodec *json, ITokenStore *tokens, ServerClock *clock, QObject *parent)
    : QObject(parent)
    , _http(http)
    , _json(json)
    , _tokens(tokens)
    , _clock(clock)
{
    if (!http)
        throw std::invalid_argument("http");
    if (!json)
        throw std::invalid_argument("json");
    if (!tokens)
        throw std::invalid_argument("tokens");
    if (!clock)
        throw std::invalid_argument("clock");
}

ApiClient::~ApiClient()
{
    // Goes before the stop request: a coroutine that the stop wakes at once then finds the pointer
    // expired and throws, instead of going on with a half-destroyed client.
    _alive.reset();
    _lifetime.request_stop();
}

QString ApiClient::Seg(const QString &text)
{
    // Slashes are escaped too, so a text stays one path segment: "a/b c" gives "a%2Fb%20c". The
    // result is pure ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString ApiClient::Seg(qint64 number)
{
    return QString::number(number);
}

bool ApiClient::IsToken(const QString &text)
{
    if (text.isEmpty() || text.size() > MaxTokenLength)
        return false;
    // One index runs through both loops: the first stops at the first character outside the
    // alphabet, the second demands that the rest is "=". "ab==" stops at 2 and passes, "a=b" fails
    // at the "b".
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'.' || c == u'_' || c == u'~' || c == u'+' || c == u'/';
        if (!word)
            break;
    }
    // Padding alone, such as "==", is no token.
    if (i == 0)
        return false;
    for (; i < text.size(); ++i)
        if (text[i] != u'=')
            return false;
    return true;
}

bool ApiClient::Sendable(const TokenResponse &tokens)
{
    return (tokens.AccessToken.isEmpty() || IsToken(tokens.AccessToken))
        && (tokens.RefreshToken.isEmpty() || IsToken(tokens.RefreshToken));
}

bool ApiClient::Sendable(const SocialFinishResponse &finish)
{
    return !finish.Tokens || Sendable(*finish.Tokens);
}

bool ApiClient::Sendable(const LiveTicketResponse &ticket)
{
    // The ticket goes into the socket's address escaped as data: any text but control
    // characters, of a token's length at most.
    if (ticket.Ticket.size() > MaxTokenLength)
        return false;
    // Format characters are invisible ones such as the left-to-right mark U+200E; they are refused
    // along with control characters.
    return std::none_of(ticket.Ticket.begin(), ticket.Ticket.end(),
        [](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
}

HttpHeaders ApiClient::Headers() const
{
    HttpHeaders headers;
    // Without a usable token the request goes out with no Authorization header at all. A line
    // break can't get into the header, as IsToken doesn't allow one.
    if (_accessToken && IsToken(*_accessToken))
        headers.append({ QByteArrayLiteral("Authorization"), "Bearer " + _accessToken->toUtf8() });
    return headers;
}

// Turns a reply outside 200 to 299 into a failure. Read passes it on through FailLike, so this
// mapping is written once for every record type.
ApiResult<JsonValue> ApiClient::ReadFailure(const HttpReply &reply) const
{
    if (reply.Status == 0)
        return ApiResult<JsonValue>::Fail(ApiFailure::Offline, QString(), 0, QString(), 0);
    ApiErrorBody body;
    if (!reply.Body.isEmpty()) {
        try {
            // A body of JSON null counts as an empty error record. One that isn't the expected
            // JSON does too, so the status alone still decides the kind of failure.
            body = _json->ReadNullable<ApiErrorBody>(reply.Body).value_or(ApiErrorBody {});
        } catch (const JsonFormatError &) {
            body = ApiErrorBody {};
        }
    }
    if (reply.Status == 401)
        return ApiResult<JsonValue>::Fail(ApiFailure::SignedOut, body.Code, 401, QString(), 0);
    // 503 gives Server, 404 gives Refused; the remaining statuses below 500 also land in Refused.
    const ApiFailure failure = reply.Status >= 500 ? ApiFailure::Server : ApiFailure::Refused;
    return ApiResult<JsonValue>::Fail(failure, body.Code, reply.Status, body.Message, body.RetryAfterSeconds);
}

QCoro::Task<ApiClient::Sent> ApiClient::SendRawAsync(QString method, QString path,
    std::optional<QByteArray> body, bool retryOnUnauthorized, std::stop_token ct)
{
    const std::weak_ptr<int> alive = _alive;
    const QString fullPath = Prefix + path;
    // Only reads are repeated. A write without an answer may still have been carried out, and
    // sending it again could do it twice.
    const bool isRead = method == QLatin1String("GET");
    int sends = 0;
    HttpReply reply;
    for (;;) {
        reply = co_await _http->SendAsync(method, fullPath, body, Headers(), ct);
        CheckAlive(alive);
        ++sends;
        // With ReadRetries at 2 a read goes out three times at most: after the first send the
        // delay is 1000, after the second 2000, and the third ends the loop as 3 < 3 fails.
        if (!(reply.NoResponse() && isRead && sends < 1 + ReadRetries))
            break;
        co_await Time().DelayAsync(sends * 1000, ct);
        CheckAlive(alive);
    }
    if (reply.NoResponse() && isRead)
        Q_EMIT ConnectionLost();

    if (reply.Status == 401 && retryOnUnauthorized) {
        const bool refreshed = co_await RefreshOnceAsync(ct);
        CheckAlive(alive);
        // The flag makes SendAsync answer SignedOut without reading the body of the 401.
        if (!refreshed)
            co_return Sent { reply, true };
        // Headers() is built anew here and so picks up the refreshed token. This resend happens
        // once: a second 401 goes to the caller as a failure and starts no further refresh.
        reply = co_await _http->SendAsync(method, fullPath, body, Headers(), ct);
        CheckAlive(alive);
    }
    co_return Sent { reply, false };
}

QCoro::Task<bool> ApiClient::RefreshOnceAsync(std::stop_token ct)
{
    std::optional<AsyncValue<bool>> running;
    bool start = false;
    {
        // The lock covers only the choice between joining and starting, and is released before the
        // wait. Holding a mutex across a co_await would block other callers for the whole refresh.
        std::lock_guard lock(_gate);
        // A finished refresh is never reused, since its outcome says nothing about a token that
        // expired later.
        if (!_refreshing || _refreshing->Done()) {
            _refreshing.emplace();
            start = true;
        }
        // Each caller waits on its own copy, so a later refresh that replaces _refreshing doesn't
        // disturb it.
        running = _refreshing;
    }
    if (start)
        RefreshAsync(*running); // runs under the client's lifetime, not the caller's token
    co_return co_await running->Wait(ct);
}

// Nobody awaits this coroutine; callers learn its end only through outcome. Every path must
// therefore set a value or an error, or they would wait on.
QCoro::Task<void> ApiClient::RefreshAsync(AsyncValue<bool> outcome)
{
    const std::weak_ptr<int> alive = _alive;
    const std::stop_token ct = _lifetime.get_token();
    const int signOuts = _signOuts;
    try {
        const std::optional<QString> stored = co_await _tokens->LoadAsync(ct);
        CheckAlive(alive);
        // Checked after the load, because a sign-out may have begun, or even ended, while the
        // store was being read.
        if (!stored || stored->isEmpty() || _signingOut || signOuts != _signOuts) {
            outcome.Set(false);
            co_return;
        }
        RefreshRequest request;
        request.RefreshToken = *stored;
        // Goes straight to the transport with no headers. Through SendRawAsync, a 401 could lead
        // back into the refresh that is still running.
        const HttpReply reply = co_await _http->SendAsync(QStringLiteral("POST"),
            Prefix + QStringLiteral("auth/refresh"), _json->Write(request), HttpHeaders {}, ct);
        CheckAlive(alive);
        // A sign-out during the request makes the answer worthless; adopting it would bring back
        // the session just ended.
        if (signOuts != _signOuts) {
            outcome.Set(false);
            co_return;
        }
        const ApiResult<TokenResponse> result = Read<TokenResponse>(reply);
        if (result.Ok()) {
            const bool adopted = result.Value() && !result.Value()->AccessToken.isEmpty();
            if (adopted) {
                co_await KeepAsync(*result.Value(), ct);
                CheckAlive(alive);
            }
            outcome.Set(adopted);
        } else if (result.Failure() == ApiFailure::SignedOut) {
            // Only a refused refresh token ends the session. When the server is offline or
            // failing, the stored token stays for a later try.
            _accessToken.reset();
            co_await _tokens->ClearAsync(ct);
            CheckAlive(alive);
            Q_EMIT SignedOut();
            outcome.Set(false);
        } else {
            outcome.Set(false);
        }
    } catch (...) {
        // Takes everything, including the cancellation thrown by CheckAlive, and passes it on to
        // the waiting callers.
        outcome.SetError(std::current_exception());
    }
}

QCoro::Task<void> ApiClient::KeepAsync(const TokenResponse &tokens, std::stop_token ct)
{
    // An empty access token is no session, and one that cannot go into a header is none
    // either: adopt nothing.
    if (!IsToken(tokens.AccessToken) || !Sendable(tokens))
        co_return;
    // Set before the save is awaited, so requests sent meanwhile already carry the new token.
    _accessToken = tokens.AccessToken;
    _clock->Sync(tokens.ServerTime);
    co_await _tokens->SaveAsync(tokens.RefreshToken, ct);
}

QCoro::Task<void> ApiClient::KeepIfOkAsync(const ApiResult<TokenResponse> &result, std::stop_token ct)
{
    if (result.Ok() && result.Value())
        co_await KeepAsync(*result.Value(), ct);
}

// ---- session ----

QCoro::Task<ApiResult<ServerInfoResponse>> ApiClient::InfoAsync(std::stop_token ct)
{
    auto result = co_await SendAsync<ServerInfoResponse>(
        QStringLiteral("GET"), QStringLiteral("info"), std::nullopt, false, ct);
    if (result.Ok() && result.Value())
        _clock->Sync(result.Value()->ServerTime);
    co_return result;
}

QCoro::Task<ApiResult<WorldCardResponse>> ApiClient::WorldCardAsync(std::stop_token ct)
{
    auto result = co_await SendAsync<WorldCardResponse>(
        QStringLiteral("GET"), QStringLiteral("world"), std::nullopt, false, ct);
    if (result.Ok() && result.Value())
        _clock->Sync(result.Value()->ServerTime);
    co_return result;
}

QCoro::Task<ApiResult<TokenResponse>> ApiClient::LoginAsync(
    QString name, QString password, std::optional<QString> device, std::stop_token ct)
{
    LoginRequest request;
    request.Name = std::move(name);
    request.Password = std::move(password);
    request.Device = std::move(device);
    // The false keeps a 401 from starting a refresh: here it answers the login itself and goes to
    // the caller as it is.
    auto result = co_await SendAsync<TokenResponse>(
        QStringLiteral("POST"), QStringLiteral("auth/login"), Body(request), false, ct);
    // Awaited before returning, so the caller's next request is already signed in.
    co_await KeepIfOkAsync(result, ct);
    co_return result;
}

QCoro::Task<ApiResult<RegistrationOptionsResponse>> ApiClient::RegistrationOptionsAsync(std::stop_token ct)
{
    co_return co_await SendAsync<RegistrationOptionsResponse>(
        QStringLiteral("GET"), QStringLiteral("registration/options"), std::nullopt, false, ct);
}

QCoro::Task<ApiResult<JsonValue>> ApiClient::CheckRegistrationAsync(
    RegisterCheckRequest request, std::stop_token ct)
{
    co_return co_await SendAsync<JsonValue>(
        QStringLiteral("POST"), QStringLiteral("registration/check"), Body(request), false, ct);
}

QCoro::Task<ApiResult<TokenResponse>> ApiClient::RegisterAsync(RegisterRequest request, std::stop_token ct)
{
    auto result = co_await SendAsync<TokenResponse>(
        QStringLiteral("POST"), QStringLiteral("registration"), Body(request), false, ct);
    co_await KeepIfOkAsync(result, ct);
    co_return result;
}

QCoro::Task<void> ApiClient::LogoutAsync(std::stop_token ct)
{
    const std::weak_ptr<int> alive = _alive;
    // Both marks are set before the first wait: the counter makes a running refresh drop its
    // answer, the flag keeps a new one from going out.
    ++_signOuts;
    _signingOut = true;
    bool cancelled = false;
    if (_accessToken) {
        try {
            co_await SendAsync<JsonValue>(
                QStringLiteral("POST"), QStringLiteral("auth/logout"), std::nullopt, false, ct);
        } catch (const OperationCancelled &) {
            cancelled = true;
        } catch (const JsonFormatError &) {
            // the outcome is not looked at
        }
        // The catch above also swallows the cancellation thrown when the client is destroyed, so
        // this check must come before any member is used again.
        CheckAlive(alive);
    }
    // The local sign-out always happens, even when the request was cancelled; the
    // cancellation then goes on to the caller.
    cancelled = cancelled || ct.stop_requested();
    _accessToken.reset();
    // A cancelled caller's token could stop the clearing as well, so an empty one that never stops
    // takes its place.
    co_await _tokens->ClearAsync(cancelled ? std::stop_token {} : ct);
    _signingOut = false;
    if (cancelled)
        throw OperationCancelled();
}

QCoro::Task<ApiResult<MeResponse>> ApiClient::MeAsync(std::stop_token ct)
{
    auto result
        = co_await SendAsync<MeResponse>(QStringLiteral("GET"), QStringLiteral("me"), std::nullopt, true, ct);
    if (result.Ok() && result.Value())
        _clock->Sync(result.Value()->ServerTime);
    co_return result;
}

QCoro::Task<std::optional<qint64>> ApiClient::PingAsync(std::stop_token ct)
{
    const double started = Time().MonotonicSeconds();
    const auto result = co_await SendAsync<JsonValue>(
        QStringLiteral("GET"), QStringLiteral("ping"), std::nullopt, false, ct);
    if (!result.Ok())
        co_return std::nullopt;
    // The monotonic clock isn't moved by changes to the system time. 0.25 seconds give 250;
    // fractions of a millisecond are cut off.
    co_return qint64((Time().MonotonicSeconds() - started) * 1000.0);
}

QCoro::Task<ApiResult<TokenResponse>> ApiClient::RespawnAsync(RespawnRequest request, std::stop_token ct)
{
    auto result = co_await SendAsync<TokenResponse>(
        QStringLiteral("POST"), QStringLiteral("profile/respawn"), Body(request), true, ct);
    co_await KeepIfOkAsync(result, ct);
    co_return result;
}

QCoro::Task<ApiResult<SittingResponse>> ApiClient::SittingAsync(std::stop_token ct)
{
    co_return co_await SendAsync<SittingResponse>(
        QStringLiteral("GET"), QStringLiteral("sitting"), std::nullopt, true, ct);
}

QCoro::Task<ApiResult<TokenResponse>> ApiClient::SitAsync(qint64 ownerId, std::stop_token ct)
{
    // Unlike RespawnAsync, this leaves the current session in place; the returned pair takes
    // effect only once it is adopted, for which UseSessionAsync exists.
    co_return co_await SendAsync<TokenResponse>(
        QStringLiteral("POST"), "sitting/" + Seg(ownerId), EmptyObject(), true, ct);
}

QCoro::Task<bool> ApiClient::HasSessionAsync(std::stop_token ct)
{
    const std::optional<QString> stored = co_await _tokens->LoadAsync(ct);
    // Looks only at the store and asks no server, so true doesn't promise that the token is still
    // accepted. An empty text counts as none, as in RefreshAsync.
    co_return stored && !stored->isEmpty();
}

QCoro::Task<bool> ApiClient::ResumeAsync(std::stop_token ct)
{
    // Joins a refresh already under way instead of sending a second one.
    co_return co_await RefreshOnceAsync(ct);
}

QCoro::Task<void> ApiClient::UseSessionAsync(TokenResponse tokens, std::stop_token ct)
{
    // The pair was taken by value, so it lives in this coroutine while KeepAsync works on a
    // reference to it. An unusable pair is ignored without an error.
    co_await KeepAsync(tokens, ct);
}
