// The market's and the store's routes.
#include "SampleWorld.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace {

// What the sample market holds; orders change it, so the next read shows them.
struct MarketState {
    // The total merchants, busy ones included; the free count is this minus Busy(). The sample
    // begins with 6 busy, so 4 of 10 are free.
    qint64 merchants = 10;
    // The account's purse: the gold of the capital's overview, which the HUD shows.
    std::function<QJsonObject &()> purse;
    // The purse must be set before this runs, because calling an empty std::function throws. A
    // purse without a gold entry reads as 0.
    qint64 Gold() const { return purse()["gold"].toInteger(); }
    // This can be const because the number lives outside the struct: purse() hands back a
    // reference, and assigning through it changes the object that the reference points to.
    void SetGold(qint64 gold) const { purse()["gold"] = gold; }
    qint64 npcCost = 3;
    // Resources are numbered 1 to 4 in the JSON but sit at indexes 0 to 3 here and in max, so
    // handlers subtract one from a resource number before indexing.
    QList<qint64> stock { 1200, 980, 760, 1500 };
    QList<qint64> max { 4000, 4000, 4000, 3200 };
    // Coming and going both hold objects shaped by Trip, but Busy() counts only the going ones:
    // merchants on a coming trip do not reduce the free count.
    QJsonArray coming;
    QJsonArray going;
    QJsonArray own;
    QJsonArray offers;
    QJsonArray routes;
    QJsonArray artefacts;
    // The counter for new trips, own offers and routes alike. It is raised before use, so the
    // first id handed out is 501.
    qint64 serial = 500;

    // The count is worked out from the lists on each call, so removing an own offer frees its
    // merchants with no other bookkeeping. The sample gives 2 + 1 for trips and 2 + 1 for offers,
    // 6 in all. An entry without a merchants value adds 0.
    qint64 Busy() const
    {
        qint64 busy = 0;
        for (const auto &t : going)
            busy += t.toObject()["merchants"].toInteger();
        for (const auto &o : own)
            busy += o.toObject()["merchants"].toInteger();
        return busy;
    }
};

// Keeps the order and length of the list; nothing here pads or cuts it to four, so the caller must
// pass four amounts.
QJsonArray Four(const QList<qint64> &v)
{
    QJsonArray a;
    for (qint64 x : v)
        a.append(x);
    return a;
}

// The player id 77 and village id 2001 are fixed whatever names are passed, so a reader of a trip
// can tell trips apart by taskId but not by those two ids.
QJsonObject Trip(qint64 id, const QString &player, const QString &village, qint64 seconds, qint64 merchants,
    QList<qint64> resources, bool back, int repeat)
{
    return QJsonObject { { "taskId", id }, { "playerId", 77 }, { "playerName", player },
        { "villageId", 2001 }, { "villageName", village }, { "remainingSeconds", seconds },
        { "merchants", merchants }, { "resources", Four(resources) }, { "back", back },
        { "repeat", repeat } };
}

// Player and village ids are derived from the offer id, so offer 701 belongs to player 1001 in
// village 3701. The status text matters when canAccept is false: the accept route sends it back as
// the error message.
QJsonObject Offer(qint64 id, int give, qint64 giveAmount, int want, qint64 wantAmount, const QString &player,
    qint64 seconds, bool canAccept, const QString &status)
{
    return QJsonObject { { "id", id }, { "offerResource", give }, { "offerAmount", giveAmount },
        { "wantResource", want }, { "wantAmount", wantAmount }, { "playerId", 300 + id },
        { "playerName", player }, { "villageId", 3000 + id }, { "seconds", seconds },
        { "allianceOnly", false }, { "canAccept", canAccept }, { "status", status } };
}

// The alliance id follows from the name: 0 when the name is empty, 9 otherwise. An artefact
// without an owner is passed as player 0 with an empty name.
QJsonObject Artefact(qint64 id, const QString &name, const QString &size, qint64 village,
    const QString &villageName, qint64 playerId, const QString &player, const QString &alliance,
    const QString &effect, const QString &status, int level, qint64 distance, const QString &description)
{
    return QJsonObject { { "id", id }, { "kind", 1 }, { "name", name }, { "size", 1 }, { "sizeLabel", size },
        { "villageId", village }, { "villageName", villageName }, { "x", 0 }, { "y", 0 },
        { "playerId", playerId }, { "playerName", player }, { "allianceId", alliance.isEmpty() ? 0 : 9 },
        { "allianceName", alliance }, { "effect", effect }, { "status", status }, { "requiredLevel", level },
        { "distance", distance }, { "description", description } };
}

// Fills everything except the purse, which the caller has to set before a handler asks for gold.
// The shared pointer lets the route handlers work on one and the same state.
std::shared_ptr<MarketState> SampleMarket()
{
    auto m = std::make_shared<MarketState>();
    m->coming.append(
        Trip(401, QStringLiteral("Ali"), QStringLiteral("واحة الصقر"), 540, 2, { 500, 0, 300, 0 }, false, 1));
    m->going.append(
        Trip(402, QStringLiteral("demo"), QStringLiteral("قرية الزيتون"), 320, 2, { 0, 0, 0, 0 }, true, 1));
    m->going.append(Trip(
        403, QStringLiteral("demo"), QStringLiteral("قرية العين"), 1260, 1, { 400, 200, 0, 100 }, false, 2));
    m->own.append(
        QJsonObject { { "id", 601 }, { "giveResource", 1 }, { "giveAmount", 1000 }, { "wantResource", 4 },
            { "wantAmount", 800 }, { "merchants", 2 }, { "allianceOnly", false }, { "maxHours", 0 } });
    m->own.append(
        QJsonObject { { "id", 602 }, { "giveResource", 3 }, { "giveAmount", 300 }, { "wantResource", 2 },
            { "wantAmount", 300 }, { "merchants", 1 }, { "allianceOnly", true }, { "maxHours", 6 } });
    const QString tooFar = QStringLiteral("بعيد جدًّا");
    const QString noMerchants = QStringLiteral("لا يكفي التجار");
    // Seven offers at three to a page give three pages, the last with one offer. Three of them
    // (702, 705 and 706) swap equal amounts, so the even filter leaves exactly one full page.
    // Offer 706 is refused without a status text, which covers the empty message.
    m->offers = { Offer(701, 4, 1500, 1, 1200, QStringLiteral("Ali"), 840, true, {}),
        Offer(702, 2, 800, 3, 800, QStringLiteral("سلمى"), 1800, true, {}),
        Offer(703, 1, 2000, 4, 1000, QStringLiteral("Karim"), 30000, false, tooFar),
        Offer(704, 3, 600, 2, 650, QStringLiteral("نور"), 2400, true, {}),
        Offer(705, 4, 5000, 3, 5000, QStringLiteral("Omar"), 3600, false, noMerchants),
        Offer(706, 1, 900, 2, 900, QStringLiteral("ليلى"), 1200, false, {}),
        Offer(707, 2, 400, 1, 500, QStringLiteral("Hadi"), 600, true, {}) };
    // The target's id, name and coordinates are repeated in the tables of the send plan and of
    // saveRoute; a change here has to be made there too.
    m->routes.append(QJsonObject { { "id", 801 }, { "toVillageId", 1002 },
        { "toName", QStringLiteral("قرية الزيتون") }, { "x", 14 }, { "y", -5 },
        { "resources", Four({ 300, 300, 200, 0 }) }, { "deliveries", 2 }, { "repeatHours", 12 },
        { "startMinute", 540 }, { "arrive", false }, { "active", true }, { "nextInSeconds", 5400 } });
    // The switched-off route has nextInSeconds 0, the same pairing that the active route writes
    // when it turns a route off.
    m->routes.append(QJsonObject { { "id", 802 }, { "toVillageId", 1003 },
        { "toName", QStringLiteral("قرية العين") }, { "x", 9 }, { "y", -9 },
        { "resources", Four({ 0, 0, 0, 600 }) }, { "deliveries", 1 }, { "repeatHours", 24 },
        { "startMinute", 1200 }, { "arrive", true }, { "active", false }, { "nextInSeconds", 0 } });
    // The three cover the cases a list has to show: one held by player 77, which the mine filter
    // keeps, one with no owner, and one held by a player without an alliance.
    m->artefacts = {
        Artefact(901, QStringLiteral("عين الصقر"), QStringLiteral("صغيرة"), 1001,
            QStringLiteral("قرية النخيل"), 77, QStringLiteral("demo"), QStringLiteral("رمال الجنوب"),
            QStringLiteral("رؤية الجيوش القادمة"), QStringLiteral("فعّالة"), 10, 0,
            QStringLiteral("تكشف الجيوش المتّجهة إلى القرية قبل وصولها.")),
        Artefact(902, QStringLiteral("درع المهندس"), QStringLiteral("كبيرة"), 4410,
            QStringLiteral("قلعة الريح"), 0, QString(), QString(), QStringLiteral("أسوار أمتن"),
            QStringLiteral("بلا مالك"), 20, 37, QStringLiteral("تحرسها قوات الطبيعة في انتظار من ينتزعها.")),
        Artefact(903, QStringLiteral("خطى العدّاء"), QStringLiteral("صغيرة"), 5120,
            QStringLiteral("برج الأفق"), 310, QStringLiteral("Karim"), QString(), QStringLiteral("جيوش أسرع"),
            QStringLiteral("غير فعّالة بعد"), 10, 58,
            QStringLiteral("تزيد سرعة الجنود في القرية التي تحفظها.")),
    };
    return m;
}

// Turns a JSON list into at least four numbers, so callers may index 0 to 3 unchecked. A null
// becomes -1 to stay distinct from a real 0, and missing places become 0: [500, null] gives 500,
// -1, 0, 0. A value that is not an array gives four zeros.
QList<qint64> Amounts(const QJsonValue &v)
{
    QList<qint64> out;
    for (const auto &x : v.toArray())
        out.append(x.isNull() ? -1 : x.toInteger());
    while (out.size() < 4)
        out.append(0);
    return out;
}

// What the sample store holds besides the gold (the market's, one purse for the account).
struct StoreState {
    // Features and boosts hold the same kind of object and are bought through the same code; the
    // action number decides which list is searched.
    QJsonArray features;
    QJsonArray boosts;
    bool goldClub = false;
    // Zero means no protection is running, and then neither cancelling nor extending is allowed.
    qint64 protectionSeconds = 86400;
    // The days a single extension adds. It drops to 0 once used, and also when protection is
    // cancelled, so the extension cannot be had twice.
    qint64 extendDays = 3;
    bool couponUsed = false;
    QJsonArray transfers;
    QJsonArray invited;
};

// Here days is what one purchase adds, while seconds is the time still left now. With days 0 a
// purchase only switches the entry on.
QJsonObject Feature(int action, const QString &name, const QString &text, qint64 cost, qint64 days,
    qint64 seconds, bool active, bool autoOn)
{
    return QJsonObject { { "action", action }, { "name", name }, { "text", text }, { "cost", cost },
        { "days", days }, { "remainingSeconds", seconds }, { "active", active }, { "auto", autoOn } };
}

std::shared_ptr<StoreState> SampleStore()
{
    auto s = std::make_shared<StoreState>();
    // The actions 0 to 4 are the ones the buy route looks up here by falling through its special
    // cases. The first entry starts with 3 days and 90 minutes left, 264600 seconds, and renews
    // itself.
    s->features = QJsonArray {
        Feature(0, QStringLiteral("حساب بلس"), QString(), 10, 7, 3 * 86400 + 5400, true, true),
        Feature(1, QStringLiteral("+25% خشب"), QString(), 5, 7, 0, false, false),
        Feature(2, QStringLiteral("+25% طين"), QString(), 5, 7, 0, false, false),
        Feature(3, QStringLiteral("+25% حديد"), QString(), 5, 7, 2 * 86400, true, false),
        Feature(4, QStringLiteral("+25% قمح"), QString(), 5, 7, 0, false, false),
    };
    // Actions 30 to 33, the range the buy route sends to this list. Their days are 0, so an active
    // boost shows no remaining time.
    s->boosts = QJsonArray {
        Feature(30, QStringLiteral("+50% خشب"), QStringLiteral("للخشب في هذه القرية حتّى نهاية الجولة"), 25, 0,
            0, true, false),
        Feature(31, QStringLiteral("+50% طين"), QStringLiteral("للطين في هذه القرية حتّى نهاية الجولة"), 25, 0,
            0, false, false),
        Feature(32, QStringLiteral("+50% حديد"), QStringLiteral("للحديد في هذه القرية حتّى نهاية الجولة"), 25,
            0, 0, false, false),
        Feature(33, QStringLiteral("+50% قمح"), QStringLiteral("للقمح في هذه القرية حتّى نهاية الجولة"), 30, 0,
            0, false, false),
    };
    s->transfers = QJsonArray {
        QJsonObject { { "incoming", true }, { "playerId", 300 }, { "name", "Ali" }, { "gold", 50 },
            { "date", "2026-12-20 18:04" } },
        QJsonObject { { "incoming", false }, { "playerId", 301 }, { "name", QStringLiteral("سلمى") },
            { "gold", 20 }, { "date", "2026-12-22 09:30" } },
    };
    s->invited = QJsonArray {
        QJsonObject { { "id", 310 }, { "name", QStringLiteral("فارس") }, { "registered", "2026-12-01" },
            { "population", 420 }, { "villages", 2 } },
        QJsonObject { { "id", 311 }, { "name", "Mira" }, { "registered", "2026-12-14" }, { "population", 95 },
            { "villages", 1 } },
    };
    return s;
}

} // namespace

// Creates the market and store state once per call and registers handlers that capture it by
// shared pointer, so changes made by one request are seen by the next. Some lambdas also capture
// this, so the world must outlive the handlers.
void SampleWorld::AddMarketRoutes()
{
    auto m = SampleMarket();
    // The village is looked up on each access instead of keeping a reference, so gold changed
    // elsewhere in that object shows here at once. It is village 1001 whatever village the request
    // path names.
    m->purse = [this]() -> QJsonObject & { return VillageData(1001); };
    // The path placeholders arrive in args in order: the village at 0, the building slot at 1, and
    // an offer, route or artefact number, where the path has one, at 2.
    const QString base = QStringLiteral("/api/v1/villages/{}/buildings/{}");

    OnPlayer("GET", base + "/market", [m](const Request &, const QString &, const QStringList &args) {
        QJsonArray resources;
        for (int i = 0; i < 4; ++i)
            resources.append(
                QJsonObject { { "id", i + 1 }, { "amount", m->stock[i] }, { "max", m->max[i] } });
        // The free count is held at 0 or above, so a client never sees a negative number when
        // trips and own offers together take more merchants than there are.
        return Ok(QJsonObject { { "slot", args.value(1).toInt() }, { "level", 2 },
            { "merchants", m->merchants }, { "free", qMax<qint64>(0, m->merchants - m->Busy()) },
            { "capacity", 750 }, { "goldClub", true }, { "plusActive", true }, { "gold", m->Gold() },
            { "npcCost", m->npcCost }, { "resources", resources }, { "coming", m->coming },
            { "going", m->going }, { "offers", m->own } });
    });

    // A target by coordinates or by name; only the account's other villages and a neighbour answer.
    auto plan = [m](const QJsonObject &body) -> std::optional<QJsonObject> {
        // Shared by the preview and the real send, so both agree on target, time and merchants. It
        // changes nothing and leaves stock and free merchants to the caller.
        struct Place {
            qint64 id, x, y;
            const char *name, *player;
        };
        static const Place places[] = { { 1002, 14, -5, "قرية الزيتون", "demo" },
            { 1003, 9, -9, "قرية العين", "demo" }, { 2001, 15, -9, "واحة الصقر", "Ali" } };
        for (const auto &p : places) {
            // Both keys must be present, because a missing coordinate would read as 0 and could
            // pass for a real one.
            const bool byCell = body.contains("x") && body.contains("y") && body["x"].toInteger() == p.x
                && body["y"].toInteger() == p.y;
            const bool byName = body["name"].toString() == QString::fromUtf8(p.name);
            const bool byId = body["targetId"].toInteger() == p.id;
            // One match is enough, and the first place in the table wins: coordinates 14, -5 sent
            // with the name of the third place still give village 1002.
            if (byCell || byName || byId) {
                qint64 total = 0;
                // Negative amounts, including the -1 that stands for null, count as 0 so they
                // cannot lower the number of merchants.
                for (qint64 a : Amounts(body["resources"]))
                    total += qMax<qint64>(0, a);
                // Travel time grows with x alone: x 14 gives 600 + 840 = 1440 seconds. Merchants
                // are rounded up at 750 each, so 750 needs 1, 751 needs 2 and an empty load needs
                // 0. The 750 has to stay equal to the capacity the market page reports.
                return QJsonObject { { "targetId", p.id }, { "x", p.x }, { "y", p.y },
                    { "villageName", QString::fromUtf8(p.name) }, { "playerId", 77 },
                    { "playerName", QString::fromUtf8(p.player) }, { "seconds", 600 + 60 * p.x },
                    { "merchants", (total + 749) / 750 } };
            }
        }
        return std::nullopt;
    };
    // Works with an empty load too, answering with 0 merchants, and does not look at the stock.
    OnPlayer("POST", base + "/market/send/preview",
        [plan](const Request &r, const QString &, const QStringList &) {
            const auto p = plan(Body(r));
            if (!p)
                return Error(404, QStringLiteral("not_found"), QStringLiteral("لا توجد قرية في هذا المكان."));
            return Ok(*p);
        });
    OnPlayer(
        "POST", base + "/market/send", [m, plan](const Request &r, const QString &, const QStringList &) {
            // All checks come before the first change, so a refused send leaves stock and trips as
            // they were. The order decides which error is seen: amounts first, then target or
            // empty load, then merchants.
            const QJsonObject body = Body(r);
            const auto p = plan(body);
            const QList<qint64> amounts = Amounts(body["resources"]);
            bool any = false;
            for (int i = 0; i < 4; ++i) {
                // A null amount is -1 here and so refuses the send, although the plan counts it as
                // 0.
                if (amounts[i] < 0 || amounts[i] > m->stock[i])
                    return Error(400, QStringLiteral("not_enough"), QStringLiteral("الموارد لا تكفي."));
                any = any || amounts[i] > 0;
            }
            if (!p || !any)
                return Error(400, QStringLiteral("bad_request"), QStringLiteral("لا شيء للإرسال."));
            const qint64 merchants = (*p)["merchants"].toInteger();
            // At the start 4 merchants are free, so 3000 units pass. Sending the whole stock of
            // 4440 needs 6 and is refused.
            if (merchants > m->merchants - m->Busy())
                return Error(400, QStringLiteral("no_merchants"), QStringLiteral("لا يكفي التجار."));
            for (int i = 0; i < 4; ++i)
                m->stock[i] -= amounts[i];
            // Adding the trip is also what takes its merchants, since Busy() sums this list. A
            // request without repeat makes one run.
            m->going.append(Trip(++m->serial, QStringLiteral("demo"), (*p)["villageName"].toString(),
                (*p)["seconds"].toInteger(), merchants, amounts, false, int(body["repeat"].toInteger(1))));
            return Ok(*p);
        });

    OnPlayer("GET", base + "/market/offers", [m](const Request &r, const QString &, const QStringList &) {
        // A missing or unreadable give or want becomes 0, which switches that filter off. The
        // filters that are set must all hold.
        const QUrlQuery q(r.Query);
        const int give = q.queryItemValue("give").toInt();
        const int want = q.queryItemValue("want").toInt();
        const bool even = q.queryItemValue("even") == QLatin1String("true");
        QJsonArray matching;
        for (const auto &v : m->offers) {
            const QJsonObject o = v.toObject();
            if ((give && o["offerResource"].toInt() != give) || (want && o["wantResource"].toInt() != want)
                || (even && o["offerAmount"].toInteger() != o["wantAmount"].toInteger()))
                continue;
            matching.append(o);
        }
        // Pages are rounded up and are at least 1, so an empty result is page 0 of 1 and the
        // bounds below stay valid. A page out of range is clamped: with 7 matches, page 9 becomes
        // page 2 and shows the single offer at index 6.
        const int per = 3;
        const int pages = qMax(1, int((matching.size() + per - 1) / per));
        const int page = qBound(0, q.queryItemValue("page").toInt(), pages - 1);
        QJsonArray shown;
        for (int i = page * per; i < matching.size() && i < (page + 1) * per; ++i)
            shown.append(matching[i]);
        return Ok(
            QJsonObject { { "page", page }, { "pages", pages }, { "filters", true }, { "offers", shown } });
    });
    OnPlayer("POST", base + "/market/offers/{}/accept",
        [m](const Request &, const QString &, const QStringList &args) {
            const qint64 id = args.value(2).toLongLong();
            for (int i = 0; i < m->offers.size(); ++i) {
                // A copy, so its values can still be used for the answer after the offer is
                // removed from the list.
                const QJsonObject o = m->offers[i].toObject();
                if (o["id"].toInteger() != id)
                    continue;
                if (!o["canAccept"].toBool())
                    return Error(400, QStringLiteral("not_allowed"), o["status"].toString());
                // The sides swap here: what the offer wants is what the account pays, and what it
                // offers is what the account gets.
                const int giveBack = o["wantResource"].toInt();
                if (m->stock[giveBack - 1] < o["wantAmount"].toInteger())
                    return Error(400, QStringLiteral("not_enough"), QStringLiteral("الموارد لا تكفي."));
                // The price leaves the stock at once, while the bought goods go into a coming
                // trip. Accepting offer 701 takes 1200 of resource 1, the whole opening stock, and
                // puts 1500 of resource 4 on the way.
                m->stock[giveBack - 1] -= o["wantAmount"].toInteger();
                QList<qint64> load { 0, 0, 0, 0 };
                load[o["offerResource"].toInt() - 1] = o["offerAmount"].toInteger();
                m->coming.append(Trip(++m->serial, o["playerName"].toString(), QStringLiteral("قرية التاجر"),
                    o["seconds"].toInteger(), 2, load, false, 1));
                m->offers.removeAt(i);
                return Ok(QJsonObject { { "playerName", o["playerName"] },
                    { "getResource", o["offerResource"] }, { "getAmount", o["offerAmount"] },
                    { "giveResource", o["wantResource"] }, { "giveAmount", o["wantAmount"] } });
            }
            return Error(404, QStringLiteral("not_found"));
        });
    // The goods leave the stock when the offer is posted and are held by it until it is withdrawn.
    // The range check on both resource numbers must stay ahead of the stock lookup, which indexes
    // with the number minus one.
    OnPlayer("POST", base + "/market/own", [m](const Request &r, const QString &, const QStringList &) {
        const QJsonObject b = Body(r);
        const int give = int(b["giveResource"].toInteger());
        const int want = int(b["wantResource"].toInteger());
        const qint64 amount = b["giveAmount"].toInteger();
        if (give < 1 || give > 4 || want < 1 || want > 4 || give == want || amount <= 0
            || b["wantAmount"].toInteger() <= 0)
            return Error(400, QStringLiteral("bad_offer"), QStringLiteral("العرض غير صالح."));
        if (amount > m->stock[give - 1])
            return Error(400, QStringLiteral("not_enough"), QStringLiteral("الموارد لا تكفي."));
        m->stock[give - 1] -= amount;
        // The request body itself is stored, with its other fields kept for the market page. The
        // id and merchants are written over it afterwards, so values sent by the client for these
        // two do not count.
        QJsonObject o = b;
        o["id"] = ++m->serial;
        // Rounded up at 750 each, as for a send: 1000 units tie up 2 merchants.
        o["merchants"] = (amount + 749) / 750;
        m->own.append(o);
        return Ok(QJsonObject {});
    });
    OnPlayer(
        "DELETE", base + "/market/own/{}", [m](const Request &, const QString &, const QStringList &args) {
            for (int i = 0; i < m->own.size(); ++i) {
                const QJsonObject o = m->own[i].toObject();
                if (o["id"].toInteger() == args.value(2).toLongLong()) {
                    // Gives back what posting took; withdrawing offer 601 returns 1000 of resource
                    // 1. Its merchants become free through the removal alone.
                    m->stock[o["giveResource"].toInt() - 1] += o["giveAmount"].toInteger();
                    m->own.removeAt(i);
                    return NoContent();
                }
            }
            return Error(404, QStringLiteral("not_found"));
        });

    // The NPC plan: wanted amounts as asked, the rest shared out evenly over the blank ones.
    auto npcPlan = [m](const QJsonObject &body) {
        // Null or missing places are blanks to be filled, while an explicit 0 is a real wish for
        // none. From the opening total of 4440, the request [1000, null, null, 440] leaves 3000
        // for two blanks, 1500 each.
        const QJsonArray wanted = body["resources"].toArray();
        qint64 total = 0;
        for (qint64 s : m->stock)
            total += s;
        QList<qint64> out { 0, 0, 0, 0 };
        qint64 asked = 0;
        int blanks = 0;
        for (int i = 0; i < 4; ++i) {
            if (i < wanted.size() && !wanted[i].isNull()) {
                out[i] = qMax<qint64>(0, wanted[i].toInteger());
                asked += out[i];
            } else {
                ++blanks;
            }
        }
        // When more is asked than exists, this stays at 0, so the blanks get nothing and the plan
        // is reported as too_much below.
        const qint64 left = qMax<qint64>(0, total - asked);
        // The blanks test skips the loop when all four amounts are given, which keeps the division
        // away from zero.
        for (int i = 0; i < 4 && blanks; ++i) {
            if (i >= wanted.size() || wanted[i].isNull())
                out[i] = left / blanks;
        }
        // Summed again because the division drops its remainder. Asking for 1 and three blanks
        // shares 4439 as 1479 each, so 4438 are planned and rest is 2.
        qint64 planned = 0;
        for (qint64 v : out)
            planned += v;
        QJsonObject plan { { "resources", Four(out) }, { "total", total },
            { "rest", qMax<qint64>(0, total - planned) }, { "cost", m->npcCost }, { "gold", m->Gold() },
            { "code", "" }, { "message", "" } };
        // An empty code means the plan can be carried out; the trade route relies on that. Too
        // much asked is reported ahead of too little gold when both are true.
        if (planned > total) {
            plan["code"] = "too_much";
            plan["message"] = QStringLiteral("المطلوب أكثر ممّا في القرية.");
        } else if (m->Gold() < m->npcCost) {
            plan["code"] = "no_gold";
            plan["message"] = QStringLiteral("الذهب لا يكفي.");
        }
        return plan;
    };
    OnPlayer("POST", base + "/market/npc/preview",
        [npcPlan](const Request &r, const QString &, const QStringList &) { return Ok(npcPlan(Body(r))); });
    OnPlayer(
        "POST", base + "/market/npc", [m, npcPlan](const Request &r, const QString &, const QStringList &) {
            // The plan is built anew from this request's body, so the trade is checked against the
            // current stock and gold and not against an earlier preview.
            const QJsonObject plan = npcPlan(Body(r));
            if (!plan["code"].toString().isEmpty())
                return Error(400, plan["code"].toString(), plan["message"].toString());
            const QJsonArray out = plan["resources"].toArray();
            for (int i = 0; i < 4; ++i)
                m->stock[i] = out[i].toInteger();
            // Charged only after the checks have passed. The plan was made before this, so the
            // gold in the answer is the balance before the charge.
            m->SetGold(m->Gold() - m->npcCost);
            return Ok(plan);
        });

    OnPlayer("GET", base + "/market/routes", [m](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "routes", m->routes } });
    });
    // Serves both create and update: a known id is replaced in its place, an unknown one is
    // appended. An update with an id that is not in the list therefore adds a route under that id.
    auto saveRoute = [m](const QJsonObject &b, qint64 id) {
        static const QHash<qint64, QPair<QString, QPair<int, int>>> villages {
            { 1002, { QStringLiteral("قرية الزيتون"), { 14, -5 } } },
            { 1003, { QStringLiteral("قرية العين"), { 9, -9 } } }
        };
        // A missing target reads as 0, which is not in the table and is refused. Village 2001 can
        // be sent to but cannot be a route's target.
        const qint64 to = b["toVillageId"].toInteger();
        if (!villages.contains(to))
            return Error(400, QStringLiteral("bad_target"), QStringLiteral("القرية ليست من قراك."));
        // Name and coordinates come from the table, not from the request, so they cannot disagree
        // with the village id. Amounts and times are stored as sent.
        QJsonObject route { { "id", id }, { "toVillageId", to }, { "toName", villages[to].first },
            { "x", villages[to].second.first }, { "y", villages[to].second.second },
            { "resources", b["resources"] }, { "deliveries", b["deliveries"] },
            { "repeatHours", b["repeatHours"] }, { "startMinute", b["startMinute"] },
            { "arrive", b["arrive"] }, { "active", true }, { "nextInSeconds", 3600 } };
        for (int i = 0; i < m->routes.size(); ++i) {
            if (m->routes[i].toObject()["id"].toInteger() == id) {
                // An update keeps the on or off state, which is changed through its own route;
                // nextInSeconds is set to 3600 either way.
                route["active"] = m->routes[i].toObject()["active"];
                m->routes[i] = route;
                return Ok(route);
            }
        }
        m->routes.append(route);
        return Ok(route);
    };
    OnPlayer("POST", base + "/market/routes",
        [m, saveRoute](const Request &r, const QString &, const QStringList &) {
            // The id is drawn before saveRoute checks the target, so a refused request also uses
            // up a number. Ids rise but may have gaps.
            return saveRoute(Body(r), ++m->serial);
        });
    OnPlayer("PUT", base + "/market/routes/{}",
        [saveRoute](const Request &r, const QString &, const QStringList &args) {
            return saveRoute(Body(r), args.value(2).toLongLong());
        });
    OnPlayer(
        "DELETE", base + "/market/routes/{}", [m](const Request &, const QString &, const QStringList &args) {
            for (int i = 0; i < m->routes.size(); ++i) {
                if (m->routes[i].toObject()["id"].toInteger() == args.value(2).toLongLong()) {
                    m->routes.removeAt(i);
                    return NoContent();
                }
            }
            return Error(404, QStringLiteral("not_found"));
        });
    OnPlayer("POST", base + "/market/routes/{}/active",
        [m](const Request &r, const QString &, const QStringList &args) {
            // Only the exact text true switches on; another value or no value switches off.
            const bool on = QUrlQuery(r.Query).queryItemValue("on") == QLatin1String("true");
            for (int i = 0; i < m->routes.size(); ++i) {
                QJsonObject route = m->routes[i].toObject();
                if (route["id"].toInteger() == args.value(2).toLongLong()) {
                    route["active"] = on;
                    route["nextInSeconds"] = on ? 3600 : 0;
                    // The object taken from the array is a copy, so the change is lost unless it
                    // is written back.
                    m->routes[i] = route;
                    return Ok(route);
                }
            }
            return Error(404, QStringLiteral("not_found"));
        });

    OnPlayer("GET", base + "/treasury", [m](const Request &r, const QString &, const QStringList &args) {
        const bool mine = QUrlQuery(r.Query).queryItemValue("mine") == QLatin1String("true");
        QJsonArray list;
        for (const auto &a : m->artefacts) {
            // With mine set, only artefacts of player 77 pass, which in the sample is 901 alone.
            if (!mine || a.toObject()["playerId"].toInteger() == 77)
                list.append(a);
        }
        return Ok(QJsonObject { { "slot", args.value(1).toInt() }, { "level", 10 }, { "artefacts", list } });
    });
    OnPlayer("GET", base + "/treasury/artefacts/{}",
        [m](const Request &, const QString &, const QStringList &args) {
            for (const auto &a : m->artefacts) {
                // The number in the path is compared with the village holding the artefact, not
                // with the artefact's own id: 4410 finds artefact 902.
                if (a.toObject()["villageId"].toInteger() == args.value(2).toLongLong())
                    return Ok(a.toObject());
            }
            return Error(404, QStringLiteral("not_found"));
        });

    // ---- the gold store ----
    auto store = SampleStore();
    OnPlayer("GET", "/api/v1/plus", [m, store](const Request &, const QString &, const QStringList &) {
        // Several prices and limits here are written again in the handlers below: 2, 3 and 100 in
        // buy, 5 and 43200 in protection, 20 in transfer. Change both places together, or the page
        // will show a price that is not the one charged.
        return Ok(QJsonObject { { "gold", m->Gold() }, { "features", store->features },
            { "boosts", store->boosts }, { "finishBuildsCost", 2 }, { "finishTroopsCost", 3 },
            { "finishTroopsOn", true }, { "goldClubCost", 100 }, { "goldClub", store->goldClub },
            { "resourcesPerGold", 1000 }, { "canTransfer", true }, { "transferFloor", 20 },
            { "transfers", store->transfers }, { "invited", store->invited }, { "protectionBuyOn", true },
            { "protectionCancelOn", store->protectionSeconds > 0 }, { "protectionCost", 5 },
            { "protectionSeconds", store->protectionSeconds }, { "protectionPeriod", 43200 },
            { "protectionExtendDays", store->extendDays }, { "banned", false }, { "admin", false } });
    });
    // Takes the price, or refuses when the purse is short.
    auto pay = [m](qint64 cost) {
        // A negative cost is refused because subtracting it would add gold. A cost of 0 is
        // accepted. Callers do their other checks first, since a true result means the gold is
        // already gone.
        if (cost < 0 || m->Gold() < cost)
            return false;
        m->SetGold(m->Gold() - cost);
        return true;
    };
    OnPlayer(
        "POST", "/api/v1/plus/buy", [store, pay](const Request &r, const QString &, const QStringList &) {
            const QJsonObject b = Body(r);
            const int action = b["action"].toInt();
            // Has three outcomes: empty when no entry has the action, false when the purse is
            // short, true when bought. The entry is changed only after the payment went through.
            auto activate = [&pay](QJsonArray &list, int action) -> std::optional<bool> {
                for (int i = 0; i < list.size(); ++i) {
                    QJsonObject f = list[i].toObject();
                    if (f["action"].toInt() != action)
                        continue;
                    if (!pay(f["cost"].toInteger()))
                        return false;
                    // Time is added to what is left, so renewing early loses nothing: action 3
                    // with 2 days left goes to 9 days, 777600 seconds. A boost adds 0 and is only
                    // switched on.
                    f["remainingSeconds"] = f["remainingSeconds"].toInteger() + f["days"].toInteger() * 86400;
                    f["active"] = true;
                    list[i] = f;
                    return true;
                }
                return std::nullopt;
            };
            std::optional<bool> paid;
            if (action == 9) {
                // Checked before paying, so an account that already has the club is not charged
                // again.
                if (store->goldClub)
                    return Error(409, QStringLiteral("conflict"));
                paid = pay(100);
                store->goldClub = *paid;
            } else if (action == 5) {
                // This and the next action only take the gold; no other state changes.
                paid = pay(2);
            } else if (action == 7) {
                paid = pay(3);
            } else if (action == 1997) {
                // The lower limit is needed here because pay would accept 0 as a valid cost.
                paid = b["gold"].toInteger() >= 1 && pay(b["gold"].toInteger());
            } else if (action >= 30 && action <= 33) {
                paid = activate(store->boosts, action);
            } else {
                paid = activate(store->features, action);
            }
            // The first test asks whether there is a result at all, the second what it is. They
            // must keep this order, because reading an empty optional is undefined.
            if (!paid)
                return Error(404, QStringLiteral("not_found"));
            if (!*paid)
                return Error(409, QStringLiteral("not_enough_gold"));
            return NoContent();
        });
    // Searches only the features, so the action number of a boost gets not_found.
    OnPlayer("POST", "/api/v1/plus/auto", [store](const Request &r, const QString &, const QStringList &) {
        const QJsonObject b = Body(r);
        for (int i = 0; i < store->features.size(); ++i) {
            QJsonObject f = store->features[i].toObject();
            if (f["action"].toInt() == b["action"].toInt()) {
                f["auto"] = b["on"].toBool();
                store->features[i] = f;
                return NoContent();
            }
        }
        return Error(404, QStringLiteral("not_found"));
    });
    OnPlayer("POST", "/api/v1/plus/protection",
        [store, pay](const Request &r, const QString &, const QStringList &) {
            const bool cancel = Body(r)["cancel"].toBool();
            // Comes before the payment, so cancelling when nothing runs costs nothing. Buying and
            // cancelling have the same price.
            if (cancel && store->protectionSeconds <= 0)
                return Error(409, QStringLiteral("not_cancelable"));
            if (!pay(5))
                return Error(409, QStringLiteral("not_enough_gold"));
            // The time is set, not added to what is left. Cancelling also gives up the extension,
            // and a later purchase does not bring it back.
            store->protectionSeconds = cancel ? 0 : 43200;
            if (cancel)
                store->extendDays = 0;
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/plus/protection/extend",
        [store](const Request &, const QString &, const QStringList &) {
            if (store->extendDays <= 0 || store->protectionSeconds <= 0)
                return Error(409, QStringLiteral("refused"));
            // The opening 86400 seconds plus 3 days become 345600. Clearing the days afterwards
            // makes a second call end in the refusal above.
            store->protectionSeconds += store->extendDays * 86400;
            store->extendDays = 0;
            return NoContent();
        });
    OnPlayer(
        "POST", "/api/v1/plus/coupon", [m, store](const Request &r, const QString &, const QStringList &) {
            // Spaces around the code are ignored, but upper and lower case count. A wrong or used
            // code is a normal answer with done false and a message, not an HTTP error.
            const QString code = Body(r)["code"].toString().trimmed();
            if (code != QLatin1String("DEMO100"))
                return Ok(QJsonObject {
                    { "done", false }, { "message", QStringLiteral("رقم الكوبون غير صحيح.") } });
            if (store->couponUsed)
                return Ok(QJsonObject {
                    { "done", false }, { "message", QStringLiteral("استُعمل هذا الكوبون من قبل.") } });
            // The flag lives in the store state, so the coupon works once for as long as that
            // state exists, and the 100 gold go into the purse shared with the market.
            store->couponUsed = true;
            m->SetGold(m->Gold() + 100);
            return Ok(
                QJsonObject { { "done", true }, { "message", QStringLiteral("أُضيف 100 ذهب إلى حسابك.") } });
        });
    OnPlayer("POST", "/api/v1/plus/transfer",
        [this, m, store](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            const QString name = b["name"].toString().trimmed();
            const qint64 gold = b["gold"].toInteger();
            // Refusals are sent as successful answers with done false, so a client has to read
            // that field and not the HTTP status.
            auto refuse = [](const QString &text) {
                return Ok(QJsonObject { { "done", false }, { "message", text } });
            };
            // The password comes first, so with a wrong one the caller learns nothing about the
            // name or the amount.
            if (b["password"].toString() != _passwords.value(player))
                return refuse(QStringLiteral("كلمة المرور غير صحيحة."));
            if (name.isEmpty() || name == player)
                return refuse(QStringLiteral("لا يوجد لاعب بهذا الاسم."));
            // At least 20 gold must stay behind: with 100 in the purse, 80 is the most that can
            // go. With 20 or less, no amount passes.
            if (gold < 1 || gold > m->Gold() - 20)
                return refuse(QStringLiteral("لا يمكن تحويل هذا المقدار."));
            m->SetGold(m->Gold() - gold);
            // New transfers go to the front of the list. The time comes from the world's Now(), so
            // it follows that clock, and the player id is 320 whoever the name is.
            store->transfers.prepend(
                QJsonObject { { "incoming", false }, { "playerId", 320 }, { "name", name }, { "gold", gold },
                    { "date", QDateTime::fromSecsSinceEpoch(Now()).toString("yyyy-MM-dd HH:mm") } });
            // The name is filled in last, so a percent sign followed by a digit in it is not taken
            // for a placeholder.
            return Ok(QJsonObject {
                { "done", true }, { "message", QStringLiteral("حُوِّل %1 ذهب إلى %2.").arg(gold).arg(name) } });
        });
}
