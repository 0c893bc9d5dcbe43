/*
 * Holds the data records for trading, the treasury and the premium store. Sending resources takes
 * two steps: a preview request returns a plan, and the plan's target id goes into the actual send.
 * Offers, stock exchanges and trade routes each have request records beside the records that show
 * their state. Some answers report a refusal inside a successful call, so their Code or Done field
 * must be read before the rest.
 */
#pragma once

#include "Record.h"

#include <QList>
#include <QString>

#include <optional>

// Resource lists of four amounts hold wood, clay, iron and crop in that order.

// ---- market building ----

struct MarketResourceState {
    qint32 Id = 0;
    qint64 Amount = 0;
    qint64 Max = 0;
};
KV_RECORD(MarketResourceState, Id, Amount, Max)

struct MerchantTripState {
    qint64 TaskId = 0;
    qint64 PlayerId = 0;
    QString PlayerName;
    qint64 VillageId = 0;
    QString VillageName;
    qint64 RemainingSeconds = 0;
    qint64 Merchants = 0;
    // In the order given at the top: 100, 0, 0, 50 is 100 wood and 50 crop.
    QList<qint64> Resources;
    bool Back = false;
    // Starts at 0, while ResourceSendRequest.Repeat starts at 1.
    qint32 Repeat = 0;
};
KV_RECORD(MerchantTripState, TaskId, PlayerId, PlayerName, VillageId, VillageName, RemainingSeconds,
    Merchants, Resources, Back, Repeat)

struct OwnOfferState {
    qint64 Id = 0;
    // Give and want are seen from the village that made the offer.
    qint32 GiveResource = 0;
    qint64 GiveAmount = 0;
    qint32 WantResource = 0;
    qint64 WantAmount = 0;
    qint64 Merchants = 0;
    bool AllianceOnly = false;
    // 0 or less: no limit.
    qint64 MaxHours = 0;
};
KV_RECORD(
    OwnOfferState, Id, GiveResource, GiveAmount, WantResource, WantAmount, Merchants, AllianceOnly, MaxHours)

struct MarketResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    qint64 Merchants = 0;
    qint64 Free = 0;
    qint64 Capacity = 0;
    bool GoldClub = false;
    bool PlusActive = false;
    qint64 Gold = 0;
    qint64 NpcCost = 0;
    QList<MarketResourceState> Resources;
    // Coming and Going share one record type, so a trip taken out of its list no longer tells
    // which of the two it was in.
    QList<MerchantTripState> Coming;
    QList<MerchantTripState> Going;
    QList<OwnOfferState> Offers;
};
KV_RECORD(MarketResponse, Slot, Level, Merchants, Free, Capacity, GoldClub, PlusActive, Gold, NpcCost,
    Resources, Coming, Going, Offers)

// A preview names the target by X and Y or by Name; the send carries the preview's TargetId.
struct ResourceSendRequest {
    qint64 TargetId = 0;
    // Optional because 0 is a possible coordinate; none says that no coordinate was given.
    std::optional<qint64> X;
    std::optional<qint64> Y;
    std::optional<QString> Name;
    QList<qint64> Resources;
    qint32 Repeat = 1;
};
KV_RECORD(ResourceSendRequest, TargetId, X, Y, Name, Resources, Repeat)

struct ResourcePlanResponse {
    // Copy this into ResourceSendRequest.TargetId for the send. If the player changes the target
    // after the preview, the id is out of date and a new preview is needed.
    qint64 TargetId = 0;
    qint64 X = 0;
    qint64 Y = 0;
    QString VillageName;
    qint64 PlayerId = 0;
    QString PlayerName;
    qint64 Seconds = 0;
    qint64 Merchants = 0;
};
KV_RECORD(ResourcePlanResponse, TargetId, X, Y, VillageName, PlayerId, PlayerName, Seconds, Merchants)

struct MarketOfferState {
    qint64 Id = 0;
    // The offering player's side: this is what the accepting player receives, and WantResource is
    // what that player pays.
    qint32 OfferResource = 0;
    qint64 OfferAmount = 0;
    qint32 WantResource = 0;
    qint64 WantAmount = 0;
    qint64 PlayerId = 0;
    QString PlayerName;
    qint64 VillageId = 0;
    qint64 Seconds = 0;
    bool AllianceOnly = false;
    bool CanAccept = false;
    QString Status;
};
KV_RECORD(MarketOfferState, Id, OfferResource, OfferAmount, WantResource, WantAmount, PlayerId, PlayerName,
    VillageId, Seconds, AllianceOnly, CanAccept, Status)

struct OfferPageResponse {
    qint32 Page = 0;
    qint32 Pages = 0;
    bool Filters = false;
    QList<MarketOfferState> Offers;
};
KV_RECORD(OfferPageResponse, Page, Pages, Filters, Offers)

struct OfferAcceptedResponse {
    QString PlayerName;
    // Now seen from the accepting player, so the sides are swapped: an offer of 200 for a wanted
    // 100 comes back as GetAmount 200 and GiveAmount 100.
    qint32 GetResource = 0;
    qint64 GetAmount = 0;
    qint32 GiveResource = 0;
    qint64 GiveAmount = 0;
};
KV_RECORD(OfferAcceptedResponse, PlayerName, GetResource, GetAmount, GiveResource, GiveAmount)

struct NewOfferRequest {
    qint32 GiveResource = 0;
    qint64 GiveAmount = 0;
    qint32 WantResource = 0;
    qint64 WantAmount = 0;
    // Left at 0 it means no limit, by the rule in OwnOfferState.
    qint64 MaxHours = 0;
    bool AllianceOnly = false;
};
KV_RECORD(NewOfferRequest, GiveResource, GiveAmount, WantResource, WantAmount, MaxHours, AllianceOnly)

// The wanted new stock; a none entry goes out as null and the server fills it with what remains.
struct NpcRequest {
    // Position decides the resource, so a none entry must keep its place and not be dropped. The
    // entries 500, none, 0, none ask for 500 wood and no iron and leave clay and crop to the
    // server; 0 and none are different wishes.
    QList<std::optional<qint64>> Resources;
};
KV_RECORD(NpcRequest, Resources)

// A non-empty Code is a refusal although the call succeeded.
struct NpcPlanResponse {
    QList<qint64> Resources;
    qint64 Total = 0;
    qint64 Rest = 0;
    qint64 Cost = 0;
    qint64 Gold = 0;
    // Check this before using the amounts above, since a refusal arrives in the same record.
    QString Code;
    QString Message;
};
KV_RECORD(NpcPlanResponse, Resources, Total, Rest, Cost, Gold, Code, Message)

struct TradeRouteState {
    qint64 Id = 0;
    qint64 ToVillageId = 0;
    QString ToName;
    qint64 X = 0;
    qint64 Y = 0;
    QList<qint64> Resources;
    qint32 Deliveries = 0;
    qint32 RepeatHours = 0;
    // Minute of the day; the arrival time when Arrive, else the departure time.
    qint32 StartMinute = 0;
    // Changes the meaning of StartMinute: with 90 there, true means arriving at 01:30 and false
    // means leaving at 01:30.
    bool Arrive = false;
    bool Active = false;
    qint64 NextInSeconds = 0;
};
KV_RECORD(TradeRouteState, Id, ToVillageId, ToName, X, Y, Resources, Deliveries, RepeatHours, StartMinute,
    Arrive, Active, NextInSeconds)

struct TradeRoutesResponse {
    QList<TradeRouteState> Routes;
};
KV_RECORD(TradeRoutesResponse, Routes)

struct TradeRouteRequest {
    qint64 ToVillageId = 0;
    // None is distinct from a list that is present but empty; TradeRouteState has no such
    // difference.
    std::optional<QList<qint64>> Resources;
    // Untouched, these defaults describe one delivery every 24 hours that leaves at midnight.
    qint32 Deliveries = 1;
    qint32 RepeatHours = 24;
    // Counted from midnight as hour times 60 plus minute, so 13:45 is 825 and the last minute of a
    // day is 1439.
    qint32 StartMinute = 0;
    bool Arrive = false;
};
KV_RECORD(TradeRouteRequest, ToVillageId, Resources, Deliveries, RepeatHours, StartMinute, Arrive)

// ---- treasury ----

struct ArtefactState {
    qint64 Id = 0;
    qint32 Kind = 0;
    QString Name;
    qint32 Size = 0;
    QString SizeLabel;
    qint64 VillageId = 0;
    QString VillageName;
    qint64 X = 0;
    qint64 Y = 0;
    // 0 or less: no player holds it.
    qint64 PlayerId = 0;
    // Names a holder only when PlayerId is above 0.
    QString PlayerName;
    qint64 AllianceId = 0;
    QString AllianceName;
    QString Effect;
    QString Status;
    qint32 RequiredLevel = 0;
    qint64 Distance = 0;
    QString Description;
};
KV_RECORD(ArtefactState, Id, Kind, Name, Size, SizeLabel, VillageId, VillageName, X, Y, PlayerId, PlayerName,
    AllianceId, AllianceName, Effect, Status, RequiredLevel, Distance, Description)

struct TreasuryResponse {
    qint32 Slot = 0;
    qint32 Level = 0;
    QList<ArtefactState> Artefacts;
};
KV_RECORD(TreasuryResponse, Slot, Level, Artefacts)

// ---- premium store ----

struct PlusFeatureState {
    // Sent back unchanged in PlusBuyRequest.Action and PlusAutoRequest.Action.
    qint32 Action = 0;
    QString Name;
    QString Text;
    qint64 Cost = 0;
    qint64 Days = 0;
    qint64 RemainingSeconds = 0;
    bool Active = false;
    // Switched through PlusAutoRequest, which carries the same Action and the wanted state.
    bool Auto = false;
};
KV_RECORD(PlusFeatureState, Action, Name, Text, Cost, Days, RemainingSeconds, Active, Auto)

struct PlusTransferState {
    // True: received from the other player; false: sent to them.
    bool Incoming = false;
    // The other player in both directions; Incoming alone tells who paid.
    qint64 PlayerId = 0;
    QString Name;
    qint64 Gold = 0;
    // Ready text, not a time value, so sorting by it would compare characters.
    QString Date;
};
KV_RECORD(PlusTransferState, Incoming, PlayerId, Name, Gold, Date)

struct PlusInviteeState {
    qint64 Id = 0;
    QString Name;
    QString Registered;
    qint64 Population = 0;
    qint64 Villages = 0;
};
KV_RECORD(PlusInviteeState, Id, Name, Registered, Population, Villages)

struct PlusResponse {
    qint64 Gold = 0;
    // Features and Boosts share one record type, and an entry from either list is bought by its
    // Action.
    QList<PlusFeatureState> Features;
    QList<PlusFeatureState> Boosts;
    qint64 FinishBuildsCost = 0;
    qint64 FinishTroopsCost = 0;
    // Availability has its own flag here and for the protection below; do not read it from whether
    // a cost is 0.
    bool FinishTroopsOn = false;
    qint64 GoldClubCost = 0;
    bool GoldClub = false;
    qint64 ResourcesPerGold = 0;
    bool CanTransfer = false;
    qint64 TransferFloor = 0;
    QList<PlusTransferState> Transfers;
    QList<PlusInviteeState> Invited;
    bool ProtectionBuyOn = false;
    bool ProtectionCancelOn = false;
    qint64 ProtectionCost = 0;
    qint64 ProtectionSeconds = 0;
    qint64 ProtectionPeriod = 0;
    qint64 ProtectionExtendDays = 0;
    bool Banned = false;
    bool Admin = false;
};
KV_RECORD(PlusResponse, Gold, Features, Boosts, FinishBuildsCost, FinishTroopsCost, FinishTroopsOn,
    GoldClubCost, GoldClub, ResourcesPerGold, CanTransfer, TransferFloor, Transfers, Invited, ProtectionBuyOn,
    ProtectionCancelOn, ProtectionCost, ProtectionSeconds, ProtectionPeriod, ProtectionExtendDays, Banned,
    Admin)

// Gold is spent only with action 1997 (0 otherwise, still written).
struct PlusBuyRequest {
    qint64 VillageId = 0;
    qint32 Action = 0;
    qint64 Gold = 0;
};
KV_RECORD(PlusBuyRequest, VillageId, Action, Gold)

struct PlusAutoRequest {
    qint32 Action = 0;
    // The wanted state, not a toggle, so repeating the same request asks for the same result.
    bool On = false;
};
KV_RECORD(PlusAutoRequest, Action, On)

struct ProtectionRequest {
    // One request covers both uses: true cancels the protection, and the default false does not.
    bool Cancel = false;
};
KV_RECORD(ProtectionRequest, Cancel)

struct GoldTransferRequest {
    std::optional<QString> Name;
    qint64 Gold = 0;
    std::optional<QString> Password;
};
KV_RECORD(GoldTransferRequest, Name, Gold, Password)

struct CouponRequest {
    // The coupon's own text, unrelated to NpcPlanResponse.Code, which marks a refusal.
    std::optional<QString> Code;
};
KV_RECORD(CouponRequest, Code)

// Done false is a refusal worded by Message, although the call succeeded.
struct PlusMessageResponse {
    // Starts as false, so an unfilled answer reads as a refusal with an empty message.
    bool Done = false;
    QString Message;
};
KV_RECORD(PlusMessageResponse, Done, Message)
