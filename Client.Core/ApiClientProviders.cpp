/*
 * Runs sign-in through outside providers with PKCE, and links or unlinks such identities for a
 * signed-in account. SocialStartAsync makes a secret verifier, sends only its hash and returns the
 * page address together with the verifier. After the browser comes back, TryReadCallback takes the
 * code from the return address, and SocialFinishAsync sends code and verifier together. Tokens in
 * an answer are handed to the keep methods before the result reaches the caller.
 */
#include "ApiClient.h"
#include "ServerAddress.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

// ---- social sign-in ----

QCoro::Task<ApiResult<SocialProvidersResponse>> ApiClient::SocialProvidersAsync(std::stop_token ct)
{
    co_return co_await SendAsync<SocialProvidersResponse>(
        QStringLiteral("GET"), QStringLiteral("auth/social/providers"), std::nullopt, false, ct);
}

QCoro::Task<ApiResult<SocialAttempt>> ApiClient::SocialStartAsync(
    QString provider, QString purpose, std::stop_token ct)
{
    const QString verifier = NewVerifier();
    // Must be read before purpose is moved into the request below. An empty purpose means sign-in,
    // which uses the auth address without the sign-in flag; any other uses me/identities with it.
    const bool signIn = purpose.isEmpty();
    SocialStartRequest request;
    request.Provider = std::move(provider);
    request.Challenge = Challenge(verifier);
    request.Purpose = std::move(purpose);
    const auto result = co_await SendAsync<SocialStartResponse>(QStringLiteral("POST"),
        signIn ? QStringLiteral("auth/social/start") : QStringLiteral("me/identities/start"), Body(request),
        !signIn, ct);
    if (!result.Ok())
        co_return ApiResult<SocialAttempt>::Fail(
            result.Failure(), result.Code(), result.Status(), result.Message(), 0);
    SocialAttempt attempt;
    attempt.Url = result.Value() ? result.Value()->Url : QString();
    // The provider's page opens in the browser: only an address the client would use itself.
    if (!ServerAddress::IsAllowed(attempt.Url))
        co_return ApiResult<SocialAttempt>::Fail(
            ApiFailure::Server, QString(), 200, QStringLiteral("The answer holds an unusable address."), 0);
    // The verifier leaves this method only through the attempt. The caller has to hold it until
    // SocialFinishAsync, since a new one would not match the challenge already sent.
    attempt.Verifier = verifier;
    co_return ApiResult<SocialAttempt>::Success(std::move(attempt));
}

// signedIn has to match how the attempt began, because it picks both the address and the sign-in
// flag.
QCoro::Task<ApiResult<SocialFinishResponse>> ApiClient::SocialFinishAsync(
    QString code, QString verifier, bool signedIn, std::optional<QString> device, std::stop_token ct)
{
    SocialFinishRequest request;
    request.Code = std::move(code);
    request.Verifier = std::move(verifier);
    request.Device = std::move(device);
    auto result = co_await SendAsync<SocialFinishResponse>(QStringLiteral("POST"),
        signedIn ? QStringLiteral("me/identities/finish") : QStringLiteral("auth/social/finish"),
        Body(request), signedIn, ct);
    // A successful answer may come without a value or without tokens, so each is checked before
    // the dereference.
    if (result.Ok() && result.Value() && result.Value()->Tokens)
        co_await KeepAsync(*result.Value()->Tokens, ct);
    co_return result;
}

QCoro::Task<ApiResult<TokenResponse>> ApiClient::SocialRegisterAsync(
    SocialRegisterRequest request, std::stop_token ct)
{
    auto result = co_await SendAsync<TokenResponse>(
        QStringLiteral("POST"), QStringLiteral("auth/social/register"), Body(request), false, ct);
    co_await KeepIfOkAsync(result, ct);
    co_return result;
}

QCoro::Task<ApiResult<TokenResponse>> ApiClient::SocialLinkWithPasswordAsync(
    SocialLinkPasswordRequest request, std::stop_token ct)
{
    auto result = co_await SendAsync<TokenResponse>(
        QStringLiteral("POST"), QStringLiteral("auth/social/link-password"), Body(request), false, ct);
    co_await KeepIfOkAsync(result, ct);
    co_return result;
}

QCoro::Task<ApiResult<IdentitiesResponse>> ApiClient::IdentitiesAsync(std::stop_token ct)
{
    co_return co_await SendAsync<IdentitiesResponse>(
        QStringLiteral("GET"), QStringLiteral("me/identities"), std::nullopt, true, ct);
}

// Unlinking also answers with a TokenResponse, so its result goes through KeepIfOkAsync just like
// a sign-in.
QCoro::Task<ApiResult<TokenResponse>> ApiClient::UnlinkAsync(QString provider, std::stop_token ct)
{
    auto result = co_await SendAsync<TokenResponse>(
        QStringLiteral("DELETE"), "me/identities/" + Seg(provider), std::nullopt, true, ct);
    co_await KeepIfOkAsync(result, ct);
    co_return result;
}

// ---- PKCE and the return address ----

QString ApiClient::NewVerifier()
{
    std::array<quint32, 8> words {};
    // The system generator draws on the operating system's secure randomness, which a PKCE secret
    // needs. Eight words of 4 bytes give the 32 bytes used below, or 43 characters once encoded
    // without padding.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return Base64Url(QByteArray(reinterpret_cast<const char *>(words.data()), 32));
}

QString ApiClient::Challenge(const QString &verifier)
{
    // Hashes the verifier's text, not the raw random bytes, as PKCE's S256 method requires. The
    // text is plain ASCII, so toLatin1 loses nothing.
    return Base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

QString ApiClient::Base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

// Returns 0 to 15, or -1 for a character that is not a hex digit; 'b' and 'B' both give 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes the valid %HH escapes only; anything else, "+" included, stays as written.
QString PercentDecoded(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && HexDigit(in[i + 1]) >= 0 && HexDigit(in[i + 2]) >= 0) {
            out += char(HexDigit(in[i + 1]) * 16 + HexDigit(in[i + 2]));
            // Skips the two digits; the loop's own step passes the percent sign. Output is not
            // scanned again, so %2541 becomes %41 and not A.
            i += 2;
        } else {
            out += in[i];
        }
    }
    // Bytes are joined before UTF-8 decoding because one character may span several escapes:
    // %C3%A9 becomes a single é.
    return QString::fromUtf8(out);
}

} // namespace

bool ApiClient::TryReadCallback(const QString &url, QString &code, QString &error)
{
    // Both outputs are overwritten before any early return, so values from an earlier call never
    // survive.
    code = QString(QLatin1String(""));
    error = QString(QLatin1String(""));
    const QString deepLink
        = SocialProviders::AppScheme + QLatin1String("://") + SocialProviders::AppCallbackHost;
    if (url.isEmpty() || !url.startsWith(deepLink, Qt::CaseInsensitive))
        return false;
    const qsizetype query = url.indexOf(u'?');
    if (query < 0)
        return false;
    // Splitting comes before decoding, so an escaped ampersand inside a value cannot cut it in
    // two.
    const QStringList pieces = url.mid(query + 1).split(u'&');
    for (const QString &piece : pieces) {
        const qsizetype eq = piece.indexOf(u'=');
        // Skips pieces with no equals sign or no name. Only the first equals sign divides, so
        // later ones stay in the value; if a name repeats, the last one wins.
        if (eq <= 0)
            continue;
        const QString name = piece.left(eq);
        if (name == QLatin1String("code"))
            code = PercentDecoded(piece.mid(eq + 1));
        else if (name == QLatin1String("error"))
            error = PercentDecoded(piece.mid(eq + 1));
    }
    // True means the address carried a code or an error, so the caller still has to check which.
    return !code.isEmpty() || !error.isEmpty();
}
