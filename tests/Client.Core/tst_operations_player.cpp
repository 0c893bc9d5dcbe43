/*
 * Checks the requests expected for the overview, statistics, the profile and its settings, and the
 * help and guide calls. Each table row makes one ApiClient call and states the method, path and
 * optional JSON body it should lead to; the test class feeds the table to a data slot and to the
 * slot that checks one row at a time. Several rows come in pairs that separate a value left unset
 * from one set to empty, because the two must produce different JSON.
 */
#include "Conformance.h"

#include <QTest>

namespace {

// Keeps "{}" apart from no body at all: the first guide read expects an empty object, while the
// GET rows use std::nullopt.
std::optional<QByteArray> Json(const char *text)
{
    return QByteArray(text);
}

// Returns a reference to one shared list, so both slots see the same rows in the same order.
const QList<OperationCase> &Table()
{
    // The HelpAsync row alone gives a sixth value, false; the other rows leave that member at its
    // default. In the RemoveAgentAsync rows the bool never reaches a body but picks the path: true
    // gives profile/agents/42 and false gives profile/agent-for/42. In the guide rows std::nullopt
    // gives {}, while a null QString gives {"answer":""}.
    static const QList<OperationCase> table = {
        { "GameOverAsync", Op([](ApiClient &a, std::stop_token ct) { return a.GameOverAsync(ct); }), "GET",
            "over", std::nullopt },
        { "VillagesOverviewAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.VillagesOverviewAsync(ct); }), "GET",
            "overview", std::nullopt },
        { "StatisticsAsync opening a tab", Op([](ApiClient &a, std::stop_token ct) {
             // An absent name still leaves "name=" in the query, with nothing after it. The -1 and
             // the zeros are sent as they are too, so this query has all five parts whatever the
             // values.
             return a.StatisticsAsync(0, -1, 0, std::nullopt, 0, ct);
         }),
            "GET", "statistics?t=0&p=-1&tb=0&rank=0&name=", std::nullopt },
        { "StatisticsAsync query order differs from the parameters", Op([](ApiClient &a, std::stop_token ct) {
             // The name is the fourth argument and the rank the fifth, but in the query rank=150
             // comes before name=ab. The third argument is 2^53 + 1, which would lose its last
             // digit in a double.
             return a.StatisticsAsync(3, 2, 9007199254740993LL, QStringLiteral("ab"), 150, ct);
         }),
            "GET", "statistics?t=3&p=2&tb=9007199254740993&rank=150&name=ab", std::nullopt },
        { "StatisticsAsync escapes the name, space as %20", Op([](ApiClient &a, std::stop_token ct) {
             // Each character tests one rule: the Arabic letter becomes its two UTF-8 bytes
             // %D8%A3, the space %20, the plus %2B and the ampersand %26. A raw plus could be read
             // as a space, and a raw & would start a new query part.
             return a.StatisticsAsync(1, 0, 2, QStringLiteral("أ b+&"), 0, ct);
         }),
            "GET", "statistics?t=1&p=0&tb=2&rank=0&name=%D8%A3%20b%2B%26", std::nullopt },
        { "ProfileAsync own card", Op([](ApiClient &a, std::stop_token ct) { return a.ProfileAsync(0, ct); }),
            "GET", "profile/0", std::nullopt },
        { "ProfileAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ProfileAsync(-15, ct); }), "GET",
            "profile/-15", std::nullopt },
        { "VacationAsync", Op([](ApiClient &a, std::stop_token ct) { return a.VacationAsync(ct); }), "GET",
            "profile/vacation", std::nullopt },
        { "StartVacationAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.StartVacationAsync(14, ct); }), "POST",
            "profile/vacation", Json(R"({"days":14})") },
        { "AbortVacationAsync", Op([](ApiClient &a, std::stop_token ct) { return a.AbortVacationAsync(ct); }),
            "DELETE", "profile/vacation", std::nullopt },
        { "RespawnOptionsAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.RespawnOptionsAsync(ct); }), "GET",
            "profile/respawn", std::nullopt },
        { "EditProfileAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Year, month, day and gender are all numbers, so different values are used to reveal
             // any that trade places. The next row sends an empty request and expects these four
             // as 0.
             ProfileEditRequest r;
             r.BirthYear = 1990;
             r.BirthMonth = 12;
             r.BirthDay = 31;
             r.Gender = 2;
             r.House = QStringLiteral("القاهرة");
             r.Description1 = QStringLiteral("[#5]");
             // Setting the field to a null QString is not the same as leaving it alone: here
             // "description2" must appear as "", while in the next row the untouched strings have
             // no key.
             r.Description2 = QString();
             r.VillageName = QStringLiteral("قرية");
             return a.EditProfileAsync(r, ct);
         }),
            "PUT", "profile",
            Json(
                R"({"birthYear":1990,"birthMonth":12,"birthDay":31,"gender":2,"house":"القاهرة","description1":"[#5]","description2":"","villageName":"قرية"})") },
        { "EditProfileAsync unset strings are left out",
            Op([](ApiClient &a, std::stop_token ct) { return a.EditProfileAsync({}, ct); }), "PUT", "profile",
            Json(R"({"birthYear":0,"birthMonth":0,"birthDay":0,"gender":0})") },
        { "ProfileSettingsAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ProfileSettingsAsync(ct); }), "GET",
            "profile/settings", std::nullopt },
        { "NotifyPrefsAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Name is never set, yet "name":"" is expected, so this struct writes its strings
             // even when empty. LinkInput further down behaves differently and drops an unset
             // name.
             NotifyPrefState attack;
             attack.Type = QStringLiteral("attack");
             attack.InApp = true;
             attack.Push = false;
             NotifyPrefsRequest r;
             // The list itself may be unset: the next row leaves it so and expects {} with no
             // "prefs" key, not an empty array.
             r.Prefs = QList<NotifyPrefState> { attack };
             return a.NotifyPrefsAsync(r, ct);
         }),
            "PUT", "profile/notify",
            Json(R"({"prefs":[{"type":"attack","name":"","inApp":true,"push":false}]})") },
        { "NotifyPrefsAsync unset list is left out",
            Op([](ApiClient &a, std::stop_token ct) { return a.NotifyPrefsAsync({}, ct); }), "PUT",
            "profile/notify", Json("{}") },
        { "ChangePasswordAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Two strings of the same type sit side by side, so the different texts are what
             // would reveal old and new being swapped.
             PasswordChangeRequest r;
             r.Old = QStringLiteral("old pass");
             r.New = QStringLiteral("كلمة جديدة");
             return a.ChangePasswordAsync(r, ct);
         }),
            "POST", "profile/password", Json(R"({"old":"old pass","new":"كلمة جديدة"})") },
        { "ChangeEmailAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The password goes with the new address in one body; nothing of either appears in
             // the path.
             EmailChangeRequest r;
             r.Password = QStringLiteral("p");
             r.Email = QStringLiteral("a@b.example");
             return a.ChangeEmailAsync(r, ct);
         }),
            "POST", "profile/email", Json(R"({"password":"p","email":"a@b.example"})") },
        { "AddAgentAsync", Op([](ApiClient &a, std::stop_token ct) {
             AgentAddRequest r;
             r.Name = QStringLiteral("جليس");
             // These digits are text and must stay in quotes in the JSON; sent as a number they
             // would fail the row.
             r.Actions = QStringLiteral("1010");
             return a.AddAgentAsync(r, ct);
         }),
            "POST", "profile/agents", Json(R"({"name":"جليس","actions":"1010"})") },
        { "RemoveAgentAsync own sitter",
            Op([](ApiClient &a, std::stop_token ct) { return a.RemoveAgentAsync(42, true, ct); }), "DELETE",
            "profile/agents/42", std::nullopt },
        { "RemoveAgentAsync sat-for player",
            Op([](ApiClient &a, std::stop_token ct) { return a.RemoveAgentAsync(42, false, ct); }), "DELETE",
            "profile/agent-for/42", std::nullopt },
        { "DeleteAccountAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The bare string is wrapped under "password". Cancelling uses the same path with
             // DELETE and no body, so the HTTP method alone separates the two calls.
             return a.DeleteAccountAsync(QStringLiteral("pw"), ct);
         }),
            "POST", "profile/deletion", Json(R"({"password":"pw"})") },
        { "CancelDeletionAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.CancelDeletionAsync(ct); }), "DELETE",
            "profile/deletion", std::nullopt },
        { "SaveLinksAsync", Op([](ApiClient &a, std::stop_token ct) {
             LinkInput link;
             link.Name = QStringLiteral("منتدى");
             // Inside a JSON string the ? and & are ordinary characters, so the address must
             // arrive unchanged, without the percent-encoding used in a query.
             link.Href = QStringLiteral("https://forum.example/?a=1&b=2");
             link.SameWindow = true;
             LinksRequest r;
             // The second link is left at its defaults and must become {"sameWindow":false}: its
             // unset strings vanish, but the bool is written. The entry itself stays, so empty
             // links are not filtered out of the list.
             r.Links = QList<LinkInput> { link, LinkInput {} };
             return a.SaveLinksAsync(r, ct);
         }),
            "PUT", "profile/links",
            Json(
                R"({"links":[{"name":"منتدى","href":"https://forum.example/?a=1&b=2","sameWindow":true},{"sameWindow":false}]})") },
        { "HelpAsync never refreshes", Op([](ApiClient &a, std::stop_token ct) { return a.HelpAsync(ct); }),
            "GET", "help", std::nullopt, false },
        { "GuideAsync first read posts an empty object",
            Op([](ApiClient &a, std::stop_token ct) { return a.GuideAsync(std::nullopt, ct); }), "POST",
            "guide", Json("{}") },
        { "GuideAsync coordinates travel unchanged",
            Op([](ApiClient &a, std::stop_token ct) { return a.GuideAsync(QStringLiteral("12|-7"), ct); }),
            "POST", "guide", Json(R"({"answer":"12|-7"})") },
        { "GuideAsync empty answer is sent",
            Op([](ApiClient &a, std::stop_token ct) { return a.GuideAsync(QString(), ct); }), "POST", "guide",
            Json(R"({"answer":""})") },
    };
    return table;
}

} // namespace

// The slots are found by name through the meta-object, so there is no list of tests to maintain
// here.
class TestPlayerOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The _data suffix makes Qt Test call this ahead of operations() to learn the rows.
    void operations_data() { AddOperationRows(Table()); }
    void operations() { CheckFetchedOperation(Table()); }
};

// Provides main() around this one class, with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestPlayerOperations)
#include "tst_operations_player.moc"
