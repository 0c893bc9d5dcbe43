/*
 * Holds the plain data records for chat, notices, news polls, broadcasts and task queue
 * statistics. A page response carries line and channel records, and small request records carry
 * what the player writes, votes on or complains about. The structs have no methods: each is filled
 * from its defaults, and the KV_RECORD line after it names its fields in declaration order. A new
 * field therefore has to be added in both places.
 */
#pragma once

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// ---- chat ----

struct ChatLineState {
    qint64 Id = 0;
    qint64 PlayerId = 0;
    QString Name;
    qint64 At = 0;
    QString Text;
    // A deleted line can still be in the list, so check this before showing Text.
    bool Deleted = false;
    // The line answered, 0 for none.
    qint64 ReplyTo = 0;
    // Name and text of the answered line travel along, so a quote can be drawn even when that line
    // is not on the same page.
    QString ReplyName;
    QString ReplyText;
    // A shared battle report, 0 for none.
    qint64 ReportId = 0;
    qint64 Likes = 0;
    qint64 Dislikes = 0;
    bool Mine = false;
    // 1, -1, or 0 for none.
    qint32 MyVote = 0;
    bool Broadcast = false;
    qint32 Tribe = 0;
    QString Alliance;
    // "own", "ally", "pact", "war" or another word.
    QString Relation;
    bool IsSystem = false;
    bool MentionsMe = false;
};
KV_RECORD(ChatLineState, Id, PlayerId, Name, At, Text, Deleted, ReplyTo, ReplyName, ReplyText, ReportId,
    Likes, Dislikes, Mine, MyVote, Broadcast, Tribe, Alliance, Relation, IsSystem, MentionsMe)

struct ChatChannelState {
    QString Id;
    QString Name;
    qint64 Latest = 0;
    qint64 Mention = 0;
};
KV_RECORD(ChatChannelState, Id, Name, Latest, Mention)

struct ChatPageResponse {
    qint64 Now = 0;
    // The same word as ChatChannels::World, written out again here; a change to one must be made
    // to the other.
    QString Channel = QStringLiteral("world");
    // Oldest first.
    QList<ChatLineState> Messages;
    // Empty leaves the known channels unchanged.
    QList<ChatChannelState> Channels;
    // 0 or less: the player may write.
    qint64 MutedUntil = 0;
};
KV_RECORD(ChatPageResponse, Now, Channel, Messages, Channels, MutedUntil)

struct ChatSendRequest {
    // None means no text was given, which stays distinct from an empty string.
    std::optional<QString> Text;
    qint64 ReplyTo = 0;
    qint64 ReportId = 0;
    // Starts as none, while ChatPageResponse.Channel starts as the world channel.
    std::optional<QString> Channel;
};
KV_RECORD(ChatSendRequest, Text, ReplyTo, ReportId, Channel)

struct ChatSentResponse {
    qint64 Id = 0;
};
KV_RECORD(ChatSentResponse, Id)

struct ChatVoteRequest {
    // The record does not say which line is voted on, so the call has to name it some other way.
    qint32 Vote = 0;
};
KV_RECORD(ChatVoteRequest, Vote)

struct ChatVoteResponse {
    // Only the totals come back; the player's own vote is not in this answer.
    qint64 Likes = 0;
    qint64 Dislikes = 0;
};
KV_RECORD(ChatVoteResponse, Likes, Dislikes)

struct ChatComplaintRequest {
    std::optional<QString> Reason;
    std::optional<QString> Note;
};
KV_RECORD(ChatComplaintRequest, Reason, Note)

struct ChatIgnoredState {
    qint64 PlayerId = 0;
    QString Name;
};
KV_RECORD(ChatIgnoredState, PlayerId, Name)

struct ChatIgnoreRequest {
    qint64 PlayerId = 0;
};
KV_RECORD(ChatIgnoreRequest, PlayerId)

// ---- notices and news ----

struct NotifyItemState {
    QString Type;
    QString Title;
    QString Body;
    // The link a tap on the notice follows.
    QString Target;
    qint64 At = 0;
};
KV_RECORD(NotifyItemState, Type, Title, Body, Target, At)

// Kind "news" is a text, "voting" a poll, anything else nothing new.
struct NewsResponse {
    // The default falls under "anything else", so an unfilled response shows nothing new.
    QString Kind = QStringLiteral("none");
    QString Text;
    QString Title;
    // Keep this order when showing the answers: a vote sends only the position, so the second
    // answer goes out as 1.
    QList<QString> Answers;
};
KV_RECORD(NewsResponse, Kind, Text, Title, Answers)

struct NewsVoteRequest {
    // Position in NewsResponse.Answers, from 0.
    qint32 Answer = 0;
};
KV_RECORD(NewsVoteRequest, Answer)

// ---- broadcasts ----

struct BroadcastState {
    qint64 Id = 0;
    QString Kind;
    QString Title;
    QString Body;
    qint64 StartsAt = 0;
    qint64 EndsAt = 0;
};
KV_RECORD(BroadcastState, Id, Kind, Title, Body, StartsAt, EndsAt)

struct BroadcastsResponse {
    QList<BroadcastState> Active;
    QList<BroadcastState> Recent;
    bool CanPost = false;
};
KV_RECORD(BroadcastsResponse, Active, Recent, CanPost)

struct BroadcastRequest {
    QString Kind = QStringLiteral("admin");
    QString Title;
    QString Body;
    // A double, so half an hour can be given as 0.5; the default is one day.
    double Hours = 24;
};
KV_RECORD(BroadcastRequest, Kind, Title, Body, Hours)

// ---- task queue statistics ----

struct QueueRunState {
    qint64 At = 0;
    qint64 Milliseconds = 0;
    qint32 Tasks = 0;
    // Seconds, while the run's length above is in milliseconds: 1500 there is 1.5 here.
    qint64 MostLateSeconds = 0;
    bool Pulses = false;
    bool Failed = false;
};
KV_RECORD(QueueRunState, At, Milliseconds, Tasks, MostLateSeconds, Pulses, Failed)

struct QueueStatsResponse {
    qint32 Runs = 0;
    // A whole number: runs of 10 and 15 ms average 12.5, which cannot be held exactly.
    qint64 AverageMilliseconds = 0;
    qint64 LongestMilliseconds = 0;
    qint64 TasksRun = 0;
    qint64 MostLateSeconds = 0;
    qint32 Failures = 0;
    qint32 PulseSeconds = 0;
    qint64 Waiting = 0;
    QList<QueueRunState> Recent;
};
KV_RECORD(QueueStatsResponse, Runs, AverageMilliseconds, LongestMilliseconds, TasksRun, MostLateSeconds,
    Failures, PulseSeconds, Waiting, Recent)
