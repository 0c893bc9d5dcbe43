/*
 * Checks the market, trade route, offer, treasury and plus calls of the API client against
 * expected HTTP requests. Small builders prepare the request objects that are longer or shared by
 * several rows, and the table pairs calls with the verb, path and optional body they must produce.
 * The data slot registers the table's rows and the test slot checks the calls against the same
 * table. Much of the coverage is about presence: which unset, false, zero or empty values are
 * still sent and which disappear from the query or body.
 */
#include "Conformance.h"

#include <QTest>

namespace {

// Marks a row as expecting a body; rows without one pass std::nullopt. The pointer must not be
// relied on for text after a NUL, since the length is found by scanning for it.
std::optional<QByteArray> Json(const char *text)
{
    return QByteArray(text);
}

// Addresses the target by coordinates. TargetId is left at its default and is still expected in
// the body as 0, while the unset name is expected to be absent.
ResourceSendRequest PreviewByCell()
{
    ResourceSendRequest r;
    r.X = -12;
    r.Y = 40;
    // The last amount is 2^53 + 1, which would turn into 9007199254740992 if it went through a
    // double. The 0 in second place must stay, because the amounts are told apart by position.
    r.Resources = { 100, 0, 50, 9007199254740993LL };
    r.Repeat = 3;
    return r;
}

// Addresses the target by id and leaves coordinates, name and repeat unset. The expected body has
// no x, y or name, but does have "repeat":1 from the default.
ResourceSendRequest SendToTarget()
{
    ResourceSendRequest r;
    r.TargetId = 77;
    r.Resources = { 1, 2, 3, 4 };
    return r;
}

// Shared by the rows that create and update a route, so they differ in verb and path but not in
// body. Deliveries and the repeat interval are left unset on purpose of the defaults: RouteBody
// expects them as 1 and 24.
TradeRouteRequest Route()
{
    TradeRouteRequest r;
    r.ToVillageId = 9;
    r.Resources = QList<qint64> { 500, 0, 0, 250 };
    // 1439 is 23 * 60 + 59, the last minute of a day when minutes are counted from 0.
    r.StartMinute = 1439;
    r.Arrive = true;
    return r;
}

// The body expected for Route(). A change to a value there, or to a default of the request type,
// has to be matched here, or the three rows that use it fail together.
const char *RouteBody
    = R"({"toVillageId":9,"resources":[500,0,0,250],"deliveries":1,"repeatHours":24,"startMinute":1439,"arrive":true})";

// Used by both the preview and the trade rows, which expect the same body at different paths.
NpcRequest Npc()
{
    NpcRequest r;
    // The unset second entry must become null in the array. Dropping it would shift 300 and 400
    // one place forward and assign them to the wrong resources.
    r.Resources = { 100, std::nullopt, 300, 400 };
    return r;
}

const QList<OperationCase> &Table()
{
    // Flags are not treated alike. TreasuryAsync with false has no query at all and with true adds
    // mine=true, whereas ProtectionAsync writes "cancel" either way. ExtendProtectionAsync has
    // nothing to say but still sends "{}", unlike AcceptOfferAsync, which posts without a body.
    static const QList<OperationCase> table = {
        { "MarketAsync", Op([](ApiClient &a, std::stop_token ct) { return a.MarketAsync(7, 28, ct); }), "GET",
            "villages/7/buildings/28/market", std::nullopt },
        { "PreviewResourcesAsync by cell", Op([](ApiClient &a, std::stop_token ct) {
             // The same request type serves preview and sending; the preview path just adds
             // /preview.
             return a.PreviewResourcesAsync(7, 28, PreviewByCell(), ct);
         }),
            "POST", "villages/7/buildings/28/market/send/preview",
            Json(R"({"targetId":0,"x":-12,"y":40,"resources":[100,0,50,9007199254740993],"repeat":3})") },
        { "PreviewResourcesAsync by name", Op([](ApiClient &a, std::stop_token ct) {
             // With a name alone, x and y are left out, targetId stays as 0, and the untouched
             // resources appear as an empty array. A default trade route differs: there the
             // resources key is missing altogether.
             ResourceSendRequest r;
             r.Name = QStringLiteral("قرية الشمال");
             return a.PreviewResourcesAsync(-7, 28, r, ct);
         }),
            "POST", "villages/-7/buildings/28/market/send/preview",
            Json(R"({"targetId":0,"name":"قرية الشمال","resources":[],"repeat":1})") },
        { "SendResourcesAsync carries only target, resources and repeat",
            Op([](ApiClient &a, std::stop_token ct) {
                // The token is passed on as the last argument, as in the other rows.
                return a.SendResourcesAsync(7, 28, SendToTarget(), ct);
            }),
            "POST", "villages/7/buildings/28/market/send",
            Json(R"({"targetId":77,"resources":[1,2,3,4],"repeat":1})") },
        { "TradeRoutesAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.TradeRoutesAsync(7, 28, ct); }), "GET",
            "villages/7/buildings/28/market/routes", std::nullopt },
        { "SaveTradeRouteAsync new route posts",
            Op([](ApiClient &a, std::stop_token ct) { return a.SaveTradeRouteAsync(7, 28, 0, Route(), ct); }),
            "POST", "villages/7/buildings/28/market/routes", Json(RouteBody) },
        { "SaveTradeRouteAsync existing route puts", Op([](ApiClient &a, std::stop_token ct) {
             // The route id selects the request: 0 posts to the routes collection, as in the row
             // above, while 12 puts to routes/12. The id is never part of the body.
             return a.SaveTradeRouteAsync(7, 28, 12, Route(), ct);
         }),
            "PUT", "villages/7/buildings/28/market/routes/12", Json(RouteBody) },
        { "SaveTradeRouteAsync negative route puts", Op([](ApiClient &a, std::stop_token ct) {
             // A negative id counts as an existing route, so the choice must test for "not 0" and
             // not for "greater than 0".
             return a.SaveTradeRouteAsync(7, 28, -3, Route(), ct);
         }),
            "PUT", "villages/7/buildings/28/market/routes/-3", Json(RouteBody) },
        { "SaveTradeRouteAsync default request leaves resources out",
            Op([](ApiClient &a, std::stop_token ct) { return a.SaveTradeRouteAsync(7, 28, 0, {}, ct); }),
            "POST", "villages/7/buildings/28/market/routes",
            Json(R"({"toVillageId":0,"deliveries":1,"repeatHours":24,"startMinute":0,"arrive":false})") },
        { "DeleteTradeRouteAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.DeleteTradeRouteAsync(7, 28, 12, ct); }),
            "DELETE", "villages/7/buildings/28/market/routes/12", std::nullopt },
        { "TradeRouteActiveAsync on",
            Op([](ApiClient &a, std::stop_token ct) { return a.TradeRouteActiveAsync(7, 28, 12, true, ct); }),
            "POST", "villages/7/buildings/28/market/routes/12/active?on=true", std::nullopt },
        { "TradeRouteActiveAsync off", Op([](ApiClient &a, std::stop_token ct) {
             // Off is written as on=false. The parameter is always present here, unlike even in
             // OffersAsync, which vanishes when false.
             return a.TradeRouteActiveAsync(7, 28, 12, false, ct);
         }),
            "POST", "villages/7/buildings/28/market/routes/12/active?on=false", std::nullopt },
        { "OffersAsync without filters", Op([](ApiClient &a, std::stop_token ct) {
             // Unset filters and a false even flag add nothing to the query, but page is sent even
             // when it is 0.
             return a.OffersAsync(7, 28, 0, std::nullopt, std::nullopt, false, ct);
         }),
            "GET", "villages/7/buildings/28/market/offers?page=0", std::nullopt },
        { "OffersAsync with every filter in order",
            Op([](ApiClient &a, std::stop_token ct) { return a.OffersAsync(7, 28, 2, 1, 4, true, ct); }),
            "GET", "villages/7/buildings/28/market/offers?page=2&give=1&want=4&even=true", std::nullopt },
        { "OffersAsync want only", Op([](ApiClient &a, std::stop_token ct) {
             // Filters are independent: with give unset, want=3 follows page directly, with no
             // empty give= left behind.
             return a.OffersAsync(7, 28, 1, std::nullopt, 3, false, ct);
         }),
            "GET", "villages/7/buildings/28/market/offers?page=1&want=3", std::nullopt },
        { "OffersAsync give 0 is a value", Op([](ApiClient &a, std::stop_token ct) {
             // Here 0 is a filled optional, so give=0 must be sent. A check on the number instead
             // of on whether it is set would lose the filter and give the same query as an unset
             // one.
             return a.OffersAsync(7, 28, 0, 0, std::nullopt, true, ct);
         }),
            "GET", "villages/7/buildings/28/market/offers?page=0&give=0&even=true", std::nullopt },
        { "AcceptOfferAsync", Op([](ApiClient &a, std::stop_token ct) {
             // An id above 2^53 in the path checks that it is printed as a full 64-bit integer,
             // with no rounding or exponent.
             return a.AcceptOfferAsync(7, 28, 9007199254740993LL, ct);
         }),
            "POST", "villages/7/buildings/28/market/offers/9007199254740993/accept", std::nullopt },
        { "MakeOfferAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Every field is set to a distinct value where possible, so a mix-up between the give
             // and want sides changes the body.
             NewOfferRequest r;
             r.GiveResource = 1;
             r.GiveAmount = 1000;
             r.WantResource = 4;
             r.WantAmount = 800;
             // Zero is written as "maxHours":0 and not treated as unset.
             r.MaxHours = 0;
             r.AllianceOnly = true;
             return a.MakeOfferAsync(7, 28, r, ct);
         }),
            "POST", "villages/7/buildings/28/market/own",
            Json(
                R"({"giveResource":1,"giveAmount":1000,"wantResource":4,"wantAmount":800,"maxHours":0,"allianceOnly":true})") },
        { "CancelOfferAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.CancelOfferAsync(7, 28, 55, ct); }), "DELETE",
            "villages/7/buildings/28/market/own/55", std::nullopt },
        { "NpcPreviewAsync keeps a none entry in place",
            Op([](ApiClient &a, std::stop_token ct) { return a.NpcPreviewAsync(7, 28, Npc(), ct); }), "POST",
            "villages/7/buildings/28/market/npc/preview", Json(R"({"resources":[100,null,300,400]})") },
        { "NpcTradeAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.NpcTradeAsync(7, 28, Npc(), ct); }), "POST",
            "villages/7/buildings/28/market/npc", Json(R"({"resources":[100,null,300,400]})") },
        { "TreasuryAsync all has no query",
            Op([](ApiClient &a, std::stop_token ct) { return a.TreasuryAsync(7, 29, false, ct); }), "GET",
            "villages/7/buildings/29/treasury", std::nullopt },
        { "TreasuryAsync mine",
            Op([](ApiClient &a, std::stop_token ct) { return a.TreasuryAsync(7, 29, true, ct); }), "GET",
            "villages/7/buildings/29/treasury?mine=true", std::nullopt },
        { "ArtefactAsync addressed by the holding village",
            Op([](ApiClient &a, std::stop_token ct) { return a.ArtefactAsync(7, 29, -41, ct); }), "GET",
            "villages/7/buildings/29/treasury/artefacts/-41", std::nullopt },
        { "PlusAsync", Op([](ApiClient &a, std::stop_token ct) { return a.PlusAsync(-7, ct); }), "GET",
            "plus?villageId=-7", std::nullopt },
        { "PlusBuyAsync resources for gold", Op([](ApiClient &a, std::stop_token ct) {
             // The village id goes in the body here, while PlusAsync sends it in the query.
             PlusBuyRequest r;
             r.VillageId = 7;
             r.Action = 1997;
             r.Gold = 15;
             return a.PlusBuyAsync(r, ct);
         }),
            "POST", "plus/buy", Json(R"({"villageId":7,"action":1997,"gold":15})") },
        { "PlusBuyAsync writes gold 0", Op([](ApiClient &a, std::stop_token ct) {
             // Gold is not assigned, and the body must still contain "gold":0.
             PlusBuyRequest r;
             r.VillageId = 7;
             r.Action = 9;
             return a.PlusBuyAsync(r, ct);
         }),
            "POST", "plus/buy", Json(R"({"villageId":7,"action":9,"gold":0})") },
        { "PlusAutoAsync", Op([](ApiClient &a, std::stop_token ct) {
             PlusAutoRequest r;
             r.Action = 3;
             r.On = true;
             return a.PlusAutoAsync(r, ct);
         }),
            "POST", "plus/auto", Json(R"({"action":3,"on":true})") },
        { "ProtectionAsync buys",
            Op([](ApiClient &a, std::stop_token ct) { return a.ProtectionAsync(false, ct); }), "POST",
            "plus/protection", Json(R"({"cancel":false})") },
        { "ProtectionAsync cancels",
            Op([](ApiClient &a, std::stop_token ct) { return a.ProtectionAsync(true, ct); }), "POST",
            "plus/protection", Json(R"({"cancel":true})") },
        { "ExtendProtectionAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ExtendProtectionAsync(ct); }), "POST",
            "plus/protection/extend", Json("{}") },
        { "TransferGoldAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Name and password are both text the user may fill with special characters, so this
             // row mixes Arabic letters with quotes.
             GoldTransferRequest r;
             r.Name = QStringLiteral("لاعب");
             r.Gold = 250;
             // The inner quotes must be escaped in the JSON. In the expected text below, \\\" in
             // the C++ literal stands for \" in the body.
             r.Password = QStringLiteral("s3cret \"x\"");
             return a.TransferGoldAsync(r, ct);
         }),
            "POST", "plus/transfer",
            Json("{\"name\":\"لاعب\",\"gold\":250,\"password\":\"s3cret \\\"x\\\"\"}") },
        { "RedeemCouponAsync sends the code unchanged", Op([](ApiClient &a, std::stop_token ct) {
             // The spaces around the code are deliberate: they must arrive in the body untouched,
             // so trimming in the client would fail this row.
             return a.RedeemCouponAsync(QStringLiteral(" AB-12 "), ct);
         }),
            "POST", "plus/coupon", Json(R"({"code":" AB-12 "})") },
    };
    return table;
}

} // namespace

// Q_OBJECT and the private slots section are what let Qt Test find the functions; a plain private
// method would not be run.
class TestMarketOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Called by Qt Test ahead of operations(), whose name it must share apart from the _data
    // suffix.
    void operations_data() { AddOperationRows(Table()); }
    void operations() { CheckFetchedOperation(Table()); }
};

// Starts a core application without GUI, and the moc include must come after the class it
// describes.
QTEST_GUILESS_MAIN(TestMarketOperations)
#include "tst_operations_market.moc"
