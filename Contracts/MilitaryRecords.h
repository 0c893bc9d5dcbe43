/*
 * Holds the data records for troops: the rally point, sending and returning them, waves, the farm
 * list and the combat simulator. A send usually runs from form to request to plan, and the wave
 * request bundles several complete sends. UnitCountState describes troops that the server reports,
 * while TroopPick describes troops that the player chooses. The hero travels as a separate flag
 * beside the troop lists, so code that handles only the lists loses him.
 */
#pragma once

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// ---- rally point ----

// A troop kind with its name and count; Count stays none until the server sends a number.
struct UnitCountState {
    qint32 TroopId = 0;
    QString Name;
    // Keep none apart from 0: none is an unknown count, 0 is a known absence. Replacing none with
    // 0 would show unseen troops as missing.
    std::optional<qint64> Count;
};
KV_RECORD(UnitCountState, TroopId, Name, Count)

// One troop movement.
struct WarMovementState {
    qint64 TaskId = 0;
    QString Kind;
    QString Title;
    QString Place;
    qint64 PlaceVillageId = 0;
    QList<UnitCountState> Troops;
    bool Hero = false;
    qint64 RemainingSeconds = 0;
    // Test for a value first, then read the amounts by position.
    std::optional<QList<qint64>> Resources; // the four carried amounts; none when it carries nothing
    bool CanCancel = false;
};
KV_RECORD(WarMovementState, TaskId, Kind, Title, Place, PlaceVillageId, Troops, Hero, RemainingSeconds,
    Resources, CanCancel)

// Troops of one village standing somewhere.
struct TroopGroupState {
    qint64 VillageId = 0;
    QString VillageName;
    qint64 PlayerId = 0;
    QString PlayerName;
    QList<UnitCountState> Troops;
    bool Hero = false;
    qint64 Crop = 0;
    // Test for empty before offering a return for the group.
    QString Back; // the BackKinds word the group offers, empty for none
};
KV_RECORD(TroopGroupState, VillageId, VillageName, PlayerId, PlayerName, Troops, Hero, Crop, Back)

struct OasisTroopsState {
    // Gives an oasis the same movement and group records as the village, so both can be shown by
    // the same code.
    qint64 OasisId = 0;
    qint64 X = 0;
    qint64 Y = 0;
    QList<WarMovementState> Incoming;
    QList<TroopGroupState> Troops;
};
KV_RECORD(OasisTroopsState, OasisId, X, Y, Incoming, Troops)

struct RallyPointResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    QList<WarMovementState> Incoming;
    QList<WarMovementState> Outgoing;
    // Home, Captives, Away and AwayCaptives share one record type, and a group does not record
    // which list held it. Keep that knowledge when passing a group on.
    QList<TroopGroupState> Home;
    QList<TroopGroupState> Captives;
    QList<TroopGroupState> Away;
    QList<TroopGroupState> AwayCaptives;
    QList<OasisTroopsState> Oases;
};
KV_RECORD(RallyPointResponse, Slot, Level, Incoming, Outgoing, Home, Captives, Away, AwayCaptives, Oases)

// ---- send-back ----

struct TroopPick {
    qint32 TroopId = 0;
    // A plain number, unlike UnitCountState.Count, so a none count has to be resolved before a
    // pick is made from it.
    qint64 Count = 0;
};
KV_RECORD(TroopPick, TroopId, Count)

struct BackRequest {
    QString Kind;
    qint64 VillageId = 0;
    qint64 OasisId = 0;
    QList<TroopPick> Troops;
    // Set separately from Troops, so an empty troop list does not by itself mean that nobody is
    // returning.
    bool Hero = false;
};
KV_RECORD(BackRequest, Kind, VillageId, OasisId, Troops, Hero)

struct BackFormResponse {
    QString Title;
    qint64 FromVillageId = 0;
    QString FromName;
    qint64 ToVillageId = 0;
    QList<UnitCountState> Troops;
    bool Hero = false;
    qint64 Seconds = 0;
};
KV_RECORD(BackFormResponse, Title, FromVillageId, FromName, ToVillageId, Troops, Hero, Seconds)

// ---- send ----

struct SendFormResponse {
    qint32 RallyPointLevel = 0;
    bool WaveBuilder = false;
    qint64 WaveBuilderGold = 0;
    qint32 MaxWaves = 0;
    QList<UnitCountState> Troops;
    bool Hero = false;
};
KV_RECORD(SendFormResponse, RallyPointLevel, WaveBuilder, WaveBuilderGold, MaxWaves, Troops, Hero)

struct SendRequest {
    qint64 TargetId = 0;
    // None means no coordinate was given; 0 would be a real one.
    std::optional<qint64> X;
    std::optional<qint64> Y;
    std::optional<QString> Name; // a village name as the target
    qint32 Kind = 0; // SendKinds
    QList<TroopPick> Troops;
    bool Hero = false;
    // A number here, while SendPlanResponse.Spy is only a yes or no.
    qint32 Spy = 0;
    qint32 Target1 = 0;
    qint32 Target2 = 0;
    bool ChangeHome = false;
};
KV_RECORD(SendRequest, TargetId, X, Y, Name, Kind, Troops, Hero, Spy, Target1, Target2, ChangeHome)

struct CatapultTargetState {
    qint32 ItemId = 0;
    QString Name;
};
KV_RECORD(CatapultTargetState, ItemId, Name)

// The server's plan of a send.
struct SendPlanResponse {
    // The target as the server resolved it, whichever way the request named it.
    qint64 TargetId = 0;
    qint64 X = 0;
    qint64 Y = 0;
    QString TargetName;
    qint64 TargetPlayerId = 0;
    QString TargetPlayerName;
    qint32 Kind = 0;
    QString Title;
    QList<UnitCountState> Troops;
    bool Hero = false;
    qint64 Seconds = 0;
    bool Spy = false;
    bool SpyDefences = false;
    QList<CatapultTargetState> CatapultTargets;
    bool SecondTarget = false;
    // Stays none for a send without settlers, so test it before reading amounts.
    std::optional<QList<qint64>> Resources; // what settlers carry
};
KV_RECORD(SendPlanResponse, TargetId, X, Y, TargetName, TargetPlayerId, TargetPlayerName, Kind, Title, Troops,
    Hero, Seconds, Spy, SpyDefences, CatapultTargets, SecondTarget, Resources)

struct WavesRequest {
    // Each wave is a full request with its own target, troops and kind. The order matters because
    // WavesResponse counts from the first entry.
    QList<SendRequest> Waves;
};
KV_RECORD(WavesRequest, Waves)

// Sent waves from the first; Code and Message say why the next one did not leave.
struct WavesResponse {
    // Also the index of the first wave that did not leave. With 4 waves and Sent 2, waves 0 and 1
    // are on their way and Code explains wave 2; sending the whole list again would repeat the
    // first two.
    qint32 Sent = 0;
    std::optional<QString> Code;
    std::optional<QString> Message;
};
KV_RECORD(WavesResponse, Sent, Code, Message)

// ---- farm list ----

struct FarmState {
    // The farm entry's own id, the one to put into RaidRequest.FarmIds; TargetVillageId is a
    // different number.
    qint64 Id = 0;
    qint64 TargetVillageId = 0;
    qint64 X = 0;
    qint64 Y = 0;
    QString Name;
    // Text here, although the map records hold People as a number, so it cannot be compared or
    // summed as it stands.
    QString People;
    qint32 TroopId = 0;
    QString TroopName;
    qint64 Count = 0;
};
KV_RECORD(FarmState, Id, TargetVillageId, X, Y, Name, People, TroopId, TroopName, Count)

struct FarmListResponse {
    bool GoldClub = false;
    qint32 Max = 0;
    QList<FarmState> Farms;
    QList<UnitCountState> Kinds;
};
KV_RECORD(FarmListResponse, GoldClub, Max, Farms, Kinds)

struct FarmRequest {
    qint64 X = 0;
    qint64 Y = 0;
    qint32 TroopId = 0;
    qint64 Count = 0;
};
KV_RECORD(FarmRequest, X, Y, TroopId, Count)

struct FarmDefaultRequest {
    qint64 Count = 0;
};
KV_RECORD(FarmDefaultRequest, Count)

struct RaidRequest {
    QList<qint64> FarmIds;
};
KV_RECORD(RaidRequest, FarmIds)

struct RaidResultState {
    // Match a result to its farm by this id and not by its position in the list.
    qint64 FarmId = 0;
    QString Code;
    QString Message;
};
KV_RECORD(RaidResultState, FarmId, Code, Message)

struct RaidResponse {
    // Every result has its own code and message, so one raid request can end differently for
    // different farms.
    QList<RaidResultState> Results;
};
KV_RECORD(RaidResponse, Results)

// ---- combat simulator ----

struct SimTribeState {
    qint32 Tribe = 0;
    QString Name;
    // Two separate flags, so a tribe can be offered on one side only, on both or on neither.
    bool Attacks = false;
    bool Defends = false;
    QList<UnitCountState> Troops;
    // A number, not a flag, although it sits among the yes or no fields.
    qint32 Researchable = 0;
    bool Brewery = false;
};
KV_RECORD(SimTribeState, Tribe, Name, Attacks, Defends, Troops, Researchable, Brewery)

struct SimulatorFormResponse {
    QList<SimTribeState> Tribes;
};
KV_RECORD(SimulatorFormResponse, Tribes)

struct SimTroopInput {
    qint32 TroopId = 0;
    qint64 Count = 0;
    qint64 Level = 0;
};
KV_RECORD(SimTroopInput, TroopId, Count, Level)

struct SimSideInput {
    // Troops are grouped by tribe, which lets one simulated defence mix several tribes.
    qint32 Tribe = 0;
    QList<SimTroopInput> Troops;
};
KV_RECORD(SimSideInput, Tribe, Troops)

struct SimulatorRequest {
    qint32 AttackerTribe = 0;
    // The default 0 is neither of the two kinds, so the caller has to set it.
    qint32 Kind = 0; // 1 a full attack, 2 a raid
    QList<SimTroopInput> Attack;
    qint64 HeroBonus = 0;
    // A number here; SimTribeState.Brewery is only a flag.
    qint64 Brewery = 0;
    QList<SimSideInput> Defence;
    qint64 Wall = 0;
};
KV_RECORD(SimulatorRequest, AttackerTribe, Kind, Attack, HeroBonus, Brewery, Defence, Wall)

struct SimLossState {
    qint32 TroopId = 0;
    QString Name;
    qint64 Count = 0;
    qint64 Dead = 0;
};
KV_RECORD(SimLossState, TroopId, Name, Count, Dead)

struct SimGroupState {
    qint32 Tribe = 0;
    QString Name;
    QList<SimLossState> Troops;
};
KV_RECORD(SimGroupState, Tribe, Name, Troops)

struct SimulatorResponse {
    // One attacking group at most, which may be missing, against a list of defending groups, as in
    // the request.
    std::optional<SimGroupState> Attack;
    QList<SimGroupState> Defence;
};
KV_RECORD(SimulatorResponse, Attack, Defence)
