/*
 * Carries an external sign-in or account link between client and server. A SocialStartRequest asks
 * for the provider's page, then a SocialFinishRequest brings back the resulting code with the
 * verifier kept since the start, and the Kind of the reply tells how the attempt ended. A ticket
 * from that reply goes back in SocialLinkPasswordRequest or SocialRegisterRequest. The constants
 * are the exact words of these exchanges, each with a hand-counted length that must match its
 * literal.
 */
#pragma once

#include "Record.h"
#include "SessionRecords.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

// Sign-in and linking through an external provider (the server's "social" routes).

struct SocialProviders {
    static constexpr QLatin1StringView Google { "google", 6 };
    static constexpr QLatin1StringView Facebook { "facebook", 8 };
    // This and the next constant are not provider keys, so they do not belong in a Provider field.
    static constexpr QLatin1StringView AppScheme { "kavrolin", 8 };
    static constexpr QLatin1StringView AppCallbackHost { "auth", 4 };
};

// The purpose of an attempt started by a signed-in player; a sign-in has none ("").
struct SocialPurposes {
    static constexpr QLatin1StringView Link { "link", 4 };
    static constexpr QLatin1StringView Confirm { "confirm", 7 };
};

// SocialFinishResponse.Kind
struct SocialFinishKinds {
    static constexpr QLatin1StringView SignedIn { "signed_in", 9 };
    static constexpr QLatin1StringView Register { "register", 8 };
    static constexpr QLatin1StringView LinkWithPassword { "link_password", 13 };
    static constexpr QLatin1StringView Linked { "linked", 6 };
    static constexpr QLatin1StringView Confirmed { "confirmed", 9 };
};

struct SocialErrorCodes {
    // Several texts differ from their member names, such as "identity_not_linked" for NotLinked,
    // so compare with the constants and not with a word built from the name.
    static constexpr QLatin1StringView Expired { "social_expired", 14 };
    static constexpr QLatin1StringView Failed { "social_failed", 13 };
    static constexpr QLatin1StringView NotConfigured { "provider_not_configured", 23 };
    static constexpr QLatin1StringView Unknown { "provider_unknown", 16 };
    static constexpr QLatin1StringView IdentityTaken { "identity_taken", 14 };
    static constexpr QLatin1StringView ProviderLinked { "provider_linked", 15 };
    static constexpr QLatin1StringView NotLinked { "identity_not_linked", 19 };
    static constexpr QLatin1StringView LastMethod { "last_sign_in_method", 19 };
    static constexpr QLatin1StringView TicketGone { "ticket_gone", 11 };
};

// A started attempt, made on the client: the provider page to open and the PKCE verifier
// to keep until the attempt comes back.
struct SocialAttempt {
    QString Url;
    // The attempt has no KV_RECORD, so the verifier is not sent with it; it leaves the client in
    // SocialFinishRequest, while the start request carries only the challenge.
    QString Verifier;
};

struct SocialProvidersResponse {
    bool Google = false;
    bool Facebook = false;
};
KV_RECORD(SocialProvidersResponse, Google, Facebook)

struct SocialStartRequest {
    QString Provider;
    QString Challenge;
    QString Purpose;
};
KV_RECORD(SocialStartRequest, Provider, Challenge, Purpose)

struct SocialStartResponse {
    QString Url;
};
KV_RECORD(SocialStartResponse, Url)

struct SocialFinishRequest {
    QString Code;
    QString Verifier;
    std::optional<QString> Device;
};
KV_RECORD(SocialFinishRequest, Code, Verifier, Device)

struct SocialFinishResponse {
    QString Kind;
    QString Provider;
    // The optional members tell an absent value from an empty one, so test each before use,
    // whatever Kind says.
    std::optional<TokenResponse> Tokens;
    std::optional<QString> Ticket;
    std::optional<QString> Email;
    std::optional<QString> Proof;
};
KV_RECORD(SocialFinishResponse, Kind, Provider, Tokens, Ticket, Email, Proof)

struct SocialLinkPasswordRequest {
    QString Ticket;
    QString Name;
    QString Password;
    std::optional<QString> Device;
};
KV_RECORD(SocialLinkPasswordRequest, Ticket, Name, Password, Device)

struct SocialRegisterRequest {
    QString Ticket;
    QString Name;
    QString Email;
    // The request starts with tribe and quarter 0, so the caller has to fill in both choices.
    qint32 TribeId = 0;
    qint32 QuarterId = 0;
    std::optional<QString> Device;
};
KV_RECORD(SocialRegisterRequest, Ticket, Name, Email, TribeId, QuarterId, Device)

struct LinkedIdentityItem {
    QString Provider;
    std::optional<QString> Email;
    qint64 LinkedAt = 0;
};
KV_RECORD(LinkedIdentityItem, Provider, Email, LinkedAt)

struct IdentitiesResponse {
    bool HasPassword = false;
    SocialProvidersResponse Available; // an empty record, not none, when the server leaves it out
    QList<LinkedIdentityItem> Linked;
};
KV_RECORD(IdentitiesResponse, HasPassword, Available, Linked)
