/*
 * Holds the data records for the hero: the sheet, revival, adventures, auctions, bag and silver
 * account, and also the mansion and the warrior market. Response records are built from smaller
 * row records, which come first because std::optional needs its content type complete. HeroState
 * and HeroCandidateState serve both the hero screen and the mansion, so a change to either reaches
 * both. Times, prices and limits arrive as ready numbers; nothing is computed here.
 */
#pragma once

#include "MilitaryRecords.h"
#include "Record.h"
#include "VillageRecords.h"

#include <QList>
#include <QString>

#include <optional>

// ---- hero sheet ----

struct HeroState {
    QString Name;
    qint32 Level = 0;
    qint32 TroopId = 0;
    QString TroopName;
    qint32 Health = 0; // percent
    qint64 HealSeconds = 0;
    qint64 Attack = 0;
    qint64 Defence = 0;
    qint64 DefenceCavalry = 0;
    // Fractions of a percent are kept, so do not pass these through an integer.
    double AttackBonusPercent = 0;
    double DefenceBonusPercent = 0;
    // Sent as flags because the record holds no percent limit to compare the bonus with.
    bool AttackBonusCapped = false;
    bool DefenceBonusCapped = false;
    qint64 Experience = 0;
    qint64 ExperienceTotal = 0;
    qint64 ExperienceNext = 0;
    qint64 Points = 0;
    qint32 AttackPoints = 0;
    qint32 DefencePoints = 0;
    qint32 AttackBonusPoints = 0;
    qint32 DefenceBonusPoints = 0;
    qint32 RegenerationPoints = 0;
    qint32 RegenerationPerDay = 0;
    qint32 StrengthPoints = 0;
    qint32 ResourcePoints = 0;
    qint32 ResourceKind = 0; // 0 all four resources, 1 to 4 one resource
    qint64 FightingStrength = 0;
    // The list is empty until filled, so check its size before reading an entry; index 3 of an
    // empty list is out of range.
    QList<qint64> Production; // four amounts per hour
    qint32 MaxPoints = 0;
};
KV_RECORD(HeroState, Name, Level, TroopId, TroopName, Health, HealSeconds, Attack, Defence, DefenceCavalry,
    AttackBonusPercent, DefenceBonusPercent, AttackBonusCapped, DefenceBonusCapped, Experience,
    ExperienceTotal, ExperienceNext, Points, AttackPoints, DefencePoints, AttackBonusPoints,
    DefenceBonusPoints, RegenerationPoints, RegenerationPerDay, StrengthPoints, ResourcePoints, ResourceKind,
    FightingStrength, Production, MaxPoints)

// A hero revival on offer with its price.
struct HeroCandidateState {
    // Used singly as HeroScreenResponse.Revive and as a list in MansionResponse.Candidates.
    qint32 TroopId = 0;
    QString Name;
    qint64 Count = 0;
    QList<CostState> Cost;
    qint64 Seconds = 0;
    qint64 ReadyInSeconds = 0;
    QString Block;
};
KV_RECORD(HeroCandidateState, TroopId, Name, Count, Cost, Seconds, ReadyInSeconds, Block)

struct HeroScreenResponse {
    std::optional<HeroState> Hero; // none while the hero is dead
    qint64 RevivingSeconds = 0;
    // Test for a value before reading it; none means there is no offer to show, which differs from
    // an offer with an empty price list.
    std::optional<HeroCandidateState> Revive;
    qint64 HomeVillageId = 0;
    QString HomeVillageName;
    QString Look;
    bool Away = false;
};
KV_RECORD(HeroScreenResponse, Hero, RevivingSeconds, Revive, HomeVillageId, HomeVillageName, Look, Away)

struct AdventureState {
    qint64 Id = 0;
    // 32 bits here but 64 in HeldOasisState, so copying a coordinate from there narrows it.
    qint32 X = 0;
    qint32 Y = 0;
    bool Heavy = false;
    qint32 Number = 0;
    qint64 TripSeconds = 0;
    qint32 State = 0;
    qint64 ArriveIn = 0;
    qint64 BackIn = 0;
    QString Outcome;
};
KV_RECORD(AdventureState, Id, X, Y, Heavy, Number, TripSeconds, State, ArriveIn, BackIn, Outcome)

struct AdventuresResponse {
    QList<AdventureState> Open;
    QList<AdventureState> Recent;
    qint64 Silver = 0;
    bool HeroHere = false;
    qint32 Done = 0;
};
KV_RECORD(AdventuresResponse, Open, Recent, Silver, HeroHere, Done)

// One auction.
struct AuctionLineState {
    // One row type serves the Offers, Sales and Bids lists of AuctionHouseResponse, so a field
    // added for one list appears in all three. The row does not say which list it came from.
    qint64 Id = 0;
    qint32 ItemId = 0;
    QString Name;
    QString Slot; // equipment slot word
    qint32 Tier = 0;
    qint32 Rarity = 0;
    qint64 Count = 0;
    qint64 Price = 0;
    qint64 EndsIn = 0;
    bool Leading = false;
    qint64 MyMax = 0;
    bool Cancellable = false;
    bool Shown = false;
    QString Effect;
};
KV_RECORD(AuctionLineState, Id, ItemId, Name, Slot, Tier, Rarity, Count, Price, EndsIn, Leading, MyMax,
    Cancellable, Shown, Effect)

// One entry of the silver account.
struct SilverLineState {
    // The type is signed, so an entry can take silver away as well as add it.
    qint64 Amount = 0;
    QString Reason;
    qint64 At = 0;
};
KV_RECORD(SilverLineState, Amount, Reason, At)

struct AuctionHouseResponse {
    qint64 Silver = 0;
    qint64 Gold = 0;
    qint64 SilverHeld = 0;
    bool Unlocked = false;
    qint32 AdventuresDone = 0;
    QList<AuctionLineState> Offers;
    QList<AuctionLineState> Sales;
    QList<AuctionLineState> Bids;
    QList<SilverLineState> Accounting;
};
KV_RECORD(
    AuctionHouseResponse, Silver, Gold, SilverHeld, Unlocked, AdventuresDone, Offers, Sales, Bids, Accounting)

// One item row of the hero.
struct HeroBagItemState {
    // Identifies the row, while ItemId identifies the item; the narrower ItemId must not be sent
    // where the row is meant.
    qint64 Id = 0;
    qint32 ItemId = 0;
    QString Name;
    QString Slot;
    qint32 Tier = 0;
    qint32 Rarity = 0;
    qint64 Count = 0;
    QString WornIn; // empty when not worn
    QString Effect;
};
KV_RECORD(HeroBagItemState, Id, ItemId, Name, Slot, Tier, Rarity, Count, WornIn, Effect)

struct HeroBagResponse {
    QList<HeroBagItemState> Items;
    // Also empty until filled; check the size before reading by position.
    QList<qint64> Resources;
};
KV_RECORD(HeroBagResponse, Items, Resources)

struct HeroPointsRequest {
    // None means no choice was made, which stays distinct from an empty word.
    std::optional<QString> On;
    bool All = false;
};
KV_RECORD(HeroPointsRequest, On, All)

struct HeroNameRequest {
    // Optional, so a missing name can be told from an empty one; the look and slot requests below
    // follow the same pattern.
    std::optional<QString> Name;
};
KV_RECORD(HeroNameRequest, Name)

struct HeroLookRequest {
    std::optional<QString> Look;
};
KV_RECORD(HeroLookRequest, Look)

struct HeroSlotRequest {
    std::optional<QString> Slot;
};
KV_RECORD(HeroSlotRequest, Slot)

struct BidRequest {
    // Carries the limit only; the auction itself is not named here and must come with the call.
    qint64 Max = 0;
};
KV_RECORD(BidRequest, Max)

struct ExchangeRequest {
    // Sets the direction of the exchange. The amount is given in gold either way, even when silver
    // is what the player pays with.
    bool ToSilver = false;
    qint64 Gold = 0;
};
KV_RECORD(ExchangeRequest, ToSilver, Gold)

// ---- mansion and warriors ----

// An oasis held by the village.
struct HeldOasisState {
    qint64 Id = 0;
    qint64 X = 0;
    qint64 Y = 0;
    qint32 Image = 0;
    qint32 Loyalty = 0;
    QList<QString> Bonus;
    qint64 LeavingTaskId = 0; // 0 or less when no release is pending
    // Has a meaning only while LeavingTaskId is above 0.
    qint64 LeavingSeconds = 0;
};
KV_RECORD(HeldOasisState, Id, X, Y, Image, Loyalty, Bonus, LeavingTaskId, LeavingSeconds)

struct MansionResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    std::optional<HeroState> Hero;
    // A list, where the hero screen has at most one offer.
    QList<HeroCandidateState> Candidates;
    qint64 RevivingSeconds = 0;
    QList<HeldOasisState> Oases;
    // The limit for the number of entries in Oases, sent along so that it need not be worked out
    // from Level.
    qint32 MaxOases = 0;
};
KV_RECORD(MansionResponse, Slot, Level, Hero, Candidates, RevivingSeconds, Oases, MaxOases)

struct MercenaryState {
    qint32 TroopId = 0;
    QString Name;
    qint64 Home = 0;
    qint64 Gold = 0;
    qint64 Max = 0;
};
KV_RECORD(MercenaryState, TroopId, Name, Home, Gold, Max)

struct WarriorMarketResponse {
    qint32 Slot = 0;
    qint32 ItemId = 0;
    qint32 Level = 0;
    bool Open = false;
    qint64 Gold = 0;
    qint64 Hours = 0;
    QList<MercenaryState> Kinds;
};
KV_RECORD(WarriorMarketResponse, Slot, ItemId, Level, Open, Gold, Hours, Kinds)

struct HireRequest {
    // Uses the troop and count pair from MilitaryRecords.h, so a change to TroopPick also changes
    // this request.
    QList<TroopPick> Troops;
};
KV_RECORD(HireRequest, Troops)
