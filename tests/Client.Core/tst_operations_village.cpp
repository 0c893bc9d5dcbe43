/*
 * Checks the requests expected for villages, fields, the village list, construction, and the
 * buildings for troops, research, celebrations and settlers. The rows form one table of ApiClient
 * calls with the method, path and optional JSON body each should lead to. The test class uses it
 * twice, first to add the rows to Qt Test and then to check the row at hand. Most of the rules it
 * holds concern where an argument goes: into the path, into the body, or into the choice between
 * two paths.
 */
#include "Conformance.h"

#include <QTest>

namespace {

// Used for the rows that expect a body. Many POST rows here have none and use std::nullopt
// instead, which is not the same as expecting "{}".
std::optional<QByteArray> Json(const char *text)
{
    // The bytes are copied out of the literal, so the stored row owns its text.
    return QByteArray(text);
}

// Gives both slots the same list. Rows that share a path differ in the HTTP method: GET on
// villages/7/buildings/25/troops reads, and POST on it trains. Check both when adding a row to
// such a pair.
const QList<OperationCase> &Table()
{
    // Several rows hold rules that are easy to break. The bool of UpgradeFieldAsync sends no body
    // but picks upgrade-gold or upgrade as the end of the path. DemolishAsync(7, 26, 30) puts 26
    // in the path and 30 in the body as "id"; swapping them would name the wrong building.
    // HealAsync with troop -1 and count 0 must still send both values. The count 5000000000 in
    // TrainAsync does not fit in 32 bits and would become 705032704 if cut.
    static const QList<OperationCase> table = {
        { "VillageAsync negative id",
            Op([](ApiClient &a, std::stop_token ct) { return a.VillageAsync(-5, ct); }), "GET", "villages/-5",
            std::nullopt },
        { "FieldAsync", Op([](ApiClient &a, std::stop_token ct) { return a.FieldAsync(7, 3, ct); }), "GET",
            "villages/7/fields/3", std::nullopt },
        { "UpgradeFieldAsync with gold",
            Op([](ApiClient &a, std::stop_token ct) { return a.UpgradeFieldAsync(7, 3, true, ct); }), "POST",
            "villages/7/fields/3/upgrade-gold", std::nullopt },
        { "UpgradeFieldAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.UpgradeFieldAsync(7, 3, false, ct); }), "POST",
            "villages/7/fields/3/upgrade", std::nullopt },
        { "SelectVillageAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.SelectVillageAsync(-2, ct); }), "POST",
            "villages/-2/select", std::nullopt },
        { "CancelBuildAsync 64-bit task", Op([](ApiClient &a, std::stop_token ct) {
             // The task id is 2^53 + 1, the first whole number above zero that a double cannot
             // hold. It must appear digit for digit in the path; one ending in 2 would mean that
             // it went through a double, and a 32-bit type would lose far more.
             return a.CancelBuildAsync(7, 9007199254740993LL, ct);
         }),
            "POST", "villages/7/builds/9007199254740993/cancel", std::nullopt },
        { "VillageListAsync", Op([](ApiClient &a, std::stop_token ct) { return a.VillageListAsync(-1, ct); }),
            "GET", "village-list?villageId=-1", std::nullopt },
        { "CreateVillageGroupAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The caller gives only a name, but the body must also hold "color" with 0. The
             // Arabic name keeps its space and is not percent-encoded, since it travels as JSON.
             return a.CreateVillageGroupAsync(QStringLiteral("مجموعة الشمال"), ct);
         }),
            "POST", "village-list/groups", Json(R"({"name":"مجموعة الشمال","color":0})") },
        { "EditVillageGroupAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The group id goes into the path with its sign, and the color is sent as a plain
             // decimal number, not as a string. The path has no word for editing: it is the
             // group's own path, and deleting adds /delete to it.
             return a.EditVillageGroupAsync(-4, QStringLiteral("a b"), 16711680, ct);
         }),
            "POST", "village-list/groups/-4", Json(R"({"name":"a b","color":16711680})") },
        { "DeleteVillageGroupAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.DeleteVillageGroupAsync(12, ct); }), "POST",
            "village-list/groups/12/delete", std::nullopt },
        { "OrderVillageListAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The request carries two separate lists, group ids and villages, and both keys are
             // expected even when empty: the next row sends a default request and must give
             // {"groups":[],"villages":[]}.
             VillageListOrderRequest order;
             // The order of the ids is what this request conveys, so it must be kept as given: 3
             // before -1, with no sorting.
             order.Groups = { 3, -1 };
             // Only Id, Name and X are set on this village. The body must still list "y",
             // "incomingAttacks" and "groupId" as 0, so the whole object is sent and not just the
             // fields that were touched.
             VillageLinkState link;
             link.Id = 5;
             link.Name = QStringLiteral("قرية");
             // A negative coordinate next to an untouched Y shows that the two are not mixed up:
             // "x" must be -3 and "y" 0.
             link.X = -3;
             order.Villages = { link };
             return a.OrderVillageListAsync(order, ct);
         }),
            "POST", "village-list/order",
            Json(
                R"({"groups":[3,-1],"villages":[{"id":5,"name":"قرية","x":-3,"y":0,"incomingAttacks":0,"groupId":0}]})") },
        { "OrderVillageListAsync empty",
            Op([](ApiClient &a, std::stop_token ct) { return a.OrderVillageListAsync({}, ct); }), "POST",
            "village-list/order", Json(R"({"groups":[],"villages":[]})") },
        { "SetPlayerQuicklinksAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Two texts of different kinds, one Arabic with a space and one ASCII, must come out
             // as a plain array of strings in the same order. The next row passes no links for
             // village -8 and expects "links":[], so an empty list is sent and not left out.
             return a.SetPlayerQuicklinksAsync({ QStringLiteral("رابط أول"), QStringLiteral("b") }, ct);
         }),
            "POST", "village-list/quicklinks", Json(R"({"links":["رابط أول","b"]})") },
        { "SetVillageQuicklinksAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.SetVillageQuicklinksAsync(-8, {}, ct); }),
            "POST", "village-list/quicklinks/-8", Json(R"({"links":[]})") },
        { "MasterBuildAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.MasterBuildAsync(7, 26, 15, ct); }), "POST",
            "villages/7/master-builds", Json(R"({"slot":26,"itemId":15})") },
        { "CancelMasterBuildAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.CancelMasterBuildAsync(7, -3, ct); }), "POST",
            "villages/7/master-builds/-3/cancel", std::nullopt },
        { "FinishBuildsAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.FinishBuildsAsync(7, ct); }), "POST",
            "villages/7/builds/finish", std::nullopt },
        { "EmptySlotAsync", Op([](ApiClient &a, std::stop_token ct) { return a.EmptySlotAsync(7, 30, ct); }),
            "GET", "villages/7/slots/30", std::nullopt },
        { "BuildAsync", Op([](ApiClient &a, std::stop_token ct) { return a.BuildAsync(7, 30, 10, ct); }),
            "POST", "villages/7/slots/30/build", Json(R"({"itemId":10})") },
        { "FreeRallyPointAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.FreeRallyPointAsync(7, ct); }), "POST",
            "villages/7/rally-point/free", std::nullopt },
        { "TroopBuildingAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.TroopBuildingAsync(7, 25, ct); }), "GET",
            "villages/7/buildings/25/troops", std::nullopt },
        { "TrainAsync 64-bit count",
            Op([](ApiClient &a, std::stop_token ct) { return a.TrainAsync(7, 25, 3, 5000000000LL, ct); }),
            "POST", "villages/7/buildings/25/troops", Json(R"({"troopId":3,"count":5000000000})") },
        { "HospitalAsync", Op([](ApiClient &a, std::stop_token ct) { return a.HospitalAsync(7, 33, ct); }),
            "GET", "villages/7/buildings/33/hospital", std::nullopt },
        { "HealAsync", Op([](ApiClient &a, std::stop_token ct) { return a.HealAsync(7, 33, -1, 0, ct); }),
            "POST", "villages/7/buildings/33/hospital", Json(R"({"troopId":-1,"count":0})") },
        { "AcademyAsync", Op([](ApiClient &a, std::stop_token ct) { return a.AcademyAsync(7, 22, ct); }),
            "GET", "villages/7/buildings/22/research", std::nullopt },
        { "ResearchAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ResearchAsync(7, 22, 4, ct); }),
            "POST", "villages/7/buildings/22/research", Json(R"({"id":4})") },
        { "SmithyAsync", Op([](ApiClient &a, std::stop_token ct) { return a.SmithyAsync(7, 23, ct); }), "GET",
            "villages/7/buildings/23/smithy", std::nullopt },
        { "SmithyUpgradeAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.SmithyUpgradeAsync(7, 23, 2, ct); }), "POST",
            "villages/7/buildings/23/smithy", Json(R"({"id":2})") },
        { "TownHallAsync", Op([](ApiClient &a, std::stop_token ct) { return a.TownHallAsync(7, 24, ct); }),
            "GET", "villages/7/buildings/24/celebrations", std::nullopt },
        { "CelebrateAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.CelebrateAsync(7, 24, 2, ct); }), "POST",
            "villages/7/buildings/24/celebrations", Json(R"({"id":2})") },
        { "BreweryAsync", Op([](ApiClient &a, std::stop_token ct) { return a.BreweryAsync(7, 35, ct); }),
            "GET", "villages/7/buildings/35/brewery", std::nullopt },
        { "BreweryFestivalAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.BreweryFestivalAsync(7, 35, ct); }), "POST",
            "villages/7/buildings/35/brewery", std::nullopt },
        { "MainBuildingAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.MainBuildingAsync(7, 26, ct); }), "GET",
            "villages/7/buildings/26/demolish", std::nullopt },
        { "DemolishAsync names the main slot in the path",
            Op([](ApiClient &a, std::stop_token ct) { return a.DemolishAsync(7, 26, 30, ct); }), "POST",
            "villages/7/buildings/26/demolish", Json(R"({"id":30})") },
        { "CancelDemolishAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.CancelDemolishAsync(7, 44, ct); }), "POST",
            "villages/7/demolish/44/cancel", std::nullopt },
        { "ResidenceAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ResidenceAsync(7, 27, ct); }),
            "GET", "villages/7/buildings/27/residence", std::nullopt },
        { "TrainSettlersAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.TrainSettlersAsync(7, 27, 10, 3, ct); }),
            "POST", "villages/7/buildings/27/residence/train", Json(R"({"troopId":10,"count":3})") },
        { "MakeCapitalAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The password is optional. Given, it is the only key in the body; passed as
             // std::nullopt, as in the next row, it must leave {} and not a null or an empty
             // string. A body is expected either way, unlike the POST rows that have none.
             return a.MakeCapitalAsync(7, 27, QStringLiteral("كلمة سر"), ct);
         }),
            "POST", "villages/7/buildings/27/residence/capital", Json(R"({"password":"كلمة سر"})") },
        { "MakeCapitalAsync without password",
            Op([](ApiClient &a, std::stop_token ct) { return a.MakeCapitalAsync(7, 27, std::nullopt, ct); }),
            "POST", "villages/7/buildings/27/residence/capital", Json("{}") },
    };
    // The list lives in static storage, so the reference stays valid after the function returns.
    return table;
}

} // namespace

// Holds no state of its own, so the rows do not depend on one another or on the order in which
// they run.
class TestVillageOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must stay named after the test slot plus _data, as that is how Qt Test pairs them.
    void operations_data() { AddOperationRows(Table()); }
    // Called anew for every row, so a row that fails does not stop the ones after it from running.
    void operations() { CheckFetchedOperation(Table()); }
};

// Creates main() for this class alone; a second test class in this source would need to be run by
// hand-written code instead.
QTEST_GUILESS_MAIN(TestVillageOperations)
#include "tst_operations_village.moc"
