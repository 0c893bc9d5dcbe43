#pragma once

#include "ApiErrorCodes.h"
#include "ApiResult.h"
#include "AsyncValue.h"
#include "IHttpTransport.h"
#include "IJsonCodec.h"
#include "ITokenStore.h"
#include "LiveRecords.h"
#include "ServerClock.h"
#include "SessionRecords.h"
#include "SocialRecords.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

// The one gateway to the game server's REST API: one asynchronous method per operation,
// all through one pipeline (bearer token, read retries, shared token refresh, one resend).
class ApiClient : public QObject {
    Q_OBJECT

public:
    static constexpr int ReadRetries = 2;

    // None of the four may be null; they must outlive the client.
    ApiClient(IHttpTransport *http, IJsonCodec *json, ITokenStore *tokens, ServerClock *clock,
              QObject *parent = nullptr);
    ~ApiClient() override;

    bool HasAccessToken() const { return _accessToken.has_value(); }

    // Path pieces: strings escaped as URI data, numbers in invariant digits.
    static QString Seg(const QString &text);
    static QString Seg(qint64 number);

    // ---- session ----
    QCoro::Task<ApiResult<ServerInfoResponse>> InfoAsync(std::stop_token ct);
    QCoro::Task<ApiResult<WorldCardResponse>> WorldCardAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> LoginAsync(QString name, QString password,
                                                     std::optional<QString> device,
                                                     std::stop_token ct);
    QCoro::Task<ApiResult<RegistrationOptionsResponse>> RegistrationOptionsAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CheckRegistrationAsync(RegisterCheckRequest request,
                                                             std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> RegisterAsync(RegisterRequest request, std::stop_token ct);
    QCoro::Task<void> LogoutAsync(std::stop_token ct);
    QCoro::Task<ApiResult<MeResponse>> MeAsync(std::stop_token ct);
    // The round trip in milliseconds, or none.
    QCoro::Task<std::optional<qint64>> PingAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> RespawnAsync(RespawnRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<SittingResponse>> SittingAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> SitAsync(qint64 ownerId, std::stop_token ct);
    QCoro::Task<bool> HasSessionAsync(std::stop_token ct);
    QCoro::Task<bool> ResumeAsync(std::stop_token ct);
    QCoro::Task<void> UseSessionAsync(TokenResponse tokens, std::stop_token ct);

    // ---- live channel ----
    QCoro::Task<ApiResult<LiveTicketResponse>> LiveTicketAsync(std::stop_token ct);

    // ---- social sign-in ----
    QCoro::Task<ApiResult<SocialProvidersResponse>> SocialProvidersAsync(std::stop_token ct);
    // purpose: "" for a sign-in, else a SocialPurposes value (an attempt of a signed-in player).
    QCoro::Task<ApiResult<SocialAttempt>> SocialStartAsync(QString provider, QString purpose,
                                                           std::stop_token ct);
    // signedIn: the attempt was started with a purpose. Adopts the reply's tokens when present.
    QCoro::Task<ApiResult<SocialFinishResponse>> SocialFinishAsync(QString code, QString verifier,
                                                                   bool signedIn,
                                                                   std::optional<QString> device,
                                                                   std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> SocialRegisterAsync(SocialRegisterRequest request,
                                                              std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> SocialLinkWithPasswordAsync(SocialLinkPasswordRequest request,
                                                                      std::stop_token ct);
    QCoro::Task<ApiResult<IdentitiesResponse>> IdentitiesAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> UnlinkAsync(QString provider, std::stop_token ct);

    // PKCE (S256): 32 random bytes from the system's secure source, as 43 URL-safe characters.
    static QString NewVerifier();
    static QString Challenge(const QString &verifier);
    // URL-safe Base64 without padding.
    static QString Base64Url(const QByteArray &bytes);
    // Reads a provider's return to the app's deep link; true when it carries a code or an error.
    static bool TryReadCallback(const QString &url, QString &code, QString &error);

    // ---- village ----

    // ---- military and map ----

    // ---- hero ----

    // ---- market and store ----

    // ---- messages, reports and alliance ----

    // ---- chat, notices, news and broadcasts ----

    // ---- player pages ----

Q_SIGNALS:
    // The server refused the refresh token.
    void SignedOut();
    // A read still has no answer after its retries.
    void ConnectionLost();

private:
    struct Sent {
        HttpReply reply;
        bool refreshFailed = false;
    };

    // The pipeline. body: none for no content, else the exact text to send.
    template <class T>
    QCoro::Task<ApiResult<T>> SendAsync(QString method, QString path, std::optional<QByteArray> body,
                                        bool retryOnUnauthorized, std::stop_token ct)
    {
        const Sent sent = co_await SendRawAsync(std::move(method), std::move(path), std::move(body),
                                                retryOnUnauthorized, ct);
        if (sent.refreshFailed)
            co_return ApiResult<T>::Fail(ApiFailure::SignedOut, QString(ApiErrorCodes::Unauthorized),
                                         401, QString(), 0);
        co_return Read<T>(sent.reply);
    }

    template <class T>
    ApiResult<T> Read(const HttpReply &reply) const
    {
        if (reply.Status >= 200 && reply.Status <= 299) {
            if (reply.Body.isEmpty())
                return ApiResult<T>::Success(std::nullopt);
            return ApiResult<T>::Success(_json->ReadNullable<T>(reply.Body.toUtf8()));
        }
        return ApiResult<T>::FailLike(ReadFailure(reply));
    }

    // A request record's body.
    template <class T>
    std::optional<QByteArray> Body(const T &record) const
    {
        return _json->Write(record);
    }
    static std::optional<QByteArray> EmptyObject() { return QByteArray("{}"); }

    ApiResult<JsonValue> ReadFailure(const HttpReply &reply) const;
    QCoro::Task<Sent> SendRawAsync(QString method, QString path, std::optional<QByteArray> body,
                                   bool retryOnUnauthorized, std::stop_token ct);
    HttpHeaders Headers() const;
    QCoro::Task<bool> RefreshOnceAsync(std::stop_token ct);
    QCoro::Task<void> RefreshAsync(AsyncValue<bool> outcome);
    QCoro::Task<void> KeepAsync(const TokenResponse &tokens, std::stop_token ct);
    // Adopts the pair of a successful token reply.
    QCoro::Task<void> KeepIfOkAsync(const ApiResult<TokenResponse> &result, std::stop_token ct);

    IHttpTransport *_http;
    IJsonCodec *_json;
    ITokenStore *_tokens;
    ServerClock *_clock;
    std::mutex _gate; // guards _refreshing
    std::optional<AsyncValue<bool>> _refreshing;
    std::optional<QString> _accessToken;
    // Stopped when the client goes; the shared refresh runs under it, not under a caller's token.
    std::stop_source _lifetime;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
