/*
 * Checks the hero, mansion, adventure, auction, item, oasis and hiring calls of the API client
 * against a table of expected HTTP requests. Rows give a client call, then the verb, relative path
 * and optional body it must produce. One static table supplies both the data slot, which registers
 * the rows, and the test slot, which checks them. The rows concentrate on where arguments end up,
 * in path, query or body, and on what happens to negative, zero and oversized numbers.
 */
#include "Conformance.h"

#include <QTest>

namespace {

// Gives a filled optional, so a row that expects a body can be told apart from one that passes
// std::nullopt for none. The bytes are taken as written, so key spelling and non-ASCII text must
// match what the client is expected to send.
std::optional<QByteArray> Json(const char *text)
{
    return QByteArray(text);
}

// Returns a reference to one shared list, which lets both slots read the same rows without copying
// them.
const QList<OperationCase> &Table()
{
    // Some rows pin down conversions. SellItemAsync takes a 64-bit second argument but must send a
    // 32-bit value: 5000000000 becomes 2147483647 and -5000000000 becomes -2147483648, where plain
    // truncation would give 705032704 and -705032704. BidAsync has no such limit and must keep
    // 9007199254740993 exact, a value that a double cannot hold. ReviveHeroAsync takes no count,
    // yet its body must say "count":1. SendAdventureAsync(7, 3) must give adventures/7/send/3, so
    // swapped arguments would show up.
    static const QList<OperationCase> table = {
        { "MansionAsync", Op([](ApiClient &a, std::stop_token ct) { return a.MansionAsync(-7, 28, ct); }),
            "GET", "villages/-7/buildings/28/mansion", std::nullopt },
        { "ReviveHeroAsync sends one",
            Op([](ApiClient &a, std::stop_token ct) { return a.ReviveHeroAsync(7, 28, 5, ct); }), "POST",
            "villages/7/buildings/28/mansion/revive", Json(R"({"troopId":5,"count":1})") },
        { "HeroPointsAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The two building arguments, 7 and 28, form the path; the attribute name and the
             // flag form the body.
             return a.HeroPointsAsync(7, 28, QStringLiteral("attack-bonus"), true, ct);
         }),
            "POST", "villages/7/buildings/28/mansion/points", Json(R"({"on":"attack-bonus","all":true})") },
        { "HeroScreenAsync", Op([](ApiClient &a, std::stop_token ct) { return a.HeroScreenAsync(-3, ct); }),
            "GET", "hero?villageId=-3", std::nullopt },
        { "ReviveHeroHereAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ReviveHeroHereAsync(7, ct); }), "POST",
            "hero/revive/7", std::nullopt },
        { "SpendHeroPointsAsync writes all as false", Op([](ApiClient &a, std::stop_token ct) {
             // A false flag must be written as "all":false and not left out, which is why this row
             // passes false while the mansion row above passes true.
             return a.SpendHeroPointsAsync(QStringLiteral("strength"), false, ct);
         }),
            "POST", "hero/points", Json(R"({"on":"strength","all":false})") },
        { "ChooseHeroResourceAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ChooseHeroResourceAsync(0, ct); }), "POST",
            "hero/resource-kind", Json(R"({"id":0})") },
        { "AdventuresAsync", Op([](ApiClient &a, std::stop_token ct) { return a.AdventuresAsync(-3, ct); }),
            "GET", "hero/adventures?villageId=-3", std::nullopt },
        { "SendAdventureAsync adventure first",
            Op([](ApiClient &a, std::stop_token ct) { return a.SendAdventureAsync(7, 3, ct); }), "POST",
            "hero/adventures/7/send/3", std::nullopt },
        { "AuctionsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.AuctionsAsync(ct); }), "GET",
            "hero/auctions", std::nullopt },
        { "SellItemAsync", Op([](ApiClient &a, std::stop_token ct) { return a.SellItemAsync(-9, 12, ct); }),
            "POST", "hero/auctions/sell/-9", Json(R"({"id":12})") },
        { "SellItemAsync clamps a large count",
            Op([](ApiClient &a, std::stop_token ct) { return a.SellItemAsync(9, 5000000000LL, ct); }), "POST",
            "hero/auctions/sell/9", Json(R"({"id":2147483647})") },
        { "SellItemAsync clamps a large negative count",
            Op([](ApiClient &a, std::stop_token ct) { return a.SellItemAsync(9, -5000000000LL, ct); }),
            "POST", "hero/auctions/sell/9", Json(R"({"id":-2147483648})") },
        { "CancelSaleAsync", Op([](ApiClient &a, std::stop_token ct) { return a.CancelSaleAsync(31, ct); }),
            "DELETE", "hero/auctions/31", std::nullopt },
        { "BidAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.BidAsync(31, 9007199254740993LL, ct); }),
            "POST", "hero/auctions/31/bid", Json(R"({"max":9007199254740993})") },
        { "ExchangeAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ExchangeAsync(true, 50, ct); }),
            "POST", "hero/exchange", Json(R"({"toSilver":true,"gold":50})") },
        { "ChooseHeroLookAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The look is sent as a JSON string under "look", with PUT and not POST.
             return a.ChooseHeroLookAsync(QStringLiteral("f23"), ct);
         }),
            "PUT", "hero/look", Json(R"({"look":"f23"})") },
        { "NameHeroAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Arabic text with a space checks that the name reaches the body as readable UTF-8,
             // without percent escapes.
             return a.NameHeroAsync(QStringLiteral("فارس الصحراء"), ct);
         }),
            "PUT", "hero/name", Json(R"({"name":"فارس الصحراء"})") },
        { "HeroBagAsync", Op([](ApiClient &a, std::stop_token ct) { return a.HeroBagAsync(ct); }), "GET",
            "hero/items", std::nullopt },
        { "TakeHeroResourcesAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.TakeHeroResourcesAsync(-7, ct); }), "POST",
            "hero/resources/-7", std::nullopt },
        { "EquipAsync", Op([](ApiClient &a, std::stop_token ct) { return a.EquipAsync(88, ct); }), "POST",
            "hero/items/88/equip", std::nullopt },
        { "UseItemAsync", Op([](ApiClient &a, std::stop_token ct) { return a.UseItemAsync(88, -1, ct); }),
            "POST", "hero/items/88/use", Json(R"({"id":-1})") },
        { "UnequipAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The slot travels in the body, so its space stays a plain space; in a path or query
             // it would have to be escaped.
             return a.UnequipAsync(QStringLiteral("right hand"), ct);
         }),
            "POST", "hero/items/unequip", Json(R"({"slot":"right hand"})") },
        { "HeroResourceKindAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.HeroResourceKindAsync(7, 28, 4, ct); }),
            "POST", "villages/7/buildings/28/mansion/resource-kind", Json(R"({"id":4})") },
        { "RenameHeroAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Same "name" body as NameHeroAsync, but addressed through village 7 and building 28
             // instead of the hero path.
             return a.RenameHeroAsync(7, 28, QStringLiteral("بطل جديد"), ct);
         }),
            "PUT", "villages/7/buildings/28/mansion/name", Json(R"({"name":"بطل جديد"})") },
        { "LeaveOasisAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.LeaveOasisAsync(7, 28, -12, ct); }), "POST",
            "villages/7/buildings/28/mansion/oases/-12/leave", std::nullopt },
        { "StayInOasisAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.StayInOasisAsync(7, 28, 99, ct); }), "DELETE",
            "villages/7/buildings/28/mansion/leaving/99", std::nullopt },
        { "WarriorsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.WarriorsAsync(7, 29, ct); }),
            "GET", "villages/7/buildings/29/warriors", std::nullopt },
        { "HireAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The outer braces fill the request and the inner ones its list of picks, as id then
             // count. The pick { 22, 0 } must survive as "count":0, so entries with a zero count
             // are not filtered out, and the order of the list is kept.
             return a.HireAsync(7, 29, HireRequest { { TroopPick { 21, 5 }, TroopPick { 22, 0 } } }, ct);
         }),
            "POST", "villages/7/buildings/29/warriors/hire",
            Json(R"({"troops":[{"troopId":21,"count":5},{"troopId":22,"count":0}]})") },
    };
    return table;
}

} // namespace

// Holds no state of its own; both slots take everything from Table().
class TestHeroOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before operations() because Qt Test looks for the _data suffix, and registers the rows
    // that operations() is then run for.
    void operations_data() { AddOperationRows(Table()); }
    void operations() { CheckFetchedOperation(Table()); }
};

// Supplies main() for this test program, so this file cannot be linked into one executable with
// another that has its own test main.
QTEST_GUILESS_MAIN(TestHeroOperations)
#include "tst_operations_hero.moc"
