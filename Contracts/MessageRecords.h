#pragma once

#include "Record.h"
#include "VillageRecords.h"

#include <QList>
#include <QString>

#include <optional>

// ---- embassy ----

struct AllianceInviteState {
    qint64 AllianceId = 0;
    QString Name;
};
KV_RECORD(AllianceInviteState, AllianceId, Name)

struct EmbassyResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    // 0 or less: the player has no alliance.
    qint64 AllianceId = 0;
    QString AllianceName;
    bool CanFound = false;
    QList<AllianceInviteState> Invites;
};
KV_RECORD(EmbassyResponse, Slot, Level, AllianceId, AllianceName, CanFound, Invites)

struct FoundAllianceRequest {
    std::optional<QString> Tag;
    std::optional<QString> Name;
};
KV_RECORD(FoundAllianceRequest, Tag, Name)

// ---- messages ----

struct MessageLineState {
    qint64 Id = 0;
    qint64 PlayerId = 0;
    // The sender in the inbox, the recipient in the sent box.
    QString PlayerName;
    QString Subject;
    bool Read = false;
    QString Date;
};
KV_RECORD(MessageLineState, Id, PlayerId, PlayerName, Subject, Read, Date)

struct FriendState {
    qint64 PlayerId = 0;
    QString Name;
};
KV_RECORD(FriendState, PlayerId, Name)

struct MessageBoxResponse {
    bool Inbox = false;
    qint32 Page = 0;
    qint32 Pages = 0;
    qint64 Unread = 0;
    bool CanWriteAlliance = false;
    QList<MessageLineState> Messages;
    QList<FriendState> Friends;
};
KV_RECORD(MessageBoxResponse, Inbox, Page, Pages, Unread, CanWriteAlliance, Messages, Friends)

struct MessageReadResponse {
    qint64 Id = 0;
    bool Inbox = false;
    qint64 PlayerId = 0;
    QString PlayerName;
    QString Subject;
    QString Body;
    QString Date;
    QString Time;
    QString ReplySubject;
    QString ReplyBody;
};
KV_RECORD(
    MessageReadResponse, Id, Inbox, PlayerId, PlayerName, Subject, Body, Date, Time, ReplySubject, ReplyBody)

struct DeleteMessagesRequest {
    QList<qint64> Ids;
};
KV_RECORD(DeleteMessagesRequest, Ids)

// Either one name in Add, or an empty Add and a Remove.
struct FriendsRequest {
    QList<QString> Add;
    std::optional<qint64> Remove;
};
KV_RECORD(FriendsRequest, Add, Remove)

struct NotesState {
    std::optional<QString> Notes;
};
KV_RECORD(NotesState, Notes)

struct ArchiveReportRequest {
    bool Keep = false;
};
KV_RECORD(ArchiveReportRequest, Keep)

// ---- reports ----
// Categories: 0 all, 1 trade, 2 reinforcements, 3 attacks, 4 other.

struct ReportLineState {
    qint64 Id = 0;
    qint32 Category = 0;
    QString Title;
    qint32 Result = 0;
    QString ResultText;
    bool Read = false;
    QString Date;
};
KV_RECORD(ReportLineState, Id, Category, Title, Result, ResultText, Read, Date)

struct ReportBoxResponse {
    qint32 Category = 0;
    qint32 Page = 0;
    qint32 Pages = 0;
    qint64 Unread = 0;
    QList<ReportLineState> Reports;
};
KV_RECORD(ReportBoxResponse, Category, Page, Pages, Unread, Reports)

struct ReportTroopState {
    qint32 TroopId = 0;
    QString Name;
    // Negative: the count is unknown to the reader.
    qint64 Number = 0;
    qint64 Dead = 0;
};
KV_RECORD(ReportTroopState, TroopId, Name, Number, Dead)

struct ReportArmyState {
    QList<ReportTroopState> Troops;
    // Above 0: the army's hero took part; HeroDead above 0: it fell.
    qint64 Hero = 0;
    qint64 HeroDead = 0;
};
KV_RECORD(ReportArmyState, Troops, Hero, HeroDead)

struct ReportResponse {
    qint64 Id = 0;
    qint32 Category = 0;
    QString Title;
    QString Date;
    QString Time;
    qint64 FromPlayerId = 0;
    QString FromPlayerName;
    qint64 FromVillageId = 0;
    QString FromVillageName;
    qint64 ToPlayerId = 0;
    QString ToPlayerName;
    qint64 ToVillageId = 0;
    QString ToVillageName;
    qint32 Result = 0;
    QString ResultText;
    // Shown only when it holds exactly four amounts.
    QList<qint64> Resources;
    qint64 CarryLoad = 0;
    qint64 Carried = 0;
    std::optional<ReportArmyState> Attacker;
    // The village's own army first, then each reinforcement.
    QList<ReportArmyState> Defenders;
    qint64 CropPerHour = 0;
    QList<QString> Notes;
    bool AttackerWiped = false;
};
KV_RECORD(ReportResponse, Id, Category, Title, Date, Time, FromPlayerId, FromPlayerName, FromVillageId,
    FromVillageName, ToPlayerId, ToPlayerName, ToVillageId, ToVillageName, Result, ResultText, Resources,
    CarryLoad, Carried, Attacker, Defenders, CropPerHour, Notes, AttackerWiped)

// Either one id with All false, or All with the tab's category and no ids.
struct DeleteReportsRequest {
    QList<qint64> Ids;
    bool All = false;
    qint32 Category = 0;
};
KV_RECORD(DeleteReportsRequest, Ids, All, Category)

// ---- evasion ----

struct EvasionState {
    bool On = false;
};
KV_RECORD(EvasionState, On)

// ---- alliance ----

struct AllianceMemberState {
    qint64 Id = 0;
    QString Name;
    qint64 People = 0;
    qint64 Villages = 0;
    QString Title;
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
    qint64 Members = 0;
    qint64 MaxMembers = 0;
    QString Description1;
    QString Description2;
    bool Mine = false;
    // The player's AllianceRights in it.
    qint64 Rights = 0;
    QList<AllianceMemberState> Players;
    QList<AllianceTieState> Pacts;
    QList<AllianceTieState> Wars;
    QList<AllianceTieState> Naps;
    QList<FriendState> Invites;
    QList<AllianceEventState> Events;
};
KV_RECORD(AllianceResponse, Id, Tag, Name, Rank, Points, Members, MaxMembers, Description1, Description2,
    Mine, Rights, Players, Pacts, Wars, Naps, Invites, Events)

struct AllianceEditRequest {
    std::optional<QString> Tag;
    std::optional<QString> Name;
    std::optional<QString> Description1;
    std::optional<QString> Description2;
};
KV_RECORD(AllianceEditRequest, Tag, Name, Description1, Description2)

struct AllianceRoleRequest {
    std::optional<QString> Title;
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
    std::optional<QList<qint64>> Resources;
    bool Triple = false;
};
KV_RECORD(BonusDonationRequest, VillageId, Resources, Triple)

struct AllianceDayState {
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
    QList<AllianceDayState> Days;
    QList<AllianceFightState> Fights;
};
KV_RECORD(AllianceChartsResponse, Days, Fights)
