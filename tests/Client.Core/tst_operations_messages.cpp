/*
 * Checks the HTTP request expected from the ApiClient calls for the embassy, messages, notes,
 * reports, evasion and the alliance. One table pairs each call, wrapped in a lambda, with its HTTP
 * method, its relative path and query, and its JSON body, or std::nullopt where no body is
 * expected. The test class hands that table to both of its slots: the data slot adds the rows, and
 * the test slot checks the row being run. A new case is therefore a new table row and needs no new
 * test function.
 */
#include "AllianceRights.h"
#include "Conformance.h"

#include <QTest>

namespace {

// An engaged optional means that a body is expected, even if it holds nothing but empty strings,
// while std::nullopt in a row stands for no body. The callers pass raw string literals, so a
// backslash stays in the text as a JSON escape.
std::optional<QByteArray> Json(const char *text)
{
    // QByteArray copies the bytes up to the terminating NUL, and the return wraps the copy in the
    // optional. The Arabic texts keep the bytes the compiler gave the literal, so these must be
    // UTF-8 for the body to be valid JSON.
    return QByteArray(text);
}

// Both slots must read the same rows, so they share this one table by reference. A row holds its
// label, the call, the HTTP method, the path and the body, in that order. Keep labels distinct,
// since a label is what tells one case from another in a test report.
const QList<OperationCase> &Table()
{
    // Built on the first call and kept until the program ends. Arguments within a row mostly
    // differ, so a swap shows in the path: village 7, building 25 and invite 31 must give
    // villages/7/buildings/25/embassy/invites/31/accept. The message id 9007199254740993 is 2^53 +
    // 1, which a double cannot hold; a detour through one would turn it into 9007199254740992.
    static const QList<OperationCase> table = {
        // embassy
        { "EmbassyAsync", Op([](ApiClient &a, std::stop_token ct) { return a.EmbassyAsync(7, 25, ct); }),
            "GET", "villages/7/buildings/25/embassy", std::nullopt },
        { "FoundAllianceAsync", Op([](ApiClient &a, std::stop_token ct) {
             // Tag and name are both strings, so swapping them would still compile; the two
             // different texts make a swap visible in the body. Neither belongs in the path, so no
             // percent-encoding is expected.
             return a.FoundAllianceAsync(7, 25, QStringLiteral("[ع]"), QStringLiteral("حلف الشمال"), ct);
         }),
            "POST", "villages/7/buildings/25/embassy/alliance",
            Json(R"({"tag":"[ع]","name":"حلف الشمال"})") },
        { "FoundAllianceAsync empty texts are sent",
            Op([](ApiClient &a, std::stop_token ct) { return a.FoundAllianceAsync(7, 25, {}, {}, ct); }),
            "POST", "villages/7/buildings/25/embassy/alliance", Json(R"({"tag":"","name":""})") },
        { "AcceptInviteAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.AcceptInviteAsync(7, 25, 31, ct); }), "POST",
            "villages/7/buildings/25/embassy/invites/31/accept", std::nullopt },
        { "DeclineInviteAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.DeclineInviteAsync(7, 25, 31, ct); }),
            "DELETE", "villages/7/buildings/25/embassy/invites/31", std::nullopt },
        // messages
        { "MessagesAsync sent box",
            Op([](ApiClient &a, std::stop_token ct) { return a.MessagesAsync(false, 3, ct); }), "GET",
            "messages?box=out&page=3", std::nullopt },
        { "MessagesAsync inbox",
            Op([](ApiClient &a, std::stop_token ct) { return a.MessagesAsync(true, 0, ct); }), "GET",
            "messages?box=in&page=0", std::nullopt },
        { "MessageAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.MessageAsync(9007199254740993LL, ct); }),
            "GET", "messages/9007199254740993", std::nullopt },
        { "SendMessageAsync", Op([](ApiClient &a, std::stop_token ct) {
             // With all three fields set, all three keys are expected. Read it with the next row,
             // which sets one field and expects one key.
             SendMessageRequest r;
             r.To = QStringLiteral("[ally]");
             r.Subject = QStringLiteral("هجوم");
             // In this ordinary literal \n is a real line break. In the raw literal of the
             // expected body the same two characters are the JSON escape for it, so both sides
             // mean the same text.
             r.Body = QStringLiteral("سطر\nسطر");
             return a.SendMessageAsync(r, ct);
         }),
            "POST", "messages", Json(R"({"to":"[ally]","subject":"هجوم","body":"سطر\nسطر"})") },
        { "SendMessageAsync with only a recipient", Op([](ApiClient &a, std::stop_token ct) {
             // Subject and Body stay untouched, and their keys must then be missing from the body,
             // not present as null or as an empty string.
             SendMessageRequest r;
             r.To = QStringLiteral("لاعب");
             return a.SendMessageAsync(r, ct);
         }),
            "POST", "messages", Json(R"({"to":"لاعب"})") },
        { "ArchivedMessagesAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ArchivedMessagesAsync(2, ct); }), "GET",
            "messages?box=archive&page=2", std::nullopt },
        { "ArchiveMessageAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ArchiveMessageAsync(44, true, ct); }), "POST",
            "messages/44/archive", Json(R"({"keep":true})") },
        { "DeleteMessagesAsync is a POST", Op([](ApiClient &a, std::stop_token ct) {
             // The ids travel in the body, and the path names none of them. Order and sign are
             // kept, so 3, -4, 5 must arrive as [3,-4,5].
             return a.DeleteMessagesAsync({ 3, -4, 5 }, ct);
         }),
            "POST", "messages/delete", Json(R"({"ids":[3,-4,5]})") },
        { "FriendsAsync add", Op([](ApiClient &a, std::stop_token ct) {
             // Remove is left unset, so the body must have no "remove" key; a 0 or a null there
             // would fail the row.
             FriendsRequest r;
             r.Add = { QStringLiteral("صديق") };
             return a.FriendsAsync(r, ct);
         }),
            "PUT", "messages/friends", Json(R"({"add":["صديق"]})") },
        { "FriendsAsync remove carries an empty add", Op([](ApiClient &a, std::stop_token ct) {
             FriendsRequest r;
             // The two fields follow different rules: "remove" is written once it is set, while
             // "add" is written even when its list is empty. The result is {"add":[],"remove":12}
             // and not {"remove":12}.
             r.Remove = 12;
             return a.FriendsAsync(r, ct);
         }),
            "PUT", "messages/friends", Json(R"({"add":[],"remove":12})") },
        { "NotesAsync", Op([](ApiClient &a, std::stop_token ct) { return a.NotesAsync(ct); }), "GET", "notes",
            std::nullopt },
        { "SaveNotesAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The text is wrapped in an object under "notes" and not sent bare. The row after
             // this one passes a null QString and still expects the key, with "" as its value.
             return a.SaveNotesAsync(QStringLiteral("ملاحظة"), ct);
         }),
            "PUT", "notes", Json(R"({"notes":"ملاحظة"})") },
        { "SaveNotesAsync empty text is sent",
            Op([](ApiClient &a, std::stop_token ct) { return a.SaveNotesAsync(QString(), ct); }), "PUT",
            "notes", Json(R"({"notes":""})") },
        // reports
        { "ReportsAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ReportsAsync(3, 1, ct); }),
            "GET", "reports?category=3&page=1", std::nullopt },
        { "ReportsAsync all", Op([](ApiClient &a, std::stop_token ct) { return a.ReportsAsync(0, 0, ct); }),
            "GET", "reports?category=0&page=0", std::nullopt },
        { "ReportAsync", Op([](ApiClient &a, std::stop_token ct) { return a.ReportAsync(-8, ct); }), "GET",
            "reports/-8", std::nullopt },
        { "ArchiveReportAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.ArchiveReportAsync(8, false, ct); }), "POST",
            "reports/8/archive", Json(R"({"keep":false})") },
        { "DeleteReportsAsync one", Op([](ApiClient &a, std::stop_token ct) {
             DeleteReportsRequest r;
             // All and Category keep their defaults here, yet the body must spell them out as
             // false and 0. Leaving default values out of the JSON would break this row.
             r.Ids = { 8 };
             return a.DeleteReportsAsync(r, ct);
         }),
            "POST", "reports/delete", Json(R"({"ids":[8],"all":false,"category":0})") },
        { "DeleteReportsAsync a whole tab", Op([](ApiClient &a, std::stop_token ct) {
             DeleteReportsRequest r;
             // The reverse of the row before: the list of ids stays empty but is still sent as [],
             // and the tab is named by "all" true together with category 3.
             r.All = true;
             r.Category = 3;
             return a.DeleteReportsAsync(r, ct);
         }),
            "POST", "reports/delete", Json(R"({"ids":[],"all":true,"category":3})") },
        // evasion
        { "EvasionAsync", Op([](ApiClient &a, std::stop_token ct) { return a.EvasionAsync(ct); }), "GET",
            "evasion", std::nullopt },
        { "SetEvasionAsync on",
            Op([](ApiClient &a, std::stop_token ct) { return a.SetEvasionAsync(true, ct); }), "POST",
            "evasion", Json(R"({"on":true})") },
        { "SetEvasionAsync off",
            Op([](ApiClient &a, std::stop_token ct) { return a.SetEvasionAsync(false, ct); }), "POST",
            "evasion", Json(R"({"on":false})") },
        // alliance
        { "AllianceAsync own has no query",
            Op([](ApiClient &a, std::stop_token ct) { return a.AllianceAsync(std::nullopt, ct); }), "GET",
            "alliance", std::nullopt },
        { "AllianceAsync by id", Op([](ApiClient &a, std::stop_token ct) { return a.AllianceAsync(7, ct); }),
            "GET", "alliance?id=7", std::nullopt },
        { "AllianceAsync id 0 is still sent",
            Op([](ApiClient &a, std::stop_token ct) { return a.AllianceAsync(0, ct); }), "GET",
            "alliance?id=0", std::nullopt },
        { "EditAllianceAsync", Op([](ApiClient &a, std::stop_token ct) {
             AllianceEditRequest r;
             r.Tag = QStringLiteral("ABC");
             r.Name = QStringLiteral("اسم");
             // A null QString must come out as an empty JSON string, neither null nor a missing
             // key, so an emptied description still reaches the server.
             r.Description1 = QString();
             // This is the Arabic-Indic digit two. It is text inside a string and must not be
             // turned into an ASCII 2 or a JSON number on the way.
             r.Description2 = QStringLiteral("٢");
             return a.EditAllianceAsync(r, ct);
         }),
            "PUT", "alliance", Json(R"({"tag":"ABC","name":"اسم","description1":"","description2":"٢"})") },
        { "RemoveMemberAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.RemoveMemberAsync(15, ct); }), "DELETE",
            "alliance/members/15", std::nullopt },
        { "SetRoleAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The member id 15 goes into the path, so the body holds just the title and the
             // rights.
             AllianceRoleRequest r;
             r.Title = QStringLiteral("قائد");
             // The flags are joined by bitwise OR and sent as one number. The expected 33 is 32 +
             // 1, so between them these two flags must set exactly bits 0 and 5. Changing either
             // constant changes the request and fails this row.
             r.Rights = AllianceRights::Roles | AllianceRights::Invite;
             return a.SetRoleAsync(15, r, ct);
         }),
            "PUT", "alliance/members/15/role", Json(R"({"title":"قائد","rights":33})") },
        { "AllianceReportsAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.AllianceReportsAsync(2, ct); }), "GET",
            "alliance/reports?type=2", std::nullopt },
        { "InvitePlayerAsync writes both flags false", Op([](ApiClient &a, std::stop_token ct) {
             // The call takes only a name, but the body must carry "war" and "nap" as false. That
             // is the same shape as a pact offer below, so the path alone tells an invite from a
             // pact.
             return a.InvitePlayerAsync(QStringLiteral("لاعب"), ct);
         }),
            "POST", "alliance/invites", Json(R"({"name":"لاعب","war":false,"nap":false})") },
        { "UninviteAsync", Op([](ApiClient &a, std::stop_token ct) { return a.UninviteAsync(16, ct); }),
            "DELETE", "alliance/invites/16", std::nullopt },
        { "DiplomacyAsync pact offer", Op([](ApiClient &a, std::stop_token ct) {
             // Two flags tell apart the three offers that share this path: both false is a pact,
             // "war" true is a war, and "nap" true is what OfferNapAsync sends. The bool argument
             // sets "war" and leaves "nap" false.
             return a.DiplomacyAsync(QStringLiteral("XY"), false, ct);
         }),
            "POST", "alliance/diplomacy", Json(R"({"name":"XY","war":false,"nap":false})") },
        { "DiplomacyAsync war", Op([](ApiClient &a, std::stop_token ct) {
             // Compared with the pact row just one value changes, "war", so a client that ignored
             // the argument would pass there and fail here.
             return a.DiplomacyAsync(QStringLiteral("XY"), true, ct);
         }),
            "POST", "alliance/diplomacy", Json(R"({"name":"XY","war":true,"nap":false})") },
        { "AcceptPactAsync", Op([](ApiClient &a, std::stop_token ct) { return a.AcceptPactAsync(4, ct); }),
            "POST", "alliance/pacts/4/accept", std::nullopt },
        { "DropPactAsync", Op([](ApiClient &a, std::stop_token ct) { return a.DropPactAsync(4, ct); }),
            "DELETE", "alliance/pacts/4", std::nullopt },
        { "SetMemberSpecAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.SetMemberSpecAsync(15, 2, ct); }), "PUT",
            "alliance/members/15/spec", Json(R"({"id":2})") },
        { "AllianceBonusesAsync",
            Op([](ApiClient &a, std::stop_token ct) { return a.AllianceBonusesAsync(ct); }), "GET",
            "alliance/bonuses", std::nullopt },
        { "DonateAsync", Op([](ApiClient &a, std::stop_token ct) {
             BonusDonationRequest r;
             r.VillageId = 7;
             // This key depends on the field being set: the next row passes an empty request and
             // expects no "resources", although "villageId" 0 and "triple" false are still
             // written. Four different amounts make a changed order visible.
             r.Resources = QList<qint64> { 10, 20, 30, 40 };
             r.Triple = true;
             // The 3 ends up in the path as the bonus id, while the village id travels in the
             // body.
             return a.DonateAsync(3, r, ct);
         }),
            "POST", "alliance/bonuses/3/donate",
            Json(R"({"villageId":7,"resources":[10,20,30,40],"triple":true})") },
        { "DonateAsync without resources leaves them out",
            Op([](ApiClient &a, std::stop_token ct) { return a.DonateAsync(1, {}, ct); }), "POST",
            "alliance/bonuses/1/donate", Json(R"({"villageId":0,"triple":false})") },
        { "AllianceChartsAsync as the client calls it",
            Op([](ApiClient &a, std::stop_token ct) { return a.AllianceChartsAsync(0, ct); }), "GET",
            "alliance/charts?with=0", std::nullopt },
        { "OfferNapAsync shares the diplomacy path",
            Op([](ApiClient &a, std::stop_token ct) { return a.OfferNapAsync(QStringLiteral("XY"), ct); }),
            "POST", "alliance/diplomacy", Json(R"({"name":"XY","war":false,"nap":true})") },
        { "AcceptNapAsync", Op([](ApiClient &a, std::stop_token ct) { return a.AcceptNapAsync(5, ct); }),
            "POST", "alliance/naps/5/accept", std::nullopt },
        { "DropNapAsync", Op([](ApiClient &a, std::stop_token ct) { return a.DropNapAsync(5, ct); }),
            "DELETE", "alliance/naps/5", std::nullopt },
        { "EndWarAsync", Op([](ApiClient &a, std::stop_token ct) { return a.EndWarAsync(6, ct); }), "DELETE",
            "alliance/wars/6", std::nullopt },
        { "LeaveAllianceAsync", Op([](ApiClient &a, std::stop_token ct) {
             // The password is expected in the body, not in the path or query, and its space stays
             // a plain space.
             return a.LeaveAllianceAsync(QStringLiteral("كلمة سر"), ct);
         }),
            "POST", "alliance/leave", Json(R"({"password":"كلمة سر"})") },
    };
    return table;
}

} // namespace

// Qt Test finds the slots through the meta-object, so Q_OBJECT and the slots section are both
// needed. As the class is defined in a .cpp file, the moc output has to be included after it.
class TestMessageOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test ties this to operations() by the _data suffix and runs it first. Renaming one slot
    // without the other would leave the test with no rows.
    void operations_data() { AddOperationRows(Table()); }
    // Runs once for each row added, and needs the very table those rows were made from.
    void operations() { CheckFetchedOperation(Table()); }
};

// Supplies main() with a QCoreApplication, so no display is needed. As the macro defines main(),
// this source must be its own executable.
QTEST_GUILESS_MAIN(TestMessageOperations)
#include "tst_operations_messages.moc"
