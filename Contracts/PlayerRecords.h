#pragma once

#include "Record.h"
#include "SessionRecords.h"
#include "VillageRecords.h"

#include <QList>
#include <QString>

#include <optional>

// Resource lists of four amounts hold wood, clay, iron and crop in that order.

// ---- world pages ----

struct GameOverResponse {
    bool Over = false;
    QString Winner;
    QString WinnerAlliance;
    QString TopPopulation;
    QString TopAttacker;
    QString TopDefender;
    QString TopHero;
};
KV_RECORD(GameOverResponse, Over, Winner, WinnerAlliance, TopPopulation, TopAttacker, TopDefender, TopHero)

struct OverviewVillageState {
    qint64 Id = 0;
    QString Name;
    qint64 X = 0;
    qint64 Y = 0;
    bool Selected = false;
    qint64 AttacksComing = 0;
    qint64 AttacksGoing = 0;
    qint64 Builds = 0;
    qint64 Reinforcements = 0;
    qint64 MerchantsHome = 0;
    qint64 MerchantsTotal = 0;
    QList<qint64> Resources;
    QList<qint64> Stores;
    QList<TroopState> Troops;
    // Culture points per day.
    qint64 DayPoints = 0;
    qint64 CelebrationSeconds = 0;
    qint64 Settlers = 0;
    qint64 Chiefs = 0;
    // Villages founded from this one.
    qint64 Founded = 0;
};
KV_RECORD(OverviewVillageState, Id, Name, X, Y, Selected, AttacksComing, AttacksGoing, Builds, Reinforcements,
    MerchantsHome, MerchantsTotal, Resources, Stores, Troops, DayPoints, CelebrationSeconds, Settlers, Chiefs,
    Founded)

struct VillagesOverviewResponse {
    bool GoldClub = false;
    QList<OverviewVillageState> Villages;
};
KV_RECORD(VillagesOverviewResponse, GoldClub, Villages)

// ---- statistics ----

struct StatRowState {
    qint64 Rank = 0;
    // "player", "alliance" or "village": what a tap on the row opens.
    QString Kind;
    qint64 TargetId = 0;
    QList<QString> Cells;
    bool Selected = false;
    bool Muted = false;
};
KV_RECORD(StatRowState, Rank, Kind, TargetId, Cells, Selected, Muted)

struct StatBoxState {
    QString Title;
    QString ValueLabel;
    QList<StatRowState> Rows;
};
KV_RECORD(StatBoxState, Title, ValueLabel, Rows)

struct StatLineState {
    QString Section;
    QString Name;
    QString Value;
};
KV_RECORD(StatLineState, Section, Name, Value)

struct StatisticsResponse {
    qint32 Tab = 0;
    QString Title;
    bool KavrolRaised = false;
    qint64 Page = 0;
    qint64 Pages = 1;
    qint64 SelectedRank = 0;
    qint64 Tribe = 0;
    QList<QString> Columns;
    QList<StatRowState> Rows;
    QList<StatBoxState> Boxes;
    QList<StatLineState> Lines;
    // Seconds until the next medals; negative: no countdown.
    qint64 NextMedals = -1;
};
KV_RECORD(StatisticsResponse, Tab, Title, KavrolRaised, Page, Pages, SelectedRank, Tribe, Columns, Rows,
    Boxes, Lines, NextMedals)

// ---- player card ----

struct ProfileVillageState {
    qint64 Id = 0;
    QString Name;
    qint64 X = 0;
    qint64 Y = 0;
    qint64 Population = 0;
    bool IsCapital = false;
    qint32 Oases = 0;
};
KV_RECORD(ProfileVillageState, Id, Name, X, Y, Population, IsCapital, Oases)

struct MedalState {
    qint32 Category = 0;
    qint32 Rank = 0;
    qint64 Week = 0;
    qint64 Points = 0;
    QString Title;
    // The medal's picture name.
    QString Image;
    // Descriptions cite the medal as "[#" code "]".
    qint64 Code = 0;
};
KV_RECORD(MedalState, Category, Rank, Week, Points, Title, Image, Code)

struct ProfileResponse {
    qint64 Id = 0;
    QString Name;
    qint32 TribeId = 0;
    QString TribeName;
    qint64 AllianceId = 0;
    QString AllianceName;
    qint64 Rank = 0;
    qint64 Population = 0;
    qint32 VillagesCount = 0;
    qint64 Age = 0;
    // 0 not given, 1 male, 2 female.
    qint32 Gender = 0;
    QString House;
    QString Registered;
    QString Description1;
    QString Description2;
    bool Blocked = false;
    bool Mine = false;
    QList<ProfileVillageState> Villages;
    QList<MedalState> Medals;
    qint32 BirthYear = 0;
    qint32 BirthMonth = 0;
    qint32 BirthDay = 0;
    QString VillageName;
    // The picture name of the beginner-protection badge.
    QString Protection = QStringLiteral("tnd");
    bool OnVacation = false;
};
KV_RECORD(ProfileResponse, Id, Name, TribeId, TribeName, AllianceId, AllianceName, Rank, Population,
    VillagesCount, Age, Gender, House, Registered, Description1, Description2, Blocked, Mine, Villages,
    Medals, BirthYear, BirthMonth, BirthDay, VillageName, Protection, OnVacation)

struct ProfileEditRequest {
    qint32 BirthYear = 0;
    qint32 BirthMonth = 0;
    qint32 BirthDay = 0;
    qint32 Gender = 0;
    std::optional<QString> House;
    std::optional<QString> Description1;
    std::optional<QString> Description2;
    std::optional<QString> VillageName;
};
KV_RECORD(ProfileEditRequest, BirthYear, BirthMonth, BirthDay, Gender, House, Description1, Description2,
    VillageName)

// ---- account settings ----

// A reply record that also travels in NotifyPrefsRequest.
struct NotifyPrefState {
    QString Type;
    QString Name;
    bool InApp = false;
    bool Push = false;
};
KV_RECORD(NotifyPrefState, Type, Name, InApp, Push)

struct AgentState {
    qint64 Id = 0;
    QString Name;
    // The sitter rights, as in AgentAddRequest.Actions.
    QString Actions;
};
KV_RECORD(AgentState, Id, Name, Actions)

struct ProfileSettingsResponse {
    QString Email;
    QList<NotifyPrefState> Notify;
    // The player's sitters.
    QList<AgentState> MyAgents;
    // The players the player sits for.
    QList<AgentState> AgentFor;
    // Negative: no deletion pending.
    qint64 DeletionSeconds = -1;
    bool PlusActive = false;
    QList<PlayerLinkState> Links;
};
KV_RECORD(ProfileSettingsResponse, Email, Notify, MyAgents, AgentFor, DeletionSeconds, PlusActive, Links)

struct NotifyPrefsRequest {
    std::optional<QList<NotifyPrefState>> Prefs;
};
KV_RECORD(NotifyPrefsRequest, Prefs)

struct PasswordChangeRequest {
    std::optional<QString> Old;
    std::optional<QString> New;
};
KV_RECORD(PasswordChangeRequest, Old, New)

struct EmailChangeRequest {
    std::optional<QString> Password;
    std::optional<QString> Email;
};
KV_RECORD(EmailChangeRequest, Password, Email)

// Actions: four "1"/"0" characters for send raids, send reinforcements, send resources, buy and spend gold.
struct AgentAddRequest {
    std::optional<QString> Name;
    std::optional<QString> Actions;
};
KV_RECORD(AgentAddRequest, Name, Actions)

struct AccountDeleteRequest {
    std::optional<QString> Password;
};
KV_RECORD(AccountDeleteRequest, Password)

struct LinkInput {
    std::optional<QString> Name;
    std::optional<QString> Href;
    bool SameWindow = false;
};
KV_RECORD(LinkInput, Name, Href, SameWindow)

struct LinksRequest {
    std::optional<QList<LinkInput>> Links;
};
KV_RECORD(LinksRequest, Links)

// ---- vacation ----

struct VacationConditionState {
    QString Code;
    QString Text;
    bool Met = false;
};
KV_RECORD(VacationConditionState, Code, Text, Met)

struct VacationResponse {
    bool Away = false;
    qint64 From = 0;
    qint64 Until = 0;
    qint64 AbortFrom = 0;
    qint64 AbortGold = 0;
    // No new vacation starts before this time.
    qint64 NextFrom = 0;
    qint64 MinDays = 0;
    qint64 MaxDays = 0;
    qint64 DaysLeft = 0;
    QList<VacationConditionState> Conditions;
};
KV_RECORD(VacationResponse, Away, From, Until, AbortFrom, AbortGold, NextFrom, MinDays, MaxDays, DaysLeft,
    Conditions)

struct VacationStartRequest {
    qint64 Days = 0;
};
KV_RECORD(VacationStartRequest, Days)

// ---- starting over ----

struct RespawnConditionState {
    QString Code;
    QString Text;
    bool Met = false;
};
KV_RECORD(RespawnConditionState, Code, Text, Met)

struct RespawnResponse {
    // The word the player types to confirm.
    QString ConfirmWord;
    QList<RespawnConditionState> Conditions;
};
KV_RECORD(RespawnResponse, ConfirmWord, Conditions)

// ---- game guide book ----

struct HelpTribeState {
    qint64 Id = 0;
    QString Name;
    QList<qint64> Troops;
};
KV_RECORD(HelpTribeState, Id, Name, Troops)

struct HelpGroupState {
    QString Title;
    // Building ids.
    QList<qint64> Items;
};
KV_RECORD(HelpGroupState, Title, Items)

struct HelpTroopState {
    qint64 Id = 0;
    QString Name;
    qint64 TribeId = 0;
    qint64 Attack = 0;
    qint64 DefenseInfantry = 0;
    qint64 DefenseCavalry = 0;
    double Speed = 0;
    qint64 Carry = 0;
    qint64 Crop = 0;
    QList<qint64> Cost;
    qint64 TrainingSeconds = 0;
    QString Description;
    QString Requires;
};
KV_RECORD(HelpTroopState, Id, Name, TribeId, Attack, DefenseInfantry, DefenseCavalry, Speed, Carry, Crop,
    Cost, TrainingSeconds, Description, Requires)

struct HelpBuildingState {
    qint64 Id = 0;
    QString Name;
    QString Description;
    QList<qint64> Cost;
    qint64 People = 0;
    qint64 BuildSeconds = 0;
    QString Requires;
};
KV_RECORD(HelpBuildingState, Id, Name, Description, Cost, People, BuildSeconds, Requires)

struct HelpPageState {
    // The key of the book's tab that shows the page.
    QString Section;
    QString Title;
    QString Body;
};
KV_RECORD(HelpPageState, Section, Title, Body)

struct HelpResponse {
    QList<HelpTribeState> Tribes;
    QList<HelpGroupState> Groups;
    QList<HelpTroopState> Troops;
    QList<HelpBuildingState> Buildings;
    QList<HelpPageState> Pages;
    // Negative: no medals to come.
    qint64 NextMedalsSeconds = -1;
};
KV_RECORD(HelpResponse, Tribes, Groups, Troops, Buildings, Pages, NextMedalsSeconds)

// ---- task guide ----

// None on the first read (an empty object), else the answer to the current task.
struct GuideRequest {
    std::optional<QString> Answer;
};
KV_RECORD(GuideRequest, Answer)

struct GuideChoiceState {
    // Sent back as the answer.
    QString Value;
    QString Label;
};
KV_RECORD(GuideChoiceState, Value, Label)

struct GuideRowState {
    qint32 Step = 0;
    QString Reward;
    QString Duration;
    // "claim", "timer" (Seconds count down), "done"; another value means waiting.
    QString Status;
    qint64 Seconds = 0;
};
KV_RECORD(GuideRowState, Step, Reward, Duration, Status, Seconds)

struct GuideResponse {
    // "task", "list", "done", "hidden"; another value is shown like a task.
    QString Status;
    qint64 Task = 0;
    qint64 State = 0;
    QString Title;
    QString Text;
    QString Order;
    QString Reward;
    QList<qint64> RewardResources;
    // "number" or "coords"; any other value asks for no typed answer.
    QString Input = QStringLiteral("none");
    QList<GuideChoiceState> Choices;
    bool Continue = false;
    bool Finished = false;
    QList<GuideRowState> Rows;
};
KV_RECORD(GuideResponse, Status, Task, State, Title, Text, Order, Reward, RewardResources, Input, Choices,
    Continue, Finished, Rows)
