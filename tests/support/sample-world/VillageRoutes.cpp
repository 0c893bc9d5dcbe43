// The village screen's routes.
#include "SampleWorld.h"

#include <QHash>

namespace {

// Work panel, value row and description of each kind of building.
struct Kind {
    // Goes out as the sheet's panel; an empty string for kinds without a work panel.
    const char *panel;
    const char *value; // the value row's label, or null without one
    // Suffix for the value row; empty both for plain amounts and for kinds without such a row.
    const char *unit;
    const char *text;
};

// Looked up by itemId in the card lambda of AddSheetRoutes. An id not listed here, such as 36 from
// Offers, gets the fallback text given there, so a new offer works without an entry.
const QHash<int, Kind> &Kinds()
{
    static const QHash<int, Kind> kinds {
        { 1, { "", "الإنتاج", "في الساعة", "يقطع الحطّابون الخشب من الغابة." } },
        { 2, { "", "الإنتاج", "في الساعة", "يُستخرج الطين من الحفرة لبناء القرية." } },
        { 3, { "", "الإنتاج", "في الساعة", "يُستخرج الحديد من المنجم للسلاح والبناء." } },
        { 4, { "", "الإنتاج", "في الساعة", "يطعم القمح سكّان القرية وجنودها." } },
        { 10, { "", "السعة", "", "يحفظ المخزن الخشب والطين والحديد." } },
        { 11, { "", "السعة", "", "يحفظ مخزن الحبوب القمح." } },
        { 13, { "smithy", nullptr, "", "يقوّي أسلحة الوحدات ودروعها." } },
        { 15, { "demolish", "سرعة البناء", "%", "يسرّع بناء القرية، ومنه تُهدم المباني." } },
        { 16, { "rally", nullptr, "", "تجتمع فيها القوّات قبل الخروج." } },
        { 17, { "market", nullptr, "", "يتبادل فيه التجار الموارد مع القرى الأخرى." } },
        { 18, { "embassy", nullptr, "", "تستقبل السفارة دعوات التحالفات." } },
        { 19, { "troops", nullptr, "", "فيها يُدرَّب المشاة." } },
        { 20, { "troops", nullptr, "", "تدرَّب فيه قوّات الفرسان." } },
        { 22, { "academy", nullptr, "", "فيها تُبحث الوحدات الجديدة." } },
        { 23, { "", "السعة المخبّأة", "", "يخبّئ الموارد عن المغيرين." } },
        { 24, { "celebrations", nullptr, "", "تقيم الاحتفالات التي تجلب نقاط الحضارة." } },
        { 25, { "residence", nullptr, "", "يدرَّب فيه المستوطنون لتأسيس قرى جديدة." } },
        { 27, { "treasury", nullptr, "", "تحفظ التحف وتكشف أماكنها في العالم." } },
        { 31, { "", "قوّة الدفاع", "%", "يقوّي السور دفاع القرية." } },
        { 37, { "mansion", nullptr, "", "يضمّ الواحات ويؤوي البطل." } },
        { 43, { "warriors", nullptr, "", "يُستأجر فيه الجنود بالذهب." } },
    };
    return kinds;
}

// Refusals fixed to some of the demo's fields, so each kind shows somewhere.
struct Fixed {
    // Sent as upgradeBlock, and also the 409 code when a plain upgrade is posted, so the sheet and
    // the order agree.
    const char *code;
    // Seconds, passed on unchanged as readyInSeconds: 3725 is 1 h 2 min 5 s. The -1 reaches the
    // client as it stands.
    qint64 readyIn;
};
// Keyed by slot, not by itemId, and consulted just for village 1001. The keys lie within 1 to 18,
// the slots treated as fields.
const QHash<int, Fixed> &FixedBlocks()
{
    static const QHash<int, Fixed> blocks { { 1, { "not_enough_resources", 3725 } },
        { 4, { "not_enough_resources", -1 } }, { 7, { "workers_busy", 0 } }, { 10, { "store_too_small", 0 } },
        { 13, { "no_free_crop", 0 } }, { 16, { "not_enough_resources", 900 } } };
    return blocks;
}

// What can stand on an empty site, and what comes later.
struct Offer {
    int item;
    const char *name;
    const char *text;
    // Empty when the offer can be built. The build route reads its first character, so it must not
    // be null.
    const char *block;
    qint64 readyIn;
};
// The list order is the order in which a site shows its offers. The master-builds route also takes
// the names of new buildings from here.
const QList<Offer> &Offers()
{
    static const QList<Offer> offers {
        { 36, "الصيّاد", "يصنع الفخاخ التي تأسر المغيرين.", "", 0 },
        { 21, "الورشة", "تُصنع فيها الكباش والمقاليع.", "not_enough_resources", 90 },
        { 14, "ساحة البطولة", "تسرّع الجنود في المسافات الطويلة.", "workers_busy", 0 },
    };
    return offers;
}

// The card lambda writes this id out as 1001 when it applies FixedBlocks, so both places have to
// change together.
constexpr qint64 Capital = 1001;

// The capital's build queue, held orders and troop movements at the start.
void CapitalQueue(QJsonObject &v)
{
    // Replaces whatever queue the sample village came with. The taskId is what the cancel route
    // matches, while slot and itemId tie a task to an entry of the overview.
    v["builds"] = QJsonArray {
        QJsonObject { { "taskId", 501 }, { "slot", 5 }, { "itemId", 2 }, { "name", "حفرة طين" },
            { "toLevel", 6 }, { "remainingSeconds", 540 } },
        QJsonObject { { "taskId", 502 }, { "slot", 26 }, { "itemId", 15 }, { "name", "المبنى الرئيسيّ" },
            { "toLevel", 4 }, { "remainingSeconds", 2460 } },
        // A building under construction and an empty site with its first build running.
        QJsonObject { { "taskId", 503 }, { "slot", 22 }, { "itemId", 19 }, { "name", "الثكنة" },
            { "toLevel", 4 }, { "remainingSeconds", 1620 } },
        QJsonObject { { "taskId", 504 }, { "slot", 34 }, { "itemId", 21 }, { "name", "الورشة" },
            { "toLevel", 1 }, { "remainingSeconds", 960 } },
    };
    // Held orders are told apart by id instead of taskId, and carry no remaining time because they
    // have not started.
    v["masterBuilds"] = QJsonArray {
        QJsonObject { { "id", 71 }, { "slot", 2 }, { "itemId", 1 }, { "name", "حطّاب" }, { "toLevel", 3 } },
    };
    // The incoming attack count of 2 is repeated by hand as incomingAttacks in the village list of
    // AddVillageRoutes. Keep the two equal when changing either.
    v["movements"] = QJsonArray {
        QJsonObject {
            { "direction", "in" }, { "kind", "attack" }, { "count", 2 }, { "firstArrivesIn", 1840 } },
        QJsonObject { { "direction", "in" }, { "kind", "raid" }, { "count", 1 }, { "firstArrivesIn", 640 } },
        QJsonObject {
            { "direction", "in" }, { "kind", "reinforce" }, { "count", 1 }, { "firstArrivesIn", 1260 } },
        QJsonObject {
            { "direction", "out" }, { "kind", "attack" }, { "count", 1 }, { "firstArrivesIn", 610 } },
        QJsonObject {
            { "direction", "oasis" }, { "kind", "attack" }, { "count", 1 }, { "firstArrivesIn", 3300 } },
    };
}

// Removes the entry of a list of the overview whose key is id; false when there is none.
bool Remove(QJsonObject &v, const char *list, const char *key, const QString &id)
{
    // toArray returns a copy, so the shortened list must be stored under its key again or the
    // removal is lost.
    QJsonArray entries = v[list].toArray();
    // The id comes straight from the route as text, so the number is turned into text for the
    // comparison. Input such as "0501" therefore does not match 501.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (QString::number(entries[i].toObject()[key].toInteger()) == id) {
            // Removing shifts the later entries down by one. The loop returns right after it, so
            // the index is not used again and one call takes out one entry at most.
            entries.removeAt(i);
            v[list] = entries;
            return true;
        }
    return false;
}

} // namespace

// Builds a village on its first request and keeps it in Villages, so orders posted later show in
// the next overview. The result refers to the stored object: writing through it changes the world,
// and a handler that wants private edits must copy it. An id the account does not list still gets
// an entry, with the sample's own identity fields.
QJsonObject &SampleWorld::VillageData(qint64 id)
{
    auto it = Villages.find(id);
    if (it != Villages.end())
        return *it;
    QJsonObject v = Load("village");
    for (const QJsonValue &listed : Load("me")["villages"].toArray()) {
        const QJsonObject o = listed.toObject();
        if (o["id"].toInteger() == id)
            for (const char *key : { "id", "name", "x", "y", "isCapital", "population" })
                v[key] = o[key];
    }
    // The account's third village is a special one.
    if (id == 1003)
        v["isSpecial"] = true;
    // Just movements is emptied for the other villages; their builds and masterBuilds stay as the
    // sample has them.
    if (id == Capital)
        CapitalQueue(v);
    else
        v["movements"] = QJsonArray();
    // Village 1003 has no rally point yet: its site 39 offers the free one.
    if (id == 1003) {
        // An itemId of 0 is what marks a site as empty. The card lambda refuses such an entry,
        // while the slots, build and rally-point/free routes accept nothing else.
        QJsonArray centre = v["centre"].toArray();
        for (int i = 0; i < centre.size(); ++i)
            if (centre[i].toObject()["slot"].toInt() == 39)
                centre[i] = QJsonObject { { "slot", 39 }, { "itemId", 0 }, { "name", "موقع نقطة التجمّع" },
                    { "level", 0 }, { "queued", 0 }, { "upgradable", false } };
        v["centre"] = centre;
    }
    // Stored only once complete, since later calls return the entry as it is and skip the steps
    // above.
    return *Villages.insert(id, v);
}

// Registers the overview, selection and queue routes, then the sheet routes through
// AddSheetRoutes, so one call covers the screen. The args hold the {} parts of the path in order.
// The handlers keep this, so the world has to outlive them.
void SampleWorld::AddVillageRoutes()
{
    // The account's villages read as the sample village under their own id, name and place.
    OnPlayer("GET", "/api/v1/villages/{}", [this](const Request &, const QString &, const QStringList &args) {
        // A copy on purpose: the links, server time and unread counts set below belong to this
        // reply and must not settle in the stored village.
        QJsonObject v = VillageData(args.value(0).toLongLong());
        const QJsonArray villages = Load("me")["villages"].toArray();
        QJsonArray links;
        for (const QJsonValue &listed : villages) {
            const QJsonObject o = listed.toObject();
            links.append(
                QJsonObject { { "id", o["id"] }, { "name", o["name"] }, { "x", o["x"] }, { "y", o["y"] },
                    { "incomingAttacks", o["id"].toInteger() == Capital ? 2 : 0 }, { "groupId", 0 } });
        }
        // frame is a nested object and comes out as a copy, so it is changed and then put back.
        QJsonObject frame = v["frame"].toObject();
        frame["villages"] = links;
        v["frame"] = frame;
        v["serverTime"] = Now();
        // Without this callback the frame keeps the sample's unread counts.
        if (UnreadPost) {
            // Read again from v so that the village links stored just above are kept.
            QJsonObject frame = v["frame"].toObject();
            const auto [messages, reports] = UnreadPost();
            frame["newMessages"] = messages;
            frame["newReports"] = reports;
            v["frame"] = frame;
        }
        return Ok(v);
    });
    OnPlayer("POST", "/api/v1/villages/{}/select",
        [this](const Request &, const QString &, const QStringList &args) {
            // Only villages listed for the account can be selected. VillageData would make an
            // entry for an unknown id, so it is not used for this test.
            for (const QJsonValue &listed : Load("me")["villages"].toArray())
                if (QString::number(listed.toObject()["id"].toInteger()) == args.value(0)) {
                    SelectedVillage = listed.toObject()["id"].toInteger();
                    return NoContent();
                }
            return Error(404, "not_found");
        });
    // The order routes below work on the capital alone, as it is the one given a starting queue.
    // The lambda is local, so the handlers capture it by value.
    auto capital = [](const QStringList &args) { return args.value(0) == QString::number(Capital); };
    OnPlayer("POST", "/api/v1/villages/{}/builds/finish",
        [this, capital](const Request &, const QString &, const QStringList &args) {
            QJsonObject &v = VillageData(Capital);
            // A second call finds the list empty and gets the same 409 as a call for another
            // village.
            if (!capital(args) || v["builds"].toArray().isEmpty())
                return Error(409, "nothing_to_finish");
            // Clears the list of tasks and nothing else: level and queued in the slot entries keep
            // their values.
            v["builds"] = QJsonArray();
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/villages/{}/builds/{}/cancel",
        [this, capital](const Request &, const QString &, const QStringList &args) {
            // The village is checked first, so a cancel sent for another village never reaches the
            // capital's queue.
            if (!capital(args) || !Remove(VillageData(Capital), "builds", "taskId", args.value(1)))
                return Error(404, "not_found");
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/villages/{}/master-builds/{}/cancel",
        [this, capital](const Request &, const QString &, const QStringList &args) {
            // Same steps as above, but held orders carry their number under "id".
            if (!capital(args) || !Remove(VillageData(Capital), "masterBuilds", "id", args.value(1)))
                return Error(404, "not_found");
            return NoContent();
        });
    AddSheetRoutes();
}

// The field and build sheets: a slot's card, a site's options, and the orders that change the
// next overview (a queued level, a level bought with gold, a new building, a held order).
void SampleWorld::AddSheetRoutes()
{
    // The entry of a slot in the overview, as (list key, index); index -1 when there is none.
    auto find = [](const QJsonObject &v, int slot) {
        // Slots up to 18 are fields, higher ones lie in the centre: slot 5 is looked up in
        // "fields", slot 26 in "centre". The card lambda repeats this limit.
        const QString key = slot <= 18 ? QStringLiteral("fields") : QStringLiteral("centre");
        const QJsonArray list = v[key].toArray();
        for (int i = 0; i < list.size(); ++i)
            if (list[i].toObject()["slot"].toInt() == slot)
                return std::make_pair(key, i);
        // The key is filled in here too, so callers must test the index before using the pair.
        return std::make_pair(key, -1);
    };
    // Works out the whole sheet of a slot, or nothing when the slot is unknown or its site is
    // empty. The upgrade routes call it as well, so an order is refused for exactly the reason the
    // sheet shows.
    auto card = [this, find](qint64 id, int slot) -> std::optional<QJsonObject> {
        const QJsonObject &v = VillageData(id);
        const auto [key, index] = find(v, slot);
        if (index < 0)
            return std::nullopt;
        const QJsonObject e = v[key].toArray()[index].toObject();
        const int item = e["itemId"].toInt();
        if (item == 0)
            return std::nullopt;
        const int level = e["level"].toInt();
        // Queued levels count as reached. At level 3 with 2 queued, upgradeTo is 5 and the sheet
        // offers level 6.
        const int upgradeTo = level + e["queued"].toInt();
        const int next = upgradeTo + 1;
        const bool field = slot <= 18;
        // The condition groups as (field or item 27), giving 10 for those and 20 for other
        // buildings.
        const int maxLevel = field || item == 27 ? 10 : 20;
        const Kind kind = Kinds().value(item, Kind { "", nullptr, "", "مبنى من مباني القرية." });
        QJsonArray cost;
        const QJsonArray stock = v["resources"].toArray();
        // Costs grow in line with the level, and buildings pay double. For level 6 a field costs
        // 420, 540, 360 and 240, a building 840, 1080, 720 and 480. The stock must list its
        // resources in this same order.
        static const int base[] = { 70, 90, 60, 40 };
        for (int r = 0; r < 4; ++r) {
            const qint64 amount = qint64(base[r]) * next * (field ? 1 : 2);
            cost.append(QJsonObject { { "id", r + 1 }, { "name", stock[r].toObject()["name"] },
                { "amount", amount }, { "enough", amount <= stock[r].toObject()["amount"].toInteger() } });
        }
        QString block;
        qint64 readyIn = 0;
        // The level limit comes before the fixed refusals, so field 1 at level 10 reports
        // max_level. The enough flags above play no part in the block.
        if (upgradeTo >= maxLevel) {
            block = QStringLiteral("max_level");
        } else if (id == 1001 && FixedBlocks().contains(slot)) {
            block = QString::fromLatin1(FixedBlocks()[slot].code);
            readyIn = FixedBlocks()[slot].readyIn;
        }
        // Whole-number division, so the price rises with each even level: 6 for level 6, still 6
        // for level 7, then 7 for level 8.
        const qint64 goldCost = 3 + next / 2;
        const QString goldBlock = upgradeTo >= maxLevel ? QStringLiteral("max_level")
            : v["gold"].toInteger() < goldCost          ? QStringLiteral("not_enough_gold")
                                                        : QString();
        // Made-up figures that rise with the level: a field gives 80 at level 5 and 113 at level
        // 6, a building 1200 at level 4. Kinds without a value row give 0.
        const auto value = [&](int at) -> qint64 {
            if (!kind.value)
                return 0;
            return field ? qint64(at) * at * 3 + 5 : qint64(at) * 100 + 800;
        };
        // A level of 0 counts as under construction, which is the state the build lambda leaves
        // behind. Fields take 600 seconds per level, so level 6 takes 3600.
        return QJsonObject { { "slot", slot }, { "itemId", item }, { "name", e["name"] },
            { "description", QString::fromUtf8(kind.text) }, { "level", level }, { "upgradeTo", upgradeTo },
            { "maxLevel", maxLevel }, { "nextLevel", next }, { "currentPerHour", value(level) },
            { "nextPerHour", value(next) }, { "cost", cost }, { "buildSeconds", (field ? 600 : 900) * next },
            { "populationIncrease", field ? 2 : 3 }, { "upgradeBlock", block }, { "readyInSeconds", readyIn },
            { "goldCost", goldCost }, { "gold", v["gold"] }, { "goldBlock", goldBlock },
            { "underConstruction", level == 0 }, { "showsValue", kind.value != nullptr },
            { "valueLabel", kind.value ? QString::fromUtf8(kind.value) : QString() },
            { "nextValueLabel",
                kind.value ? QString::fromUtf8(kind.value) + QStringLiteral(" في المستوى") : QString() },
            { "valueUnit", QString::fromUtf8(kind.unit) }, { "panel", QString::fromLatin1(kind.panel) } };
    };
    // Changes the slot's entry of the overview; false when the slot has none.
    auto change = [this, find](qint64 id, int slot, const std::function<void(QJsonObject &)> &edit) {
        // Must be a reference, as the edited list is written into the stored village.
        QJsonObject &v = VillageData(id);
        const auto [key, index] = find(v, slot);
        if (index < 0)
            return false;
        QJsonArray list = v[key].toArray();
        QJsonObject e = list[index].toObject();
        // Works on a copy of the entry, stored again afterwards. The edit may call queue, because
        // that writes "builds" and not the list copied here.
        edit(e);
        list[index] = e;
        v[key] = list;
        return true;
    };
    // Appends a task for a slot, taking itemId and name from the entry passed in. It leaves the
    // queued count alone; callers raise that themselves.
    auto queue = [this](qint64 id, const QJsonObject &e, int toLevel, qint64 seconds) {
        QJsonObject &v = VillageData(id);
        QJsonArray builds = v["builds"].toArray();
        builds.append(QJsonObject { { "taskId", 600 + builds.size() + 1 }, { "slot", e["slot"] },
            { "itemId", e["itemId"] }, { "name", e["name"] }, { "toLevel", toLevel },
            { "remainingSeconds", seconds } });
        v["builds"] = builds;
    };

    OnPlayer("GET", "/api/v1/villages/{}/fields/{}",
        [card](const Request &, const QString &, const QStringList &a) {
            const auto c = card(a.value(0).toLongLong(), a.value(1).toInt());
            return c ? Ok(*c) : Error(404, "not_found");
        });
    // Both orders share one handler. The flag is captured by value, so each route keeps its own.
    for (const bool gold : { false, true })
        OnPlayer("POST",
            gold ? "/api/v1/villages/{}/fields/{}/upgrade-gold" : "/api/v1/villages/{}/fields/{}/upgrade",
            [this, card, change, queue, gold](const Request &, const QString &, const QStringList &a) {
                const qint64 id = a.value(0).toLongLong();
                const int slot = a.value(1).toInt();
                // Taken before any change, so the level, time and price used below are the ones
                // the client was shown.
                const auto c = card(id, slot);
                if (!c)
                    return Error(404, "not_found");
                const QString block = (*c)[gold ? "goldBlock" : "upgradeBlock"].toString();
                if (!block.isEmpty())
                    return Error(409, block);
                // At level 3 with 1 queued, the plain order makes queued 2 and adds a task to
                // level 5. The gold order makes the level 4 at once and adds no task.
                change(id, slot, [&](QJsonObject &e) {
                    if (gold) {
                        e["level"] = e["level"].toInt() + 1;
                    } else {
                        e["queued"] = e["queued"].toInt() + 1;
                        queue(id, e, (*c)["nextLevel"].toInt(), (*c)["buildSeconds"].toInteger());
                    }
                });
                if (gold) {
                    // An empty goldBlock has already shown that the gold covers the price, so this
                    // cannot go below zero.
                    QJsonObject &v = VillageData(id);
                    v["gold"] = v["gold"].toInteger() - (*c)["goldCost"].toInteger();
                }
                return NoContent();
            });
    OnPlayer("POST", "/api/v1/villages/{}/master-builds",
        [this, find](const Request &r, const QString &, const QStringList &a) {
            QJsonObject &v = VillageData(a.value(0).toLongLong());
            // A missing goldClub reads as false and is refused too.
            if (!v["goldClub"].toBool())
                return Error(409, "needs_gold_club");
            const QJsonObject body = Body(r);
            const int slot = body["slot"].toInt();
            const auto [key, index] = find(v, slot);
            if (index < 0)
                return Error(404, "not_found");
            const QJsonObject e = v[key].toArray()[index].toObject();
            // The body names an item for a new building. Without one, toInt gives 0 and the item
            // already on the slot is used.
            const int item = body["itemId"].toInt() != 0 ? body["itemId"].toInt() : e["itemId"].toInt();
            QString name = e["name"].toString();
            // An empty site carries the name of the site, so the name of the offer replaces it.
            // Items outside Offers keep the name of the entry.
            for (const Offer &o : Offers())
                if (o.item == item)
                    name = QString::fromUtf8(o.name);
            QJsonArray held = v["masterBuilds"].toArray();
            // The target follows the levels already queued: level 4 with 1 queued gives 6, an
            // empty site 1. The entry itself is not changed.
            held.append(QJsonObject { { "id", 700 + held.size() + 1 }, { "slot", slot }, { "itemId", item },
                { "name", name }, { "toLevel", e["level"].toInt() + e["queued"].toInt() + 1 } });
            v["masterBuilds"] = held;
            return NoContent();
        });

    // An empty site: the offers not yet standing in the village; site 37 has nothing to come
    // and site 38 nothing to build now.
    OnPlayer("GET", "/api/v1/villages/{}/slots/{}",
        [this, find](const Request &, const QString &, const QStringList &a) {
            const int slot = a.value(1).toInt();
            QJsonObject &v = VillageData(a.value(0).toLongLong());
            const auto [key, index] = find(v, slot);
            // Occupied slots answer 404 here, just as empty ones do in the card lambda.
            if (index < 0 || v[key].toArray()[index].toObject()["itemId"].toInt() != 0)
                return Error(404, "not_found");
            const QJsonArray centre = v["centre"].toArray();
            auto stands = [&centre](int item) {
                return std::any_of(centre.begin(), centre.end(),
                    [item](const QJsonValue &c) { return c.toObject()["itemId"].toInt() == item; });
            };
            // Scale 2 gives 100, 200, 300 and 400, marked as enough. Scale 4, used for item 21,
            // gives 200 to 800 marked as not enough, which fits that offer's refusal.
            auto cost = [](int scale) {
                QJsonArray c;
                for (int r = 1; r <= 4; ++r)
                    c.append(QJsonObject {
                        { "id", r }, { "name", "" }, { "amount", 50 * r * scale }, { "enough", scale < 4 } });
                return c;
            };
            QJsonArray available;
            // Site 39 offers nothing but the rally point until one stands. It is placed by the
            // rally-point/free route, which does not look at the block given here.
            if (slot == 39 && !stands(16)) {
                available.append(QJsonObject { { "itemId", 16 }, { "name", "نقطة التجمّع" },
                    { "description", "تجتمع فيها القوّات قبل الخروج." }, { "cost", cost(1) },
                    { "populationIncrease", 1 }, { "buildSeconds", 700 }, { "block", "not_enough_resources" },
                    { "readyInSeconds", 0 }, { "free", true } });
            } else if (slot != 38) {
                for (const Offer &o : Offers())
                    if (!stands(o.item))
                        available.append(
                            QJsonObject { { "itemId", o.item }, { "name", QString::fromUtf8(o.name) },
                                { "description", QString::fromUtf8(o.text) },
                                { "cost", cost(o.item == 21 ? 4 : 2) }, { "populationIncrease", 2 },
                                { "buildSeconds", 1500 }, { "block", QString::fromLatin1(o.block) },
                                { "readyInSeconds", o.readyIn }, { "free", false } });
            }
            QJsonArray soon;
            // These entries are fixed: the levels and missing counts are not worked out from the
            // village.
            if (slot != 37) {
                soon.append(QJsonObject { { "itemId", 26 }, { "name", "القصر" },
                    { "description", "مقرّ الحكم، ويُبنى في قرية واحدة." },
                    { "requirements",
                        QJsonArray { QJsonObject { { "itemId", 15 }, { "name", "المبنى الرئيسي" },
                                         { "level", 5 }, { "missing", 0 } },
                            QJsonObject {
                                { "itemId", 18 }, { "name", "السفارة" }, { "level", 1 }, { "missing", 0 } },
                            QJsonObject { { "itemId", 25 }, { "name", "السكن" }, { "level", 0 },
                                { "missing", 0 } } } } });
                soon.append(QJsonObject { { "itemId", 29 }, { "name", "الثكنة الكبيرة" },
                    { "description", "تدرّب المشاة بتكلفة أعلى إلى جانب الثكنة." },
                    { "requirements",
                        QJsonArray { QJsonObject { { "itemId", 19 }, { "name", "الثكنة" }, { "level", 20 },
                            { "missing", 17 } } } } });
            }
            return Ok(
                QJsonObject { { "slot", slot }, { "name", v["centre"].toArray()[index].toObject()["name"] },
                    { "wonderGround", false }, { "available", available }, { "soon", soon } });
        });
    // Building starts level 1 of an offer whose block is empty.
    auto build = [change, queue](qint64 id, int slot, int item, const QString &name) {
        // The entry is filled in before queue runs, because the task copies its itemId and name.
        // Level 0 with 1 queued makes the sheet show it under construction and offer level 2 next.
        change(id, slot, [&](QJsonObject &e) {
            e["itemId"] = item;
            e["name"] = name;
            e["level"] = 0;
            e["queued"] = 1;
            e["upgradable"] = false;
            queue(id, e, 1, 1500);
        });
    };
    OnPlayer("POST", "/api/v1/villages/{}/slots/{}/build",
        [this, find, build](const Request &r, const QString &, const QStringList &a) {
            const qint64 id = a.value(0).toLongLong();
            const int slot = a.value(1).toInt();
            const QJsonObject &v = VillageData(id);
            const auto [key, index] = find(v, slot);
            // Also stops a second order for the same site, since build sets the itemId at once.
            if (index < 0 || v[key].toArray()[index].toObject()["itemId"].toInt() != 0)
                return Error(409, "cannot_build");
            const int item = Body(r)["itemId"].toInt();
            // Sites 38 and 39 take none of these offers. They fall through to cannot_build, as
            // does an itemId that is unknown or missing.
            for (const Offer &o : Offers())
                if (o.item == item && slot != 38 && slot != 39) {
                    // True when the text has a first character, meaning the offer carries a
                    // refusal.
                    if (*o.block)
                        return Error(409, QString::fromLatin1(o.block));
                    build(id, slot, item, QString::fromUtf8(o.name));
                    return NoContent();
                }
            return Error(409, "cannot_build");
        });
    OnPlayer("POST", "/api/v1/villages/{}/rally-point/free",
        [this, find, build](const Request &, const QString &, const QStringList &a) {
            const qint64 id = a.value(0).toLongLong();
            const QJsonObject &v = VillageData(id);
            const auto [key, index] = find(v, 39);
            // Once build has set item 16 here, a repeated call is refused.
            if (index < 0 || v[key].toArray()[index].toObject()["itemId"].toInt() != 0)
                return Error(409, "cannot_build");
            build(id, 39, 16, QStringLiteral("نقطة التجمّع"));
            return NoContent();
        });
}
