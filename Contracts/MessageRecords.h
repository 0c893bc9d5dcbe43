#pragma once

#include "Record.h"
#include "VillageRecords.h"

#include <QList>
#include <QString>

#include <optional>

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
