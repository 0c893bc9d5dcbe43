/*
 * Checks the requests expected for the rally point, troop sending, waves, farms, the simulator,
 * the map and the crop finder. As each row runs, its lambda makes one ApiClient call, and the
 * request is held against the method, path and optional JSON body in the same row. The send rows
 * also share a fully filled request and its JSON text, which must change together. Much of the
 * table is about which query parts and JSON keys vanish when a value is not given, and which are
 * written even at zero.
 */
#include "Conformance.h"
#include "SendKinds.h"

#include <QTest>

namespace {

// Marks a row as having a body. Some literals here run over several lines; the breaks fall between
// JSON tokens, where whitespace has no meaning.
std::optional<QByteArray> Json(const char *text)
{
    return QByteArray(text);
}

// Fills every field with a value that can be recognised, so one that is dropped or mixed up shows
// in the JSON. It returns a fresh object on each call, so a row may change its copy without
// touching others.
SendRequest FullSend()
{
    SendRequest r;
    r.TargetId = 0;
    // Coordinates and name are written only when set: the PreviewSendAsync row sends a default
    // request and expects no "x", "y" or "name". The negative value checks that the sign is kept.
    r.X = -3;
    r.Y = 7;
    r.Name = QStringLiteral("قرية الشمال");
    // The expected JSON fixes the numbers behind these constants: Attack must be sent as 3, and
    // Raid, used in the waves row, as 4.
    r.Kind = SendKinds::Attack;
    // The second count does not fit in 32 bits: cut to that size, 5000000000 would become
    // 705032704. It must come out as a whole number, without an exponent.
    r.Troops = { TroopPick { 4, 100 }, TroopPick { 8, 5000000000LL } };
    r.Hero = true;
    r.Spy = 1;
    r.Target1 = 10;
    r.Target2 = -1;
    r.ChangeHome = true;
    return r;
}

// The JSON twin of FullSend(); change both together. The SendWavesAsync row repeats the same
// object in its own literal, so that text needs the same edit.
const char *FullSendJson = R"({"targetId":0,"x":-3,"y":7,"name":"قرية الشمال","kind":3,
    "troops":[{"troopId":4,"count":100},{"troopId":8,"count":5000000000}],"hero":true,"spy":1,
    "target1":10,"target2":-1,"changeHome":true})";

// Read by both test slots, so the rows that are added and the rows that are checked come from one
// place.
const QList<OperationCase> &Table()
{
    static const QList<OperationCase> table = {
        { "RallyPointAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.RallyPointAsync(-7, 39, ct); }), "GET",
            "villages/-7/buildings/39/rally", std::nullopt },
        { "CancelMovementAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.CancelMovementAsync(7, 123, ct); }), "POST",
            "villages/7/movements/123/cancel", std::nullopt },
        { "BackFormAsync empty kind",
            Op([](ApiClient &a, std::stop_token ct) { return a.BackFormAsync(5, QString(), 0, 0, ct); }),
            "GET", "villages/5/troops/back?kind=&village=0&oasis=0", std::nullopt },
        { "BackFormAsync Arabic kind", Op([](ApiClient &a, std::stop_token ct) {
             // Arabic in a query is percent-encoded from its UTF-8 bytes, two for each letter
             // here: the first letter becomes %D8%B9. The space must be %20 and not a plus sign.
             return a.BackFormAsync(5, QStringLiteral("عودة كاملة"), -2, 9, ct);
         }),
            "GET",
            "villages/5/troops/"
            "back?kind=%D8%B9%D9%88%D8%AF%D8%A9%20%D9%83%D8%A7%D9%85%D9%84%D8%A9&village=-2&oasis=9",
            std::nullopt },
        { "BackFormAsync kind cannot add query parts", Op([](ApiClient &a, std::stop_token ct) {
             // Left raw, this text would end the kind at "home" and add a second oasis beside the
             // real one, 4. Encoded as %26 and %3D, the & and = stay part of the value.
             return a.BackFormAsync(5, QStringLiteral("home&oasis=1"), 3, 4, ct);
         }),
            "GET", "villages/5/troops/back?kind=home%26oasis%3D1&village=3&oasis=4", std::nullopt },
        { "SendBackAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The 5 in the path is the village of the call, while VillageId -2 in the body is a
             // separate value; different numbers keep the two from being confused.
             BackRequest r;
             r.Kind = QStringLiteral("home");
             r.VillageId = -2;
             r.OasisId = 9;
             r.Troops = { TroopPick { 1, 20 } };
             r.Hero = true;
             return a.SendBackAsync(5, r, ct);
         }),
            "POST", "villages/5/troops/back",
            Json(
                R"({"kind":"home","villageId":-2,"oasisId":9,"troops":[{"troopId":1,"count":20}],"hero":true})") },
        { "SendFormAsync", Op([](ApiClient &a, std::stop_token ct) { return a.SendFormAsync(5, ct); }), "GET",
            "villages/5/send", std::nullopt },
        { "BuyWaveBuilderAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.BuyWaveBuilderAsync(5, ct); }), "POST",
            "villages/5/waves/buy", std::nullopt },
        { "SendWavesAsync", Op([](ApiClient &a, std::stop_token ct) {
             WavesRequest r;
             SendRequest first;
             // This wave leaves X, Y and Name unset, so its object lacks those keys while the
             // second wave has them. Each wave in the list must follow the rule by itself.
             first.TargetId = 9;
             first.Kind = SendKinds::Raid;
             // The array must keep this order, the raid first and the full request second.
             r.Waves = { first, FullSend() };
             return a.SendWavesAsync(5, r, ct);
         }),
            "POST", "villages/5/waves",
            Json(R"({"waves":[{"targetId":9,"kind":4,"troops":[],"hero":false,"spy":0,"target1":0,"target2":0,
             "changeHome":false},{"targetId":0,"x":-3,"y":7,"name":"قرية الشمال","kind":3,
             "troops":[{"troopId":4,"count":100},{"troopId":8,"count":5000000000}],"hero":true,"spy":1,
             "target1":10,"target2":-1,"changeHome":true}]})") },
        { "PreviewSendAsync leaves out x, y and name",
            Op([](ApiClient &a, std::stop_token ct) { return a.PreviewSendAsync(5, SendRequest {}, ct); }),
            "POST", "villages/5/send/preview",
            Json(R"({"targetId":0,"kind":0,"troops":[],"hero":false,"spy":0,"target1":0,"target2":0,
             "changeHome":false})") },
        { "SendTroopsAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.SendTroopsAsync(5, FullSend(), ct); }), "POST",
            "villages/5/send", Json(FullSendJson) },
        { "FarmsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.FarmsAsync(5, ct); }), "GET",
            "villages/5/farms", std::nullopt },
        { "AddFarmAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The braces fill the members by position: x, y, troop id, count. Reordering the
             // struct's members would still compile but would put the numbers under other keys.
             return a.AddFarmAsync(5, FarmRequest { -3, 7, 1, 10 }, ct);
         }),
            "POST", "villages/5/farms", Json(R"({"x":-3,"y":7,"troopId":1,"count":10})") },
        { "EditFarmAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Both ids go into the path, village before farm, and neither is repeated in the
             // body. An x of 0 is still written.
             return a.EditFarmAsync(5, -6, FarmRequest { 0, -1, 2, 3 }, ct);
         }),
            "PUT", "villages/5/farms/-6", Json(R"({"x":0,"y":-1,"troopId":2,"count":3})") },
        { "DeleteFarmAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.DeleteFarmAsync(5, 11, ct); }), "DELETE",
            "villages/5/farms/11", std::nullopt },
        { "DeleteFarmsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.DeleteFarmsAsync(5, ct); }),
            "DELETE", "villages/5/farms", std::nullopt },
        { "RaidAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The outer braces build the request and the inner ones its id list. The last id is
             // 2^53 + 1, so a number that passed through a double would come out one lower.
             return a.RaidAsync(5, RaidRequest { { 1, -2, 9007199254740993LL } }, ct);
         }),
            "POST", "villages/5/farms/raid", Json(R"({"farmIds":[1,-2,9007199254740993]})") },
        { "SimulatorFormAsync", Op([](ApiClient &a, std::stop_token ct) { return a.SimulatorFormAsync(ct); }),
            "GET", "simulator", std::nullopt },
        { "SimulateAsync", Op([](ApiClient &a, std::stop_token ct) {
             SimulatorRequest r;
             r.AttackerTribe = 1;
             r.Kind = 2;
             r.Attack = { SimTroopInput { 1, 100, 20 } };
             r.HeroBonus = 5;
             r.Brewery = 3;
             // Each defending side holds a tribe and its own list of troops, hence the nesting.
             // The level 0 of its one troop must still be written.
             r.Defence = { SimSideInput { 2, { SimTroopInput { 11, 50, 0 } } } };
             r.Wall = 20;
             return a.SimulateAsync(r, ct);
         }),
            "POST", "simulator",
            Json(R"({"attackerTribe":1,"kind":2,"attack":[{"troopId":1,"count":100,"level":20}],"heroBonus":5,
             "brewery":3,"defence":[{"tribe":2,"troops":[{"troopId":11,"count":50,"level":0}]}],"wall":20})") },
        { "MapAsync without a query", Op([](ApiClient &a, std::stop_token ct) {
             // Nothing is given, so the path must end at "map" with no lone question mark. A false
             // for large is left out and not sent as large=false.
             return a.MapAsync(5, std::nullopt, std::nullopt, std::nullopt, false, ct);
         }),
            "GET", "villages/5/map", std::nullopt },
        { "MapAsync radius only", Op([](ApiClient &a, std::stop_token ct) {
             // The radius comes after the stop token, and the row before shows that it can be
             // omitted. As the only part here, it must follow the question mark directly.
             return a.MapAsync(5, std::nullopt, std::nullopt, std::nullopt, false, ct, 10);
         }),
            "GET", "villages/5/map?radius=10", std::nullopt },
        { "MapAsync centre and radius", Op([](ApiClient &a, std::stop_token ct) {
             // Parts keep the order x, y, cell, large, radius, and a missing cell leaves no gap or
             // doubled &. The next row passes radius 0 and expects radius=0, so zero counts as
             // given.
             return a.MapAsync(5, -3, 7, std::nullopt, false, ct, 10);
         }),
            "GET", "villages/5/map?x=-3&y=7&radius=10", std::nullopt },
        { "MapAsync every part",
            Op([](ApiClient &a, std::stop_token ct) { return a.MapAsync(-5, -3, 7, 4242, true, ct, 0); }),
            "GET", "villages/-5/map?x=-3&y=7&cell=4242&large=true&radius=0", std::nullopt },
        { "MapAsync cell and large", Op([](ApiClient &a, std::stop_token ct) {
             // A cell of -1 is a real value here, not a sign for "none": only std::nullopt drops
             // the part.
             return a.MapAsync(5, std::nullopt, std::nullopt, -1, true, ct);
         }),
            "GET", "villages/5/map?cell=-1&large=true", std::nullopt },
        { "CellAsync", Op([](ApiClient &a, std::stop_token ct) { return a.CellAsync(5, -44, ct); }), "GET",
            "villages/5/map/cells/-44", std::nullopt },
        { "SetFarmTroopsAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.SetFarmTroopsAsync(-1, ct); }), "PUT",
            "farms/default", Json(R"({"count":-1})") },
        { "CropsAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Filled by position as x, y, type and the free-only flag, so the order of the
             // struct's members matters.
             return a.CropsAsync(5, CropfinderRequest { -3, 7, 15, true }, ct);
         }),
            "POST", "villages/5/cropfinder", Json(R"({"x":-3,"y":7,"type":15,"onlyFree":true})") },
    };
    return table;
}

} // namespace

// The moc file included at the end belongs to this class; without it the meta-object that Qt Test
// needs would be missing at link time.
class TestMilitaryOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before operations(), which Qt Test then calls once per row.
    void operations_data() { AddOperationRows(Table()); }
    void operations() { CheckFetchedOperation(Table()); }
};

// Defines main() without any GUI application, so this test links as a program of its own.
QTEST_GUILESS_MAIN(TestMilitaryOperations)
#include "tst_operations_military.moc"
