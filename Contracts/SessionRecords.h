/*
 * Holds the data of the session exchange: server and world information, login and registration,
 * tokens, the player's own state, sitting and respawning. The structs have no behaviour; requests
 * carry what the player enters, responses nest smaller records in lists, as
 * RegistrationOptionsResponse does with TribeOption and QuarterOption. After each struct,
 * KV_RECORD names its members in declaration order, so a member added to the struct alone stays
 * unknown to the macro.
 */
#pragma once

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

struct ApiErrorBody {
    QString Code;
    QString Message;
    /* Numbers and flags need their initialisers: without one, a default-initialised local record
       would hold an indeterminate value, while a QString starts out null by itself. */
    qint32 RetryAfterSeconds = 0;
};
KV_RECORD(ApiErrorBody, Code, Message, RetryAfterSeconds)

struct ServerInfoResponse {
    QString ApiVersion;
    QString MinClientVersion;
    qint64 ServerTime = 0;
    bool GameOver = false;
};
KV_RECORD(ServerInfoResponse, ApiVersion, MinClientVersion, ServerTime, GameOver)

struct WorldCardResponse {
    QString Name;
    qint32 Speed = 0;
    qint64 StartedAt = 0;
    qint64 Day = 0;
    qint64 Players = 0;
    qint64 Online = 0;
    bool RegistrationOpen = false;
    qint64 RegistrationClosesAt = 0;
    bool GameOver = false;
    qint64 ServerTime = 0;
};
KV_RECORD(WorldCardResponse, Name, Speed, StartedAt, Day, Players, Online, RegistrationOpen,
    RegistrationClosesAt, GameOver, ServerTime)

struct LoginRequest {
    QString Name;
    QString Password;
    /* Optional, so a request that names no device stays distinct from one that names an empty
       string. */
    std::optional<QString> Device;
};
KV_RECORD(LoginRequest, Name, Password, Device)

struct RegisterCheckRequest {
    QString Name;
    QString Email;
    QString Password;
};
KV_RECORD(RegisterCheckRequest, Name, Email, Password)

struct RegisterRequest {
    QString Name;
    QString Email;
    QString Password;
    qint32 TribeId = 0;
    qint32 QuarterId = 0;
    std::optional<QString> Device;
};
KV_RECORD(RegisterRequest, Name, Email, Password, TribeId, QuarterId, Device)

struct TribeOption {
    qint32 Id = 0;
    QString Name;
    QString Description;
    qint64 MerchantSpeed = 0;
    qint64 MerchantCapacity = 0;
};
KV_RECORD(TribeOption, Id, Name, Description, MerchantSpeed, MerchantCapacity)

struct QuarterOption {
    qint32 Id = 0;
    QString Name;
    qint64 Players = 0;
};
KV_RECORD(QuarterOption, Id, Name, Players)

struct RegistrationOptionsResponse {
    bool Open = false;
    qint32 MinPasswordLength = 0;
    QList<TribeOption> Tribes;
    QList<QuarterOption> Quarters;
};
KV_RECORD(RegistrationOptionsResponse, Open, MinPasswordLength, Tribes, Quarters)

struct RefreshRequest {
    QString RefreshToken;
};
KV_RECORD(RefreshRequest, RefreshToken)

struct TokenResponse {
    QString AccessToken;
    QString RefreshToken;
    qint32 AccessExpiresInSeconds = 0;
    qint64 ServerTime = 0;
};
KV_RECORD(TokenResponse, AccessToken, RefreshToken, AccessExpiresInSeconds, ServerTime)

struct VillageSummary {
    qint64 Id = 0;
    QString Name;
    qint64 X = 0;
    qint64 Y = 0;
    bool IsCapital = false;
    qint64 Population = 0;
};
KV_RECORD(VillageSummary, Id, Name, X, Y, IsCapital, Population)

struct MeResponse {
    qint64 Id = 0;
    QString Name;
    qint32 TribeId = 0;
    qint64 Gold = 0;
    /* These three optionals are independent as far as the types go: an id can be present without a
       name, so check each one before reading it. */
    std::optional<qint64> AllianceId;
    std::optional<QString> AllianceName;
    std::optional<qint64> SelectedVillageId;
    QList<VillageSummary> Villages;
    qint64 ServerTime = 0;
    qint64 SitterId = 0;
    QString SitterName;
    qint64 SitAllowance = 0;
    bool SitWarning = false;
};
KV_RECORD(MeResponse, Id, Name, TribeId, Gold, AllianceId, AllianceName, SelectedVillageId, Villages,
    ServerTime, SitterId, SitterName, SitAllowance, SitWarning)

struct SatAvatarState {
    qint64 PlayerId = 0;
    QString Name;
    QString Rights;
    qint64 Allowance = 0;
    bool CanSit = false;
};
KV_RECORD(SatAvatarState, PlayerId, Name, Rights, Allowance, CanSit)

struct SittingResponse {
    QList<SatAvatarState> Avatars;
};
KV_RECORD(SittingResponse, Avatars)

struct PingResponse {
    qint64 ServerTime = 0;
};
KV_RECORD(PingResponse, ServerTime)

struct RespawnRequest {
    std::optional<QString> Confirm;
    std::optional<QString> Name;
    /* Unlike the two optionals above, the ids are plain numbers: one left unset is 0 and can't be
       told from a 0 that was chosen. */
    qint32 TribeId = 0;
    qint32 QuarterId = 0;
};
KV_RECORD(RespawnRequest, Confirm, Name, TribeId, QuarterId)
