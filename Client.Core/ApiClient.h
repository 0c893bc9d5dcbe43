#pragma once

#include "ApiErrorCodes.h"
#include "ApiResult.h"
#include "AsyncValue.h"
#include "ChatRecords.h"
#include "HeroRecords.h"
#include "IHttpTransport.h"
#include "IJsonCodec.h"
#include "ITokenStore.h"
#include "LiveRecords.h"
#include "MarketRecords.h"
#include "AllianceRecords.h"
#include "MessageRecords.h"
#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "PlayerRecords.h"
#include "ServerClock.h"
#include "SessionRecords.h"
#include "ProviderRecords.h"
#include "VillageRecords.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

// The one gateway to the game server's REST API: one asynchronous method per operation,
// all through one pipeline (bearer token, read retries, shared token refresh, one resend).
class ApiClient : public QObject {
    Q_OBJECT

public:
    static constexpr int ReadRetries = 2;
    // A success body from this size on is decoded off the loop.
    static constexpr qsizetype OffLoopBytes = 64 * 1024;

    // None of the four may be null; they must outlive the client.
    ApiClient(IHttpTransport *http, IJsonCodec *json, ITokenStore *tokens, ServerClock *clock,
        QObject *parent = nullptr);
    ~ApiClient() override;

    bool HasAccessToken() const { return _accessToken.has_value(); }

    // The longest token or ticket the client sends.
    static constexpr qsizetype MaxTokenLength = 8192;
    // Whether text is a token as a bearer header carries it: letters, digits and "-._~+/",
    // then any "=", nothing else, at most MaxTokenLength characters.
    static bool IsToken(const QString &text);

    // Path pieces: strings escaped as URI data, numbers in invariant digits.
    static QString Seg(const QString &text);
    static QString Seg(qint64 number);

    // ---- session ----
    QCoro::Task<ApiResult<ServerInfoResponse>> InfoAsync(std::stop_token ct);
    QCoro::Task<ApiResult<WorldCardResponse>> WorldCardAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> LoginAsync(
        QString name, QString password, std::optional<QString> device, std::stop_token ct);
    QCoro::Task<ApiResult<RegistrationOptionsResponse>> RegistrationOptionsAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CheckRegistrationAsync(
        RegisterCheckRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> RegisterAsync(RegisterRequest request, std::stop_token ct);
    QCoro::Task<void> LogoutAsync(std::stop_token ct);
    QCoro::Task<ApiResult<MeResponse>> MeAsync(std::stop_token ct);
    // The round trip in milliseconds, or none.
    QCoro::Task<std::optional<qint64>> PingAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> RespawnAsync(RespawnRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<SittingResponse>> SittingAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> SitAsync(qint64 ownerId, std::stop_token ct);
    QCoro::Task<bool> HasSessionAsync(std::stop_token ct);
    QCoro::Task<bool> ResumeAsync(std::stop_token ct);
    QCoro::Task<void> UseSessionAsync(TokenResponse tokens, std::stop_token ct);

    // ---- live channel ----
    QCoro::Task<ApiResult<LiveTicketResponse>> LiveTicketAsync(std::stop_token ct);

    // ---- provider sign-in (ApiClientProviders.cpp) ----
    QCoro::Task<ApiResult<SocialProvidersResponse>> SocialProvidersAsync(std::stop_token ct);
    // purpose: "" for a sign-in, else a SocialPurposes value (an attempt of a signed-in player).
    QCoro::Task<ApiResult<SocialAttempt>> SocialStartAsync(
        QString provider, QString purpose, std::stop_token ct);
    // signedIn: the attempt was started with a purpose. Adopts the reply's tokens when present.
    QCoro::Task<ApiResult<SocialFinishResponse>> SocialFinishAsync(
        QString code, QString verifier, bool signedIn, std::optional<QString> device, std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> SocialRegisterAsync(
        SocialRegisterRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> SocialLinkWithPasswordAsync(
        SocialLinkPasswordRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<IdentitiesResponse>> IdentitiesAsync(std::stop_token ct);
    QCoro::Task<ApiResult<TokenResponse>> UnlinkAsync(QString provider, std::stop_token ct);

    // PKCE (S256): 32 random bytes from the system's secure source, as 43 URL-safe characters.
    static QString NewVerifier();
    static QString Challenge(const QString &verifier);
    // URL-safe Base64 without padding.
    static QString Base64Url(const QByteArray &bytes);
    // Reads a provider's return to the app's deep link; true when it carries a code or an error.
    static bool TryReadCallback(const QString &url, QString &code, QString &error);

    // ---- village ----
    QCoro::Task<ApiResult<VillageOverviewResponse>> VillageAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<FieldDetailsResponse>> FieldAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> UpgradeFieldAsync(
        qint64 villageId, qint32 slot, bool withGold, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SelectVillageAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelBuildAsync(qint64 villageId, qint64 taskId, std::stop_token ct);
    QCoro::Task<ApiResult<VillageListResponse>> VillageListAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<VillageGroupState>> CreateVillageGroupAsync(QString name, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> EditVillageGroupAsync(
        qint64 groupId, QString name, qint32 color, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeleteVillageGroupAsync(qint64 groupId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> OrderVillageListAsync(
        VillageListOrderRequest order, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SetPlayerQuicklinksAsync(QList<QString> links, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SetVillageQuicklinksAsync(
        qint64 villageId, QList<QString> links, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> MasterBuildAsync(
        qint64 villageId, qint32 slot, qint32 itemId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelMasterBuildAsync(
        qint64 villageId, qint64 buildId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> FinishBuildsAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<EmptySlotResponse>> EmptySlotAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> BuildAsync(
        qint64 villageId, qint32 slot, qint32 itemId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> FreeRallyPointAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<TroopBuildingResponse>> TroopBuildingAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> TrainAsync(
        qint64 villageId, qint32 slot, qint32 troopId, qint64 count, std::stop_token ct);
    QCoro::Task<ApiResult<TroopBuildingResponse>> HospitalAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> HealAsync(
        qint64 villageId, qint32 slot, qint32 troopId, qint64 count, std::stop_token ct);
    QCoro::Task<ApiResult<AcademyResponse>> AcademyAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ResearchAsync(
        qint64 villageId, qint32 slot, qint32 troopId, std::stop_token ct);
    QCoro::Task<ApiResult<SmithyResponse>> SmithyAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SmithyUpgradeAsync(
        qint64 villageId, qint32 slot, qint32 troopId, std::stop_token ct);
    QCoro::Task<ApiResult<TownHallResponse>> TownHallAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CelebrateAsync(
        qint64 villageId, qint32 slot, qint32 size, std::stop_token ct);
    QCoro::Task<ApiResult<TownHallResponse>> BreweryAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> BreweryFestivalAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<MainBuildingResponse>> MainBuildingAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    // The path names the main building's slot, the body the slot to pull down.
    QCoro::Task<ApiResult<JsonValue>> DemolishAsync(
        qint64 villageId, qint32 mainSlot, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelDemolishAsync(
        qint64 villageId, qint64 taskId, std::stop_token ct);
    QCoro::Task<ApiResult<ResidenceResponse>> ResidenceAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> TrainSettlersAsync(
        qint64 villageId, qint32 slot, qint32 troopId, qint64 count, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> MakeCapitalAsync(
        qint64 villageId, qint32 slot, std::optional<QString> password, std::stop_token ct);

private:
    // The village part of a path; the market, alliance and hero paths build on them too.
    static QString VillagePath(qint64 villageId);
    static QString FieldPath(qint64 villageId, qint32 slot);
    static QString SlotPath(qint64 villageId, qint32 slot);
    static QString BuildingPath(qint64 villageId, qint32 slot);

public:
    // ---- military and map ----
    QCoro::Task<ApiResult<RallyPointResponse>> RallyPointAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelMovementAsync(
        qint64 villageId, qint64 taskId, std::stop_token ct);
    QCoro::Task<ApiResult<BackFormResponse>> BackFormAsync(
        qint64 villageId, QString kind, qint64 otherVillageId, qint64 oasisId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SendBackAsync(
        qint64 villageId, BackRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<SendFormResponse>> SendFormAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> BuyWaveBuilderAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<WavesResponse>> SendWavesAsync(
        qint64 villageId, WavesRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<SendPlanResponse>> PreviewSendAsync(
        qint64 villageId, SendRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<SendPlanResponse>> SendTroopsAsync(
        qint64 villageId, SendRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<FarmListResponse>> FarmsAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> AddFarmAsync(qint64 villageId, FarmRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> EditFarmAsync(
        qint64 villageId, qint64 farmId, FarmRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeleteFarmAsync(qint64 villageId, qint64 farmId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeleteFarmsAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<RaidResponse>> RaidAsync(qint64 villageId, RaidRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<SimulatorFormResponse>> SimulatorFormAsync(std::stop_token ct);
    QCoro::Task<ApiResult<SimulatorResponse>> SimulateAsync(SimulatorRequest request, std::stop_token ct);
    // The query carries only the values given; the radius follows the token.
    QCoro::Task<ApiResult<MapWindowResponse>> MapAsync(qint64 villageId, std::optional<qint64> x,
        std::optional<qint64> y, std::optional<qint64> cell, bool large, std::stop_token ct,
        std::optional<qint32> radius = std::nullopt);
    QCoro::Task<ApiResult<CellCardResponse>> CellAsync(qint64 villageId, qint64 cellId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SetFarmTroopsAsync(qint64 count, std::stop_token ct);
    QCoro::Task<ApiResult<CropfinderResponse>> CropsAsync(
        qint64 villageId, CropfinderRequest request, std::stop_token ct);

    // ---- hero ----
    QCoro::Task<ApiResult<MansionResponse>> MansionAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ReviveHeroAsync(
        qint64 villageId, qint32 slot, qint32 troopId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> HeroPointsAsync(
        qint64 villageId, qint32 slot, QString on, bool all, std::stop_token ct);
    QCoro::Task<ApiResult<HeroScreenResponse>> HeroScreenAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ReviveHeroHereAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SpendHeroPointsAsync(QString on, bool all, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ChooseHeroResourceAsync(qint32 kind, std::stop_token ct);
    QCoro::Task<ApiResult<AdventuresResponse>> AdventuresAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SendAdventureAsync(
        qint64 adventureId, qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<AuctionHouseResponse>> AuctionsAsync(std::stop_token ct);
    // The count travels in the 32-bit PickRequest.Id, clamped to its range.
    QCoro::Task<ApiResult<JsonValue>> SellItemAsync(qint64 rowId, qint64 count, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelSaleAsync(qint64 auctionId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> BidAsync(qint64 auctionId, qint64 max, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ExchangeAsync(bool toSilver, qint64 gold, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ChooseHeroLookAsync(QString look, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> NameHeroAsync(QString name, std::stop_token ct);
    QCoro::Task<ApiResult<HeroBagResponse>> HeroBagAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> TakeHeroResourcesAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> EquipAsync(qint64 rowId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> UseItemAsync(qint64 rowId, qint32 count, std::stop_token ct);
    // slot is an equipment slot word, not a building slot.
    QCoro::Task<ApiResult<JsonValue>> UnequipAsync(QString slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> HeroResourceKindAsync(
        qint64 villageId, qint32 slot, qint32 kind, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> RenameHeroAsync(
        qint64 villageId, qint32 slot, QString name, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> LeaveOasisAsync(
        qint64 villageId, qint32 slot, qint64 oasisId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> StayInOasisAsync(
        qint64 villageId, qint32 slot, qint64 taskId, std::stop_token ct);
    QCoro::Task<ApiResult<WarriorMarketResponse>> WarriorsAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> HireAsync(
        qint64 villageId, qint32 slot, HireRequest request, std::stop_token ct);

    // ---- market and store ----
    QCoro::Task<ApiResult<MarketResponse>> MarketAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    // Sends nothing yet.
    QCoro::Task<ApiResult<ResourcePlanResponse>> PreviewResourcesAsync(
        qint64 villageId, qint32 slot, ResourceSendRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<ResourcePlanResponse>> SendResourcesAsync(
        qint64 villageId, qint32 slot, ResourceSendRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<TradeRoutesResponse>> TradeRoutesAsync(
        qint64 villageId, qint32 slot, std::stop_token ct);
    // Route 0 creates a route, any other edits that one.
    QCoro::Task<ApiResult<JsonValue>> SaveTradeRouteAsync(
        qint64 villageId, qint32 slot, qint64 routeId, TradeRouteRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeleteTradeRouteAsync(
        qint64 villageId, qint32 slot, qint64 routeId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> TradeRouteActiveAsync(
        qint64 villageId, qint32 slot, qint64 routeId, bool on, std::stop_token ct);
    // page counts from 0; give and want are resource ids.
    QCoro::Task<ApiResult<OfferPageResponse>> OffersAsync(qint64 villageId, qint32 slot, qint32 page,
        std::optional<qint32> give, std::optional<qint32> want, bool even, std::stop_token ct);
    QCoro::Task<ApiResult<OfferAcceptedResponse>> AcceptOfferAsync(
        qint64 villageId, qint32 slot, qint64 offerId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> MakeOfferAsync(
        qint64 villageId, qint32 slot, NewOfferRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelOfferAsync(
        qint64 villageId, qint32 slot, qint64 offerId, std::stop_token ct);
    // Trades nothing yet; a refusal may come inside a success (NpcPlanResponse.Code).
    QCoro::Task<ApiResult<NpcPlanResponse>> NpcPreviewAsync(
        qint64 villageId, qint32 slot, NpcRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<NpcPlanResponse>> NpcTradeAsync(
        qint64 villageId, qint32 slot, NpcRequest request, std::stop_token ct);
    // mine: the player's own artefacts instead of all.
    QCoro::Task<ApiResult<TreasuryResponse>> TreasuryAsync(
        qint64 villageId, qint32 slot, bool mine, std::stop_token ct);
    // The artefact is addressed by the village that holds it.
    QCoro::Task<ApiResult<ArtefactState>> ArtefactAsync(
        qint64 villageId, qint32 slot, qint64 artefactVillageId, std::stop_token ct);
    QCoro::Task<ApiResult<PlusResponse>> PlusAsync(qint64 villageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> PlusBuyAsync(PlusBuyRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> PlusAutoAsync(PlusAutoRequest request, std::stop_token ct);
    // cancel false buys protection, true ends the running one.
    QCoro::Task<ApiResult<JsonValue>> ProtectionAsync(bool cancel, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ExtendProtectionAsync(std::stop_token ct);
    // A refusal may come inside a success (PlusMessageResponse.Done false).
    QCoro::Task<ApiResult<PlusMessageResponse>> TransferGoldAsync(
        GoldTransferRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<PlusMessageResponse>> RedeemCouponAsync(QString code, std::stop_token ct);

    // ---- messages, reports and alliance ----
    QCoro::Task<ApiResult<EmbassyResponse>> EmbassyAsync(qint64 villageId, qint32 slot, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> FoundAllianceAsync(
        qint64 villageId, qint32 slot, QString tag, QString name, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> AcceptInviteAsync(
        qint64 villageId, qint32 slot, qint64 allianceId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeclineInviteAsync(
        qint64 villageId, qint32 slot, qint64 allianceId, std::stop_token ct);
    QCoro::Task<ApiResult<MessageBoxResponse>> MessagesAsync(bool inbox, qint32 page, std::stop_token ct);
    QCoro::Task<ApiResult<MessageReadResponse>> MessageAsync(qint64 messageId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SendMessageAsync(SendMessageRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<MessageBoxResponse>> ArchivedMessagesAsync(qint32 page, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ArchiveMessageAsync(qint64 messageId, bool keep, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeleteMessagesAsync(QList<qint64> ids, std::stop_token ct);
    // The address book after the change.
    QCoro::Task<ApiResult<QList<FriendState>>> FriendsAsync(FriendsRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<NotesState>> NotesAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SaveNotesAsync(QString notes, std::stop_token ct);
    QCoro::Task<ApiResult<ReportBoxResponse>> ReportsAsync(qint32 category, qint32 page, std::stop_token ct);
    QCoro::Task<ApiResult<ReportResponse>> ReportAsync(qint64 reportId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ArchiveReportAsync(qint64 reportId, bool keep, std::stop_token ct);
    QCoro::Task<ApiResult<EvasionState>> EvasionAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SetEvasionAsync(bool on, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DeleteReportsAsync(DeleteReportsRequest request, std::stop_token ct);
    // Without an id, the player's own alliance.
    QCoro::Task<ApiResult<AllianceResponse>> AllianceAsync(
        std::optional<qint64> allianceId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> EditAllianceAsync(AllianceEditRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> RemoveMemberAsync(qint64 memberId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SetRoleAsync(
        qint64 memberId, AllianceRoleRequest request, std::stop_token ct);
    // type: 0 all, 1 as attacker, 2 as defender.
    QCoro::Task<ApiResult<QList<AllianceReportState>>> AllianceReportsAsync(qint32 type, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> InvitePlayerAsync(QString name, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> UninviteAsync(qint64 playerId, std::stop_token ct);
    // war false offers a pact, true declares war.
    QCoro::Task<ApiResult<JsonValue>> DiplomacyAsync(QString tag, bool war, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> AcceptPactAsync(qint64 allianceId, std::stop_token ct);
    // Drops a pact in force or an offer.
    QCoro::Task<ApiResult<JsonValue>> DropPactAsync(qint64 allianceId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SetMemberSpecAsync(qint64 memberId, qint32 spec, std::stop_token ct);
    QCoro::Task<ApiResult<AllianceBonusesResponse>> AllianceBonusesAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DonateAsync(
        qint32 kind, BonusDonationRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<AllianceChartsResponse>> AllianceChartsAsync(
        qint64 withAlliance, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> OfferNapAsync(QString tag, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> AcceptNapAsync(qint64 allianceId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> DropNapAsync(qint64 allianceId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> EndWarAsync(qint64 allianceId, std::stop_token ct);
    // The player's own password confirms the step.
    QCoro::Task<ApiResult<JsonValue>> LeaveAllianceAsync(QString password, std::stop_token ct);

    // ---- chat, notices, news and broadcasts ----
    // The "world" channel.
    QCoro::Task<ApiResult<ChatPageResponse>> ChatAsync(qint64 since, std::stop_token ct);
    // since: the newest line held, 0 for the latest page.
    QCoro::Task<ApiResult<ChatPageResponse>> ChatAsync(qint64 since, QString channel, std::stop_token ct);
    QCoro::Task<ApiResult<QList<ChatIgnoredState>>> ChatIgnoredAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> IgnoreAsync(qint64 playerId, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> UnignoreAsync(qint64 playerId, std::stop_token ct);
    QCoro::Task<ApiResult<ChatSentResponse>> SayAsync(ChatSendRequest request, std::stop_token ct);
    // vote: 1 a like, -1 a dislike.
    QCoro::Task<ApiResult<ChatVoteResponse>> VoteAsync(qint64 messageId, qint32 vote, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ComplainAsync(qint64 messageId, QString reason, std::stop_token ct);
    // Deletes the player's own line.
    QCoro::Task<ApiResult<JsonValue>> UnsayAsync(qint64 messageId, std::stop_token ct);
    QCoro::Task<ApiResult<QList<NotifyItemState>>> NotifyAsync(std::stop_token ct);
    QCoro::Task<ApiResult<NewsResponse>> NewsAsync(std::stop_token ct);
    // Marks the shown news item as read.
    QCoro::Task<ApiResult<JsonValue>> NewsReadAsync(std::stop_token ct);
    // answer: the position in NewsResponse.Answers, from 0.
    QCoro::Task<ApiResult<JsonValue>> NewsVoteAsync(qint32 answer, std::stop_token ct);
    QCoro::Task<ApiResult<BroadcastsResponse>> BroadcastsAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> PostBroadcastAsync(BroadcastRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> StopBroadcastAsync(qint64 id, std::stop_token ct);
    QCoro::Task<ApiResult<QueueStatsResponse>> QueueStatsAsync(std::stop_token ct);

    // ---- player pages ----
    QCoro::Task<ApiResult<GameOverResponse>> GameOverAsync(std::stop_token ct);
    QCoro::Task<ApiResult<VillagesOverviewResponse>> VillagesOverviewAsync(std::stop_token ct);
    // A name that is none goes out as an empty value.
    QCoro::Task<ApiResult<StatisticsResponse>> StatisticsAsync(
        qint32 tab, qint64 page, qint64 tribe, std::optional<QString> name, qint64 rank, std::stop_token ct);
    // uid 0: the player's own card.
    QCoro::Task<ApiResult<ProfileResponse>> ProfileAsync(qint64 uid, std::stop_token ct);
    QCoro::Task<ApiResult<VacationResponse>> VacationAsync(std::stop_token ct);
    QCoro::Task<ApiResult<VacationResponse>> StartVacationAsync(qint64 days, std::stop_token ct);
    // Ends the running vacation early.
    QCoro::Task<ApiResult<VacationResponse>> AbortVacationAsync(std::stop_token ct);
    QCoro::Task<ApiResult<RespawnResponse>> RespawnOptionsAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> EditProfileAsync(ProfileEditRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<ProfileSettingsResponse>> ProfileSettingsAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> NotifyPrefsAsync(NotifyPrefsRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ChangePasswordAsync(PasswordChangeRequest request, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> ChangeEmailAsync(EmailChangeRequest request, std::stop_token ct);
    // Adds a sitter.
    QCoro::Task<ApiResult<JsonValue>> AddAgentAsync(AgentAddRequest request, std::stop_token ct);
    // mine true removes a sitter of the player; false stops sitting for that player.
    QCoro::Task<ApiResult<JsonValue>> RemoveAgentAsync(qint64 id, bool mine, std::stop_token ct);
    // Starts the deletion countdown.
    QCoro::Task<ApiResult<JsonValue>> DeleteAccountAsync(QString password, std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> CancelDeletionAsync(std::stop_token ct);
    QCoro::Task<ApiResult<JsonValue>> SaveLinksAsync(LinksRequest request, std::stop_token ct);
    // Never refreshes the session.
    QCoro::Task<ApiResult<HelpResponse>> HelpAsync(std::stop_token ct);
    // answer none reads the guide; anything else answers the current task.
    QCoro::Task<ApiResult<GuideResponse>> GuideAsync(std::optional<QString> answer, std::stop_token ct);

Q_SIGNALS:
    // The server refused the refresh token.
    void SignedOut();
    // A read still has no answer after its retries.
    void ConnectionLost();

private:
    struct Sent {
        HttpReply reply;
        bool refreshFailed = false;
    };

    // The pipeline. body: none for no content, else the exact text to send.
    template <class T>
    QCoro::Task<ApiResult<T>> SendAsync(QString method, QString path, std::optional<QByteArray> body,
        bool retryOnUnauthorized, std::stop_token ct)
    {
        const Sent sent = co_await SendRawAsync(
            std::move(method), std::move(path), std::move(body), retryOnUnauthorized, ct);
        if (sent.refreshFailed)
            co_return ApiResult<T>::Fail(
                ApiFailure::SignedOut, QString(ApiErrorCodes::Unauthorized), 401, QString(), 0);
        co_return co_await ReadAsync<T>(sent.reply);
    }

    // Reads a reply as Read does; a long body is decoded on another thread, so the loop keeps
    // answering while it is (a list of many entries takes its time whatever its use).
    template <class T> QCoro::Task<ApiResult<T>> ReadAsync(HttpReply reply)
    {
        const bool long_ = reply.Status >= 200 && reply.Status <= 299 && !reply.Unreadable
            && reply.Body.size() >= OffLoopBytes;
        if (!long_)
            co_return Read<T>(reply);
        const std::weak_ptr<int> alive = _alive;
        AsyncValue<std::shared_ptr<std::optional<T>>> decoded;
        const IJsonCodec *json = _json;
        _readers->start([json, body = std::move(reply.Body), decoded]() {
            auto value = std::make_shared<std::optional<T>>();
            std::exception_ptr error;
            try {
                *value = json->ReadNullable<T>(body);
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [decoded, value, error]() mutable {
                    if (error)
                        decoded.SetError(error);
                    else
                        decoded.Set(value);
                },
                Qt::QueuedConnection);
        });
        const std::shared_ptr<std::optional<T>> value = co_await decoded.Wait();
        if (alive.expired())
            throw OperationCancelled();
        co_return Decoded<T>(std::move(*value));
    }

    template <class T> ApiResult<T> Read(const HttpReply &reply) const
    {
        if (reply.Status >= 200 && reply.Status <= 299) {
            if (reply.Unreadable)
                throw JsonFormatError(QStringLiteral("the body was not taken whole"));
            if (reply.Body.isEmpty())
                return ApiResult<T>::Success(std::nullopt);
            return Decoded<T>(_json->ReadNullable<T>(reply.Body));
        }
        return ApiResult<T>::FailLike(ReadFailure(reply));
    }
    // The success of a decoded record, unless it holds a token or ticket that could not be sent
    // as it is: that is the server's fault, and it is never sent.
    template <class T> static ApiResult<T> Decoded(std::optional<T> value)
    {
        if (value && !Sendable(*value))
            return ApiResult<T>::Fail(
                ApiFailure::Server, QString(), 200, QStringLiteral("The answer holds an unusable token."), 0);
        return ApiResult<T>::Success(std::move(value));
    }
    // Whether the tokens of a reply can go into a header, and a ticket into an address; "" is
    // no token (the callers tell it apart). A record without any always can.
    template <class T> static bool Sendable(const T &) { return true; }
    static bool Sendable(const TokenResponse &tokens);
    static bool Sendable(const SocialFinishResponse &finish);
    static bool Sendable(const LiveTicketResponse &ticket);

    // A request record's body.
    template <class T> std::optional<QByteArray> Body(const T &record) const { return _json->Write(record); }
    static std::optional<QByteArray> EmptyObject() { return QByteArray("{}"); }

    ApiResult<JsonValue> ReadFailure(const HttpReply &reply) const;
    QCoro::Task<Sent> SendRawAsync(QString method, QString path, std::optional<QByteArray> body,
        bool retryOnUnauthorized, std::stop_token ct);
    HttpHeaders Headers() const;
    QCoro::Task<bool> RefreshOnceAsync(std::stop_token ct);
    QCoro::Task<void> RefreshAsync(AsyncValue<bool> outcome);
    QCoro::Task<void> KeepAsync(const TokenResponse &tokens, std::stop_token ct);
    // Adopts the pair of a successful token reply.
    QCoro::Task<void> KeepIfOkAsync(const ApiResult<TokenResponse> &result, std::stop_token ct);

    IHttpTransport *_http;
    IJsonCodec *_json;
    ITokenStore *_tokens;
    ServerClock *_clock;
    std::mutex _gate; // guards _refreshing
    std::optional<AsyncValue<bool>> _refreshing;
    // Counts sign-outs: a refresh that began before one neither goes out nor adopts its answer.
    int _signOuts = 0;
    bool _signingOut = false; // no refresh starts while a sign-out runs
    std::optional<QString> _accessToken;
    // Stopped when the client goes; the shared refresh runs under it, not under a caller's token.
    std::stop_source _lifetime;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    // Decodes long bodies; gone first, once its decoding has ended.
    std::unique_ptr<QThreadPool> _readers = std::make_unique<QThreadPool>();
};
