/*
 * Describes a village and its buildings as plain data: the overview, the details of a field or an
 * empty site, the work panels of particular buildings, and the bodies of the requests made from
 * them. Small records such as CostState and RequirementState are shared by the larger ones, so a
 * change to one reaches several panels. KV_RECORD follows each struct and names its members in
 * declaration order; keep the two in step. The two overview types also have a KvBoundsOf overload
 * that limits their lists, and a nested type has to stand above the types that hold it by value.
 */
#pragma once

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// ---- village overview ----

struct HeroPortraitState {
    bool Alive = false;
    qint32 Health = 0;
    qint32 Level = 0;
    bool Reviving = false;
    QString Look;
};
KV_RECORD(HeroPortraitState, Alive, Health, Level, Reviving, Look)

struct VillageLinkState {
    qint64 Id = 0;
    QString Name;
    qint64 X = 0;
    qint64 Y = 0;
    qint32 IncomingAttacks = 0;
    qint64 GroupId = 0;
};
KV_RECORD(VillageLinkState, Id, Name, X, Y, IncomingAttacks, GroupId)

struct PlayerLinkState {
    QString Name;
    QString Href;
    bool SameWindow = false;
};
KV_RECORD(PlayerLinkState, Name, Href, SameWindow)

// The player-wide part of the overview.
struct PlayerFrameState {
    // Empty means there is no hero to show, which is a different state from a portrait whose Alive
    // is false.
    std::optional<HeroPortraitState> Hero;
    bool PlusActive = false;
    qint32 NewMessages = 0;
    qint32 NewReports = 0;
    qint64 ProtectionSeconds = 0;
    // Starts at -1 where the other countdowns here start at 0, so a frame that was never filled in
    // differs from one whose deletion countdown has reached 0. Test for a negative value before
    // showing it as a time.
    qint64 DeletionSeconds = -1;
    bool HasNews = false;
    bool GameOver = false;
    qint64 BannedSeconds = 0;
    QString BannedReason;
    QList<VillageLinkState> Villages;
    QList<PlayerLinkState> Links;
};
KV_RECORD(PlayerFrameState, Hero, PlusActive, NewMessages, NewReports, ProtectionSeconds, DeletionSeconds,
    HasNews, GameOver, BannedSeconds, BannedReason, Villages, Links)
// The most entries each list of an overview keeps, far above what real play reaches.
inline constexpr auto KvBoundsOf(PlayerFrameState *)
{
    // The pointer parameter has no name and is never read: it only lets overload resolution pick
    // the bounds by record type, so a null pointer of the right type is enough. Each entry ties
    // one list member to its limit and to the words that name the list.
    return std::tuple { KvBound(&PlayerFrameState::Villages, 2000, "villages"),
        KvBound(&PlayerFrameState::Links, 200, "player links") };
}

struct ResourceState {
    qint32 Id = 0;
    QString Name;
    qint64 Amount = 0;
    qint64 Capacity = 0;
    // Fractional, while Amount and Capacity are whole: a rate of 7.5 an hour keeps its half here
    // and would lose it in an integer.
    double PerHour = 0;
    qint64 FullInSeconds = 0;
};
KV_RECORD(ResourceState, Id, Name, Amount, Capacity, PerHour, FullInSeconds)

// One slot of the resource fields or of the centre; ItemId 0 is an empty site.
struct FieldState {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    qint32 Level = 0;
    qint32 Queued = 0;
    bool Upgradable = false;
};
KV_RECORD(FieldState, Slot, ItemId, Name, Level, Queued, Upgradable)

struct TroopState {
    // 64 bits wide here, while the training records hold TroopId in 32 bits, so copying a value
    // from here to there narrows it.
    qint64 UnitId = 0;
    QString Name;
    qint64 Count = 0;
};
KV_RECORD(TroopState, UnitId, Name, Count)

// A running build.
struct BuildState {
    qint64 TaskId = 0;
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    qint32 ToLevel = 0;
    qint64 RemainingSeconds = 0;
};
KV_RECORD(BuildState, TaskId, Slot, ItemId, Name, ToLevel, RemainingSeconds)

// An entry of the master-builder queue.
struct MasterBuildState {
    qint64 Id = 0;
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    // No remaining time follows, unlike in BuildState: a queued entry isn't running yet and has no
    // countdown to show.
    qint32 ToLevel = 0;
};
KV_RECORD(MasterBuildState, Id, Slot, ItemId, Name, ToLevel)

// Troop movements of one direction and kind (words of Movements); Count counts movements.
struct MovementState {
    QString Direction;
    QString Kind;
    qint32 Count = 0;
    // One time stands for the whole group: three movements that arrive in 60, 120 and 300 seconds
    // make one entry with a Count of 3 and 60 here.
    qint64 FirstArrivesIn = 0;
};
KV_RECORD(MovementState, Direction, Kind, Count, FirstArrivesIn)

struct VillageOverviewResponse {
    qint64 Id = 0;
    QString Name;
    qint64 X = 0;
    qint64 Y = 0;
    bool IsCapital = false;
    qint64 Population = 0;
    qint32 TribeId = 0;
    qint64 Gold = 0;
    qint64 ServerTime = 0;
    qint32 Loyalty = 0;
    bool IsSpecial = false;
    qint32 FieldMapsId = 0;
    QString HeroName;
    qint64 CropConsumption = 0;
    qint64 FinishNowCost = 0;
    PlayerFrameState Frame; // an overview without a frame still has an empty one
    QList<ResourceState> Resources;
    QList<FieldState> Fields;
    QList<FieldState> Centre;
    QList<TroopState> Troops;
    qint64 Heroes = 0;
    QList<BuildState> Builds;
    QList<MasterBuildState> MasterBuilds;
    bool GoldClub = false;
    QList<MovementState> Movements;
};
KV_RECORD(VillageOverviewResponse, Id, Name, X, Y, IsCapital, Population, TribeId, Gold, ServerTime, Loyalty,
    IsSpecial, FieldMapsId, HeroName, CropConsumption, FinishNowCost, Frame, Resources, Fields, Centre,
    Troops, Heroes, Builds, MasterBuilds, GoldClub, Movements)
inline constexpr auto KvBoundsOf(VillageOverviewResponse *)
{
    using V = VillageOverviewResponse;
    // The limits apply list by list: Fields and Centre share the FieldState type but have 64
    // entries each, so together they can reach 128. The lists inside Frame aren't named here, as
    // their limits stand in the overload for PlayerFrameState. A list added to the struct needs
    // its own entry here to be limited by this tuple.
    return std::tuple { KvBound(&V::Resources, 16, "resources"), KvBound(&V::Fields, 64, "fields"),
        KvBound(&V::Centre, 64, "centre sites"), KvBound(&V::Troops, 100, "troop kinds"),
        KvBound(&V::Builds, 100, "builds"), KvBound(&V::MasterBuilds, 100, "held builds"),
        KvBound(&V::Movements, 1000, "movements") };
}

// ---- field, building and site details ----

// One resource of a price.
struct CostState {
    qint32 Id = 0;
    QString Name;
    qint64 Amount = 0;
    // Kept per resource, so a price as a whole is covered only when every entry of its list has
    // this set.
    bool Enough = false;
};
KV_RECORD(CostState, Id, Name, Amount, Enough)

struct FieldDetailsResponse {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    QString Description;
    qint32 Level = 0;
    qint32 UpgradeTo = 0;
    qint32 MaxLevel = 0;
    qint32 NextLevel = 0;
    qint64 CurrentPerHour = 0;
    qint64 NextPerHour = 0;
    QList<CostState> Cost;
    qint64 BuildSeconds = 0;
    qint64 PopulationIncrease = 0;
    QString UpgradeBlock;
    qint64 ReadyInSeconds = 0;
    qint64 GoldCost = 0;
    qint64 Gold = 0;
    // Separate from UpgradeBlock, so the gold way and the ordinary way can be barred
    // independently, each with its own text. GoldCost and Gold above let the price be compared
    // with what the player holds.
    QString GoldBlock;
    bool UnderConstruction = false;
    bool ShowsValue = false;
    QString ValueLabel;
    QString NextValueLabel;
    QString ValueUnit;
    QString Panel; // a Panels key, empty when the building has no work panel
};
KV_RECORD(FieldDetailsResponse, Slot, ItemId, Name, Description, Level, UpgradeTo, MaxLevel, NextLevel,
    CurrentPerHour, NextPerHour, Cost, BuildSeconds, PopulationIncrease, UpgradeBlock, ReadyInSeconds,
    GoldCost, Gold, GoldBlock, UnderConstruction, ShowsValue, ValueLabel, NextValueLabel, ValueUnit, Panel)

struct NewBuildingOption {
    qint32 ItemId = 0;
    QString Name;
    QString Description;
    QList<CostState> Cost;
    qint64 PopulationIncrease = 0;
    qint64 BuildSeconds = 0;
    QString Block;
    qint64 ReadyInSeconds = 0;
    bool Free = false; // the rally point's free first level
};
KV_RECORD(NewBuildingOption, ItemId, Name, Description, Cost, PopulationIncrease, BuildSeconds, Block,
    ReadyInSeconds, Free)

struct RequirementState {
    qint32 ItemId = 0;
    QString Name;
    qint32 Level = 0;
    qint32 Missing = 0;
};
KV_RECORD(RequirementState, ItemId, Name, Level, Missing)

struct SoonBuildingOption {
    qint32 ItemId = 0;
    QString Name;
    QString Description;
    QList<RequirementState> Requirements;
};
KV_RECORD(SoonBuildingOption, ItemId, Name, Description, Requirements)

struct EmptySlotResponse {
    qint32 Slot = 0;
    QString Name;
    bool WonderGround = false;
    // The two lists differ in shape: an entry here carries a price and a build time, while an
    // entry of Soon has neither and lists the requirements instead.
    QList<NewBuildingOption> Available;
    QList<SoonBuildingOption> Soon;
};
KV_RECORD(EmptySlotResponse, Slot, Name, WonderGround, Available, Soon)

// ---- building work panels ----

struct TrainOptionState {
    qint32 TroopId = 0;
    QString Name;
    qint64 Home = 0;
    QList<CostState> UnitCost;
    qint64 UnitSeconds = 0;
    qint64 Max = 0;
    qint64 NpcMax = 0;
};
KV_RECORD(TrainOptionState, TroopId, Name, Home, UnitCost, UnitSeconds, Max, NpcMax)

// A running training batch.
struct TrainingState {
    qint64 TaskId = 0;
    qint32 TroopId = 0;
    QString Name;
    qint64 Count = 0;
    qint64 RemainingSeconds = 0;
};
KV_RECORD(TrainingState, TaskId, TroopId, Name, Count, RemainingSeconds)

// The troops and the hospital panels.
struct TroopBuildingResponse {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    qint32 Level = 0;
    QList<TrainOptionState> Options;
    QList<TrainingState> Training;
    qint64 NextInSeconds = 0;
    // The panels that share this response don't all use these counters. One left unset reads 0, so
    // a 0 alone doesn't tell an unused counter from an empty one.
    qint64 Traps = 0;
    qint64 Trapped = 0;
    qint64 Wounded = 0;
    qint64 Capacity = 0;
    qint32 NpcSlot = 0;
};
KV_RECORD(TroopBuildingResponse, Slot, ItemId, Name, Level, Options, Training, NextInSeconds, Traps, Trapped,
    Wounded, Capacity, NpcSlot)

// One research, smithy upgrade, celebration or brewery festival.
struct UpgradeOption {
    qint32 Id = 0;
    QString Name;
    qint32 Level = 0;
    qint64 Value = 0;
    // No flag says which of the three values apply to an option. All default to 0, so a reader has
    // to know from the panel which of them to show.
    qint64 CavalryValue = 0;
    qint64 AttackValue = 0;
    QList<CostState> Cost;
    qint64 Seconds = 0;
    QString Block;
    qint64 ReadyInSeconds = 0;
};
KV_RECORD(
    UpgradeOption, Id, Name, Level, Value, CavalryValue, AttackValue, Cost, Seconds, Block, ReadyInSeconds)

struct RunningState {
    qint32 Id = 0;
    QString Name;
    qint32 Level = 0;
    qint64 RemainingSeconds = 0;
};
KV_RECORD(RunningState, Id, Name, Level, RemainingSeconds)

struct ResearchSoonState {
    qint32 TroopId = 0;
    QString Name;
    QList<RequirementState> Requirements;
};
KV_RECORD(ResearchSoonState, TroopId, Name, Requirements)

struct AcademyResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    QList<UpgradeOption> Available;
    QList<ResearchSoonState> Soon;
    // An optional, not a list: at most one research can be reported as running, and an empty one
    // means none is. Training batches are kept in a QList instead because several can be reported
    // together.
    std::optional<RunningState> Running;
};
KV_RECORD(AcademyResponse, Slot, Level, Available, Soon, Running)

struct SmithyResponse {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    qint32 Level = 0;
    QList<UpgradeOption> Options;
    std::optional<RunningState> Running;
};
KV_RECORD(SmithyResponse, Slot, ItemId, Name, Level, Options, Running)

// The celebrations and the brewery panels.
struct TownHallResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    QList<UpgradeOption> Options;
    std::optional<RunningState> Running;
};
KV_RECORD(TownHallResponse, Slot, Level, Options, Running)

struct DemolishTargetState {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    qint32 Level = 0;
    qint64 Seconds = 0;
};
KV_RECORD(DemolishTargetState, Slot, ItemId, Name, Level, Seconds)

struct DemolitionState {
    qint64 TaskId = 0;
    qint32 Slot = 0;
    qint32 ItemId = 0;
    QString Name;
    qint32 Level = 0;
    qint64 RemainingSeconds = 0;
};
KV_RECORD(DemolitionState, TaskId, Slot, ItemId, Name, Level, RemainingSeconds)

// The demolish panel of the main building.
struct MainBuildingResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    QList<DemolishTargetState> Targets;
    // Holds a DemolitionState and not a RunningState, because a demolition also has to say which
    // slot and building it concerns.
    std::optional<DemolitionState> Running;
};
KV_RECORD(MainBuildingResponse, Slot, Level, Targets, Running)

// Settlers or a chief.
struct SettlerOptionState {
    qint32 TroopId = 0;
    QString Name;
    qint64 Home = 0;
    QList<CostState> UnitCost;
    qint64 UnitSeconds = 0;
    qint64 Max = 0;
    qint64 Used = 0;
};
KV_RECORD(SettlerOptionState, TroopId, Name, Home, UnitCost, UnitSeconds, Max, Used)

// A village founded from this one.
struct ChildVillageState {
    qint64 Id = 0;
    QString Name;
    qint64 People = 0;
    qint64 X = 0;
    qint64 Y = 0;
    // Being display text, it can't be relied on to sort the villages by age: comparing strings
    // compares characters, not dates.
    QString Founded; // preformatted
};
KV_RECORD(ChildVillageState, Id, Name, People, X, Y, Founded)

struct ResidenceResponse {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    qint32 Level = 0;
    qint32 Slots = 0;
    // A number held apart from the ChildVillages list below; nothing in the type keeps it equal to
    // the length of that list.
    qint64 Children = 0;
    QList<SettlerOptionState> Options;
    QList<TrainingState> Training;
    bool IsCapital = false;
    bool CanBeCapital = false;
    qint64 CulturePerDay = 0;
    qint64 CultureTotal = 0;
    qint64 CultureTotalPerDay = 0;
    qint64 CultureNeeded = 0;
    qint32 Loyalty = 0;
    QList<ChildVillageState> ChildVillages;
};
KV_RECORD(ResidenceResponse, Slot, ItemId, Level, Slots, Children, Options, Training, IsCapital, CanBeCapital,
    CulturePerDay, CultureTotal, CultureTotalPerDay, CultureNeeded, Loyalty, ChildVillages)

// ---- request bodies ----

struct BuildRequest {
    // The body names only the building. The slot isn't part of it, unlike in MasterBuildRequest,
    // so the caller has to give it by another way.
    qint32 ItemId = 0;
};
KV_RECORD(BuildRequest, ItemId)

struct MasterBuildRequest {
    qint32 Slot = 0;
    qint32 ItemId = 0;
};
KV_RECORD(MasterBuildRequest, Slot, ItemId)

struct TrainRequest {
    qint32 TroopId = 0;
    qint64 Count = 0;
};
KV_RECORD(TrainRequest, TroopId, Count)

struct PickRequest {
    qint32 Id = 0;
};
KV_RECORD(PickRequest, Id)

struct CapitalRequest {
    // Optional, so a password that was left out stays distinct from one that was entered empty.
    std::optional<QString> Password;
};
KV_RECORD(CapitalRequest, Password)

// To is a player name, or "[ally]" for the whole alliance.
struct SendMessageRequest {
    std::optional<QString> To;
    std::optional<QString> Subject;
    std::optional<QString> Body;
};
KV_RECORD(SendMessageRequest, To, Subject, Body)

// ---- village list ----

struct VillageGroupState {
    qint64 Id = 0;
    QString Name;
    qint32 Color = 0;
    qint32 Position = 0;
};
KV_RECORD(VillageGroupState, Id, Name, Color, Position)

struct VillageListResponse {
    QList<VillageGroupState> Groups;
    QList<QString> PlayerLinks;
    QList<QString> VillageLinks;
    QList<QString> Choices;
};
KV_RECORD(VillageListResponse, Groups, PlayerLinks, VillageLinks, Choices)

struct VillageGroupRequest {
    QString Name;
    qint32 Color = 0;
};
KV_RECORD(VillageGroupRequest, Name, Color)

struct VillageListOrderRequest {
    // Groups are sent as bare ids without a position, so only their place in the list can express
    // the order: 7, 3, 5 puts group 7 first. The villages go as whole link records, whose GroupId
    // carries their group along.
    QList<qint64> Groups;
    QList<VillageLinkState> Villages;
};
KV_RECORD(VillageListOrderRequest, Groups, Villages)

struct QuicklinksRequest {
    // One flat list of strings: nothing in it marks a link as belonging to the player or to a
    // village, the split that VillageListResponse makes with two lists.
    QList<QString> Links;
};
KV_RECORD(QuicklinksRequest, Links)
