/*
 * Holds the plain data passed between client and server for the embassy and the alliance. The
 * response records carry lists of the smaller state records, and the request records carry what
 * the player wants changed. Text in requests is optional, while text in the other records is a
 * plain string that starts empty. Each struct is followed by a KV_RECORD line naming its fields,
 * and the two have to be kept in step.
 */
#pragma once

#include "MessageRecords.h"
#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// The alliance and the embassy, where a player founds an alliance or takes an invitation.

// ---- embassy ----

struct AllianceInviteState {
    qint64 AllianceId = 0;
    QString Name;
};
// The macro knows only the fields named here, so a field added to the struct must be added to this
// list as well.
KV_RECORD(AllianceInviteState, AllianceId, Name)

struct EmbassyResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    // 0 or less: the player has no alliance.
    qint64 AllianceId = 0;
    // Has a meaning only while AllianceId is above 0.
    QString AllianceName;
    bool CanFound = false;
    QList<AllianceInviteState> Invites;
};
KV_RECORD(EmbassyResponse, Slot, Level, AllianceId, AllianceName, CanFound, Invites)

struct FoundAllianceRequest {
    // Optional, so a value that was not given can be told from an empty text.
    std::optional<QString> Tag;
    std::optional<QString> Name;
};
KV_RECORD(FoundAllianceRequest, Tag, Name)

// ---- alliance ----

struct AllianceMemberState {
    qint64 Id = 0;
    QString Name;
    qint64 People = 0;
    qint64 Villages = 0;
    QString Title;
    // A bit set of AllianceRights: 40 is 8 + 32, which means Pacts and Invite.
    qint64 Rights = 0;
    qint64 LastLoginHours = 0;
    qint64 Attacks = 0;
    qint32 Activity = 0;
    qint32 Spec = 0;
};
KV_RECORD(
    AllianceMemberState, Id, Name, People, Villages, Title, Rights, LastLoginHours, Attacks, Activity, Spec)

// In Pacts, Status 0 is a pact in force, 1 an offer made by this alliance, 2 an offer made to it.
struct AllianceTieState {
    qint64 AllianceId = 0;
    QString Name;
    qint32 Status = 0;
};
KV_RECORD(AllianceTieState, AllianceId, Name, Status)

struct AllianceEventState {
    qint32 Kind = 0;
    QString Text;
    QString Date;
};
KV_RECORD(AllianceEventState, Kind, Text, Date)

struct AllianceResponse {
    qint64 Id = 0;
    QString Tag;
    QString Name;
    qint64 Rank = 0;
    qint64 Points = 0;
    // A number of its own beside the Players list; nothing in this type ties the two together.
    qint64 Members = 0;
    qint64 MaxMembers = 0;
    QString Description1;
    QString Description2;
    bool Mine = false;
    // The player's AllianceRights in it.
    qint64 Rights = 0;
    QList<AllianceMemberState> Players;
    // The three lists share one record type, but the Status values described above are those of
    // Pacts.
    QList<AllianceTieState> Pacts;
    QList<AllianceTieState> Wars;
    QList<AllianceTieState> Naps;
    // Made of FriendState, unlike the embassy's Invites, which lists alliances.
    QList<FriendState> Invites;
    QList<AllianceEventState> Events;
};
KV_RECORD(AllianceResponse, Id, Tag, Name, Rank, Points, Members, MaxMembers, Description1, Description2,
    Mine, Rights, Players, Pacts, Wars, Naps, Invites, Events)

struct AllianceEditRequest {
    // Each field can be left unset on its own, which is different from sending an empty text.
    std::optional<QString> Tag;
    std::optional<QString> Name;
    std::optional<QString> Description1;
    std::optional<QString> Description2;
};
KV_RECORD(AllianceEditRequest, Tag, Name, Description1, Description2)

struct AllianceRoleRequest {
    std::optional<QString> Title;
    // Not optional: a request that leaves it alone carries 0, the empty set of rights.
    qint64 Rights = 0;
};
KV_RECORD(AllianceRoleRequest, Title, Rights)

// Name is a player's name for an invitation, the other alliance's tag in diplomacy.
struct AllianceNameRequest {
    std::optional<QString> Name;
    bool War = false;
    bool Nap = false;
};
KV_RECORD(AllianceNameRequest, Name, War, Nap)

struct AllianceReportState {
    qint64 Id = 0;
    QString Attacker;
    QString Defender;
    qint32 Category = 0;
    qint32 Result = 0;
    QString ResultText;
    QString Date;
    qint64 OtherAllianceId = 0;
    QString OtherAllianceName;
};
KV_RECORD(AllianceReportState, Id, Attacker, Defender, Category, Result, ResultText, Date, OtherAllianceId,
    OtherAllianceName)

struct AllianceBonusState {
    qint32 Kind = 0;
    qint32 Level = 0;
    qint64 Donated = 0;
    qint64 Required = 0;
    // Unix time at which level Level + 1 opens.
    qint64 UnlockAt = 0;
};
KV_RECORD(AllianceBonusState, Kind, Level, Donated, Required, UnlockAt)

struct AllianceBonusesResponse {
    qint64 LimitLeft = 0;
    QList<AllianceBonusState> Bonuses;
};
KV_RECORD(AllianceBonusesResponse, LimitLeft, Bonuses)

struct BonusDonationRequest {
    qint64 VillageId = 0;
    // An unset list and an empty one are different values here.
    std::optional<QList<qint64>> Resources;
    bool Triple = false;
};
KV_RECORD(BonusDonationRequest, VillageId, Resources, Triple)

struct AllianceDayState {
    // A text, unlike the Unix time in UnlockAt, so it needs parsing before it can be compared as a
    // time.
    QString Date;
    qint64 AttackPoints = 0;
    qint64 DefencePoints = 0;
    qint64 StrengthAttack = 0;
    qint64 StrengthInfantry = 0;
    qint64 StrengthCavalry = 0;
};
KV_RECORD(
    AllianceDayState, Date, AttackPoints, DefencePoints, StrengthAttack, StrengthInfantry, StrengthCavalry)

struct AllianceFightState {
    QString Date;
    qint64 Killed = 0;
    qint64 Lost = 0;
    qint64 Stolen = 0;
    qint64 Robbed = 0;
};
KV_RECORD(AllianceFightState, Date, Killed, Lost, Stolen, Robbed)

struct AllianceChartsResponse {
    // The rows of both lists carry their own Date, and the type promises no equal length or order,
    // so match them by Date and not by position.
    QList<AllianceDayState> Days;
    QList<AllianceFightState> Fights;
};
KV_RECORD(AllianceChartsResponse, Days, Fights)
