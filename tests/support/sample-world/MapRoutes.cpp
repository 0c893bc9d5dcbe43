// The world map's and the war panels' routes.
#include "SampleWorld.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#include <memory>
#include <tuple>

namespace {

using Reply = SampleWorld::Reply;
using Request = SampleWorld::Request;

// Pairs a troop id with its display name. The name points at a UTF-8 string literal, so the table
// owns nothing and KindName() converts the text when it is asked for.
struct TroopKind {
    qint32 id;
    const char *name;
};
// Ids 1 to 9 double as positions in War's troop lists, where id n sits at index n - 1. Ids 31 and
// 32 lie outside those lists and serve as the animals on an unoccupied oasis card. Renumbering the
// first nine would break Units(), Send() and the cancel route together.
const TroopKind Kinds[]
    = { { 1, "جندي مشاة" }, { 2, "رامح" }, { 3, "محارب بالفأس" }, { 4, "كشّاف" }, { 5, "فارس" }, { 6, "كبش" },
          { 7, "مقلاع" }, { 8, "زعيم" }, { 9, "مستوطن" }, { 31, "جرذ" }, { 32, "ذئب" } };

// Scans the table in order and returns the first match. An id that is not listed gets the general
// name at the end instead of an empty string, so an unexpected troop id from a request still
// yields a readable row.
QString KindName(qint32 id)
{
    for (const auto &k : Kinds)
        if (k.id == id)
            return QString::fromUtf8(k.name);
    return QStringLiteral("جندي");
}

// The common JSON shape for a troop row. The rally point, send form, plans and oasis cards build
// their rows here, so a key renamed here changes in all of them.
QJsonObject Unit(qint32 id, qint64 count)
{
    return QJsonObject { { "troopId", id }, { "name", KindName(id) }, { "count", count } };
}

// Turns a positional list into troop rows, with index 0 becoming troop id 1. Zero counts keep
// their row, and a short list simply ends early: { 20, 10 } gives rows for ids 1 and 2 and nothing
// for 3 to 9.
QJsonArray Units(const QList<qint64> &counts)
{
    QJsonArray a;
    for (int i = 0; i < counts.size(); ++i)
        a.append(Unit(i + 1, counts[i]));
    return a;
}

// Cells are numbered from their coordinates, so every window and card agrees on them.
qint64 CellId(qint64 x, qint64 y)
{
    // The offset of 400 makes both parts non-negative for cells on the map, and y + 400 must stay
    // within 0 to 999 or it would spill into the x part. For (12|-7) this gives 412 * 1000 + 393 =
    // 412393.
    return (x + 400) * 1000 + (y + 400);
}
std::pair<qint64, qint64> CellXY(qint64 id)
{
    // The inverse of CellId(): 412393 splits into 412 and 393, which become 12 and -7. It does no
    // range check, so a caller that takes ids from outside has to test the result, as the cell
    // card route does.
    return { id / 1000 - 400, id % 1000 - 400 };
}

// One cell of the sample world around the demo's villages.
struct Place {
    // A default Place is an empty valley without an owner. PlaceAt() changes only what differs, so
    // a new field needs a default that suits such a valley.
    QString kind = QStringLiteral("valley"); // village, oasis, valley
    int image = 0;
    int size = 0;
    QString village;
    QString player;
    // Zero means nobody owns the cell. The card and the crop finder test this number, not the
    // name, to tell a free oasis or valley from an owned one.
    qint64 playerId = 0;
    QString alliance;
    qint64 allianceId = 0;
    // How the owner stands to the demo player: own, ally, pact, war, or empty for none of these.
    // It decides which actions a card offers and which loyalty it shows.
    QString relation;
    QString marker;
    int tribe = 0;
    qint64 people = 0;
    bool protectedVillage = false;
    bool capital = false;
    int crop = 0; // 9 or 15 for a crop valley
    // The cell id, not the village id, of the village that holds an oasis. It is set for the oasis
    // at (13|-6), where it is CellId(12, -7) = 412393, and stays 0 elsewhere.
    qint64 parentId = 0;
    QString parent;
};

// The one source of what lies on a cell. It depends on the coordinates alone and keeps no state,
// so the map, cell cards, send plans, crop finder and farm list agree about a cell, and no order
// in War alters it. Fixed cells are matched first, and the rest become plain valleys with a
// computed image.
Place PlaceAt(qint64 x, qint64 y)
{
    Place p;
    // Fills in the village part of p in one go. It leaves image, crop, capital, marker and
    // protection alone, so those can be set before or after the call. The crop cells below rely on
    // this to become villages without losing their crop.
    const auto village = [&](const QString &name, const QString &player, qint64 id, const QString &alliance,
                             qint64 allianceId, const QString &relation, int tribe, qint64 people) {
        p.kind = QStringLiteral("village");
        p.village = name;
        p.player = player;
        p.playerId = id;
        p.alliance = alliance;
        p.allianceId = allianceId;
        p.relation = relation;
        p.tribe = tribe;
        p.people = people;
        // Size follows from the population: the capital with 214 people gets 3, the village with
        // 96 gets 2 and the one with 61 gets 1. Exactly 200 still counts as 2 and exactly 80 as 1.
        p.size = people > 200 ? 3 : people > 80 ? 2 : 1;
    };
    if (x == 12 && y == -7) {
        village(QStringLiteral("قرية النخيل"), QStringLiteral("demo"), 1, QStringLiteral("الصقور"), 9,
            QStringLiteral("own"), 1, 214);
        p.capital = true;
    } else if (x == 14 && y == -5)
        village(QStringLiteral("قرية الزيتون"), QStringLiteral("demo"), 1, QStringLiteral("الصقور"), 9,
            QStringLiteral("own"), 1, 96);
    else if (x == 9 && y == -9)
        village(QStringLiteral("قرية العين"), QStringLiteral("demo"), 1, QStringLiteral("الصقور"), 9,
            QStringLiteral("own"), 1, 61);
    else if (x == 16 && y == -3) {
        village(QStringLiteral("قرية الصقر"), QStringLiteral("Ali"), 77, QStringLiteral("الذئاب"), 12,
            QStringLiteral("war"), 2, 310);
        p.marker = QStringLiteral("spy");
    } else if (x == 10 && y == -3) {
        village(QStringLiteral("مزرعة التلّ"), QStringLiteral("Omar"), 78, QString(), 0, QString(), 3, 58);
        p.protectedVillage = true;
    } else if (x == 18 && y == -11)
        village(QStringLiteral("قرية الصخر"), QStringLiteral("Sara"), 79, QStringLiteral("الصقور"), 9,
            QStringLiteral("ally"), 1, 120);
    else if (x == 7 && y == -12)
        village(QStringLiteral("قرية البئر"), QStringLiteral("Huda"), 80, QStringLiteral("النسور"), 14,
            QStringLiteral("pact"), 2, 12);
    else if (x == 15 && y == -9) {
        // A village without an owner: its kind is village but its player id is 0. Cards therefore
        // offer the actions against a foreign village yet leave out loyalty, which needs an owner.
        village(QStringLiteral("قرية مهجورة"), QString(), 0, QString(), 0, QString(), 5, 34);
        p.marker = QStringLiteral("raid");
    } else if (x == 20 && y == -8) {
        village(QStringLiteral("قرية الرمل"), QStringLiteral("Karim"), 81, QString(), 0, QString(), 3, 150);
        p.marker = QStringLiteral("reinforce");
    } else if (x == 13 && y == -6) {
        p.kind = QStringLiteral("oasis");
        p.image = 2;
        p.player = QStringLiteral("demo");
        p.playerId = 1;
        p.relation = QStringLiteral("own");
        p.parentId = CellId(12, -7);
        p.parent = QStringLiteral("قرية النخيل");
    } else if ((x == 11 && y == -8) || (x == 5 && y == -4) || (x == 17 && y == -6)) {
        p.kind = QStringLiteral("oasis");
        // Picks an image from 1 to 4. Adding 400 keeps the sum positive for these cells, so the
        // remainder cannot be negative: (11|-8) gives 403 % 4 + 1 = 4, and (5|-4) gives 401 % 4 +
        // 1 = 2.
        p.image = int((x + y + 400) % 4) + 1;
    } else if ((x == 20 && y == -14) || (x == 4 && y == -1) || (x == 25 && y == -2)) {
        p.crop = 15;
    } else if ((x == 17 && y == -12) || (x == 6 && y == -15) || (x == 11 && y == 2)) {
        p.crop = 9;
    } else {
        // Spreads the images 0 to 4 over the plain valleys in a pattern that stays the same
        // between requests. C++ keeps the sign of a remainder, hence the second step: for (0|-1),
        // -13 % 5 is -3, and adding 5 makes it 2.
        p.image = int(((x * 7 + y * 13) % 5 + 5) % 5);
    }
    // Runs after the chain because it needs the crop value set there. It replaces the image, 9 for
    // fifteen crop fields and 8 for nine, and then settles two of these cells. Those two are
    // villages and crop cells at once, so code that checks one must not rule out the other.
    if (p.crop) {
        p.image = p.crop == 15 ? 9 : 8;
        if (x == 25 && y == -2)
            village(
                QStringLiteral("قمحية الشرق"), QStringLiteral("Omar"), 78, QString(), 0, QString(), 3, 40);
        if (x == 6 && y == -15)
            village(QStringLiteral("وادي الذهب"), QStringLiteral("Sara"), 79, QStringLiteral("الصقور"), 9,
                QStringLiteral("ally"), 1, 75);
    }
    return p;
}

// Flattens a Place into the row the map window draws. Empty cells carry the same keys as villages,
// with empty strings and zeros, so a reader need not test whether a key exists.
QJsonObject MapCell(qint64 x, qint64 y)
{
    const Place p = PlaceAt(x, y);
    return QJsonObject { { "id", CellId(x, y) }, { "x", x }, { "y", y }, { "kind", p.kind },
        { "image", p.image },
        { "fieldMapsId",
            p.crop == 15      ? 6
                : p.crop == 9 ? 1
                              : 3 },
        { "wonderPlan", false }, { "mark", "" }, { "playerId", p.playerId }, { "playerName", p.player },
        { "villageName", p.village }, { "allianceId", p.allianceId }, { "allianceName", p.alliance },
        { "tribeId", p.tribe }, { "people", p.people }, { "size", p.size }, { "relation", p.relation },
        { "title", p.village.isEmpty() ? QString() : p.village }, { "marker", p.marker },
        { "protected", p.protectedVillage } };
}

// Builds the detail card for one cell. Everything comes from PlaceAt() except farmDefault, the
// troop count that the caller passes in from the player's saved setting. Later steps overwrite
// keys that the first object sets to empty values, so they must stay below it.
QJsonObject CellCardOf(qint64 x, qint64 y, qint64 farmDefault)
{
    const Place p = PlaceAt(x, y);
    const auto field = [](int resource, const QString &name, int count) {
        return QJsonObject { { "resource", resource }, { "name", name }, { "count", count } };
    };
    QJsonArray fields;
    const bool village = p.kind == QLatin1String("village");
    if (p.kind != QLatin1String("oasis")) {
        // A valley or village that is not a crop cell has 6 crop fields. The other three resources
        // share what remains of 18: 6 crop leaves 4 each, 9 leaves 3 each and 15 leaves 1 each.
        // The third resource takes the remainder, so the total stays 18 even if the division were
        // uneven.
        const int crop = p.crop ? p.crop : 6;
        const int rest = (18 - crop) / 3;
        fields
            = QJsonArray { field(1, QStringLiteral("حطّاب"), rest), field(2, QStringLiteral("حفرة طين"), rest),
                  field(3, QStringLiteral("منجم حديد"), 18 - crop - 2 * rest),
                  field(4, QStringLiteral("حقل قمح"), crop) };
    }
    QString title;
    if (village)
        title = p.village;
    else if (p.kind == QLatin1String("oasis"))
        title = p.playerId ? QStringLiteral("واحة محتلة") : QStringLiteral("واحة غير محتلة");
    else
        title = p.crop ? QStringLiteral("قمحية ") + QString::number(p.crop) : QStringLiteral("وادٍ مهجور");
    // Order matters in the chain below: own villages first, then other villages, free oases, and
    // finally valleys. An occupied oasis matches none of the branches, so its card carries an
    // empty action list.
    QJsonArray actions;
    const auto action = [&actions](const QString &kind, bool enabled, const QString &text) {
        actions.append(QJsonObject { { "kind", kind }, { "enabled", enabled }, { "text", text } });
    };
    const bool own = p.relation == QLatin1String("own");
    if (village && own) {
        action("send", true, QStringLiteral("إرسال قوات"));
        action("trade", true, QStringLiteral("إرسال موارد"));
    } else if (village) {
        // Against a protected village the hostile actions and sending stay in the list but are
        // disabled, while trade remains possible. (10|-3) is such a village.
        action("send", !p.protectedVillage, QStringLiteral("إرسال قوات"));
        action("raid", !p.protectedVillage, QStringLiteral("نهب"));
        action("trade", true, QStringLiteral("إرسال موارد"));
        action("farm", !p.protectedVillage, QStringLiteral("إلى المزارع"));
    } else if (p.kind == QLatin1String("oasis") && !p.playerId) {
        action("raid", true, QStringLiteral("نهب"));
        action("explore", true, QStringLiteral("استكشاف"));
        action("farm", true, QStringLiteral("إلى المزارع"));
    } else if (p.kind != QLatin1String("oasis")) {
        // Reached by valleys alone, since villages and oases have been ruled out by then. A crop
        // valley without a village can be settled like any other.
        action("settle", true, QStringLiteral("تأسيس قرية"));
        action("explore", false, QStringLiteral("استكشاف"));
    }
    QJsonObject card { { "id", CellId(x, y) }, { "x", x }, { "y", y },
        { "state",
            village                                ? 2
                : p.kind == QLatin1String("oasis") ? 3
                                                   : 1 },
        { "title", title }, { "fieldMapsId", 3 }, { "fields", fields }, { "image", p.image },
        { "isCapital", p.capital }, { "playerId", p.playerId }, { "playerName", p.player },
        { "tribeName",
            p.tribe == 1       ? "الرومان"
                : p.tribe == 2 ? "الجرمان"
                : p.tribe == 3 ? "الإغريق"
                               : "الطبيعة" },
        { "allianceId", p.allianceId }, { "allianceName", p.alliance }, { "people", p.people },
        { "parentId", p.parentId }, { "parentName", p.parent }, { "showsReports", village && !own },
        { "reports", QJsonArray {} }, { "troopsTitle", QString() }, { "troops", QJsonArray {} },
        { "bonus", QJsonArray {} }, { "actions", actions }, { "farmTroopId", 1 },
        { "farmTroopName", KindName(1) }, { "farmCount", farmDefault } };
    // The loyalty key is absent, not zero, for valleys, oases and the ownerless village. A village
    // at war shows 58, and other owned ones show 100.
    if (village && p.playerId)
        card["loyalty"] = p.relation == QLatin1String("war") ? 58 : 100;
    // Player 77 owns the single village at (16|-3), so the two sample reports appear on that card.
    // Other foreign villages set showsReports as well but keep the empty list.
    if (village && !own && p.playerId == 77)
        card["reports"]
            = QJsonArray { QJsonObject { { "id", 4101 }, { "result", 1 }, { "text", "هجوم على قرية الصقر" },
                               { "date", "25.12." }, { "time", "18:40" } },
                  QJsonObject { { "id", 4102 }, { "result", 3 }, { "text", "دفاع عن قرية النخيل" },
                      { "date", "24.12." }, { "time", "07:05" } } };
    if (p.kind == QLatin1String("oasis")) {
        card["bonus"] = QJsonArray { QStringLiteral("+25% خشب"), QStringLiteral("+25% قمح") };
        card["troopsTitle"] = QStringLiteral("الحيوانات");
        // Animals live on free oases only. An occupied one keeps the title and gets an empty list.
        card["troops"] = p.playerId ? QJsonArray {} : QJsonArray { Unit(31, 6), Unit(32, 2) };
    }
    return card;
}

// What the sample war holds; every order changes it, so the next read shows the change.
struct War {
    // Troops at home per village, by troop id 1..9.
    QHash<qint64, QList<qint64>> home;
    // Filled by Home() together with the troops. Reading it with value() for a village Home() has
    // not yet seen gives false, so call Home() first.
    QHash<qint64, bool> heroHome;
    // Own movements per village.
    QHash<qint64, QJsonArray> outgoing;
    // Villages that may use the wave builder. Village 1001 has it from the start, and the buy
    // route adds others.
    QSet<qint64> waveBuilder { 1001 };
    // This flag and the next three each stand for one fixed group of troops that Rally() shows for
    // village 1001. The send-back route clears them and nothing sets them again, so a group that
    // was sent back stays gone as long as this War lives.
    bool reinforcementHome = true;
    bool captivesHeld = true;
    bool awayInVillage = true;
    bool oasisTroops = true;
    // One list shared by all villages: the farm routes take a village id in the path but do not
    // use it to choose farms.
    QJsonArray farms;
    // The last number handed out, raised before use, so the first new id is 7001. Movements and
    // added farms draw from the same counter, which keeps their ids apart from each other and from
    // the sample farms 601 to 604.
    qint64 serial = 7000;

    // Creates a village's troops on first use and returns them for reading or changing in place.
    // Village 1001 starts with the larger army and the hero, and any other id gets the small one,
    // so unknown villages do not fail. The reference points into the hash, so finish with it
    // before asking for a village that may still have to be inserted.
    QList<qint64> &Home(qint64 village)
    {
        if (!home.contains(village)) {
            home.insert(village,
                village == 1001 ? QList<qint64> { 240, 80, 0, 12, 30, 4, 2, 0, 3 }
                                : QList<qint64> { 60, 20, 0, 4, 0, 0, 0, 0, 0 });
            heroHome.insert(village, village == 1001);
        }
        return home[village];
    }

    // Builds one row for the incoming or outgoing list. The seconds are stored as given and are
    // not counted down, so an outgoing row looks the same on every read until it is cancelled.
    QJsonObject Movement(qint64 id, const QString &kind, const QString &title, const QString &place,
        const QList<qint64> &troops, bool hero, qint64 seconds, bool cancel, const QJsonValue &resources = {})
    {
        QJsonObject o { { "taskId", id }, { "kind", kind }, { "title", title }, { "place", place },
            { "placeVillageId", 0 }, { "troops", Units(troops) }, { "hero", hero },
            { "remainingSeconds", seconds }, { "canCancel", cancel } };
        if (!resources.isUndefined())
            o.insert("resources", resources);
        return o;
    }

    // Builds one block of stationed troops. The back value names the order that may send the group
    // away (home, release or withdraw), and it must match the kinds the send-back routes accept.
    // An empty value marks a group with no such order.
    QJsonObject Group(qint64 village, const QString &name, const QString &player, const QList<qint64> &troops,
        bool hero, qint64 crop, const QString &back)
    {
        return QJsonObject { { "villageId", village }, { "villageName", name }, { "playerId", 0 },
            { "playerName", player }, { "troops", Units(troops) }, { "hero", hero }, { "crop", crop },
            { "back", back } };
    }

    // Puts the rally point together from fixed sample rows and the changeable parts of War. The
    // troops at home and the outgoing list belong to the village asked for, while the flagged
    // groups and the oasis appear for 1001 alone. Both incoming movements and the captives held
    // elsewhere are the same for every village.
    QJsonObject Rally(qint64 village)
    {
        QJsonArray incoming {
            Movement(9001, "attack", QStringLiteral("هجوم من قرية الصقر"), QStringLiteral("قرية الصقر (Ali)"),
                { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, false, 2460, false),
            Movement(9002, "reinforce", QStringLiteral("مساندة من قرية الزيتون"),
                QStringLiteral("قرية الزيتون"), { 20, 10 }, false, 1260, false),
        };
        // Unknown attacking troops: the counts are left out.
        QJsonObject attack = incoming[0].toObject();
        QJsonArray unknown;
        for (int id : { 1, 3, 6 })
            unknown.append(QJsonObject { { "troopId", id }, { "name", KindName(id) } });
        attack["troops"] = unknown;
        incoming[0] = attack;

        QJsonArray home;
        home.append(Group(village, QStringLiteral("قواتك"), QStringLiteral("demo"), Home(village),
            heroHome.value(village), 320, ""));
        if (reinforcementHome && village == 1001)
            home.append(Group(1002, QStringLiteral("قرية الزيتون"), QStringLiteral("demo"), { 20, 10 }, false,
                30, QStringLiteral("home")));
        QJsonArray captives;
        if (captivesHeld && village == 1001)
            captives.append(Group(2040, QStringLiteral("قرية الذئب"), QStringLiteral("Omar"), { 0, 0, 15 },
                false, 15, QStringLiteral("release")));
        QJsonArray away;
        if (awayInVillage && village == 1001)
            away.append(Group(1003, QStringLiteral("قرية العين"), QStringLiteral("demo"), { 40, 0, 0, 0, 5 },
                false, 70, QStringLiteral("withdraw")));
        QJsonArray awayCaptives { Group(
            1001, QStringLiteral("قرية الصقر"), QStringLiteral("Ali"), { 3 }, false, 3, "") };
        QJsonArray oases;
        if (village == 1001) {
            QJsonArray troops;
            if (oasisTroops)
                troops.append(Group(1001, QStringLiteral("قرية النخيل"), QStringLiteral("demo"),
                    { 25, 0, 0, 2 }, false, 27, QStringLiteral("home")));
            oases.append(QJsonObject { { "oasisId", 5101 }, { "x", 13 }, { "y", -6 },
                { "incoming", QJsonArray {} }, { "troops", troops } });
        }
        return QJsonObject { { "slot", 39 }, { "level", 10 }, { "incoming", incoming },
            { "outgoing", outgoing.value(village) }, { "home", home }, { "captives", captives },
            { "away", away }, { "awayCaptives", awayCaptives }, { "oases", oases } };
    }

    // A plan for a send request: coordinates or a name are resolved, a target id is looked up.
    QJsonObject Plan(const QJsonObject &send)
    {
        // The target is settled in rising priority: coordinates, then a name, then a target id.
        // Missing coordinates fall back to (16|-3). Any name leads to that same cell, because its
        // text is not compared with the villages. A target id other than 0 overrides both.
        qint64 x = send["x"].toInteger(16), y = send["y"].toInteger(-3);
        if (send.contains("name"))
            x = 16, y = -3;
        if (send["targetId"].toInteger() != 0)
            std::tie(x, y) = CellXY(send["targetId"].toInteger());
        const qint64 target = CellId(x, y);
        const Place place = PlaceAt(x, y);
        const QString name = place.village.isEmpty()
            ? (place.kind == QLatin1String("oasis") ? QStringLiteral("واحة") : QStringLiteral("وادٍ مهجور"))
            : place.village;
        const QString player = place.player;
        const int kind = send["kind"].toInt(3);
        QJsonArray troops;
        bool scouts = false, catapults = false, settlers = false;
        // Rows with a count of zero or less are dropped before their kind is looked at. A form
        // that lists catapults with count 0 therefore does not bring up the choice of catapult
        // targets.
        for (const auto &t : send["troops"].toArray()) {
            const QJsonObject o = t.toObject();
            if (o["count"].toInteger() <= 0)
                continue;
            troops.append(Unit(o["troopId"].toInt(), o["count"].toInteger()));
            scouts = scouts || o["troopId"].toInt() == 4;
            catapults = catapults || o["troopId"].toInt() == 7;
            settlers = settlers || o["troopId"].toInt() == 9;
        }
        // Kind 2 is a reinforcement, kind 4 a raid, and any other value counts as an attack, as
        // does a missing one, which defaults to 3. Send() picks its movement word by the same
        // rule, so change both together.
        const QString verb = kind == 2 ? QStringLiteral("مساندة")
            : kind == 4                ? QStringLiteral("نهب")
                                       : QStringLiteral("هجوم على");
        // Travel time is 300 seconds plus 60 for each step in x and in y from (12|-7), whichever
        // village sends. For (16|-3) that is 300 + 60 * (4 + 4) = 780. Plan() neither checks the
        // troops at home nor changes War, which lets the preview route call it freely.
        QJsonObject plan { { "targetId", target }, { "x", x }, { "y", y }, { "targetName", name },
            { "targetPlayerId", 9 }, { "targetPlayerName", player }, { "kind", kind },
            { "title", verb + QLatin1Char(' ') + name }, { "troops", troops },
            { "hero", send["hero"].toBool() }, { "seconds", 300 + 60 * (qAbs(x - 12) + qAbs(y + 7)) },
            { "spy", scouts && kind != 2 }, { "spyDefences", scouts && kind == 3 },
            { "secondTarget", catapults && kind == 3 } };
        if (catapults && kind == 3)
            plan["catapultTargets"] = QJsonArray { QJsonObject { { "itemId", 0 }, { "name", "عشوائي" } },
                QJsonObject { { "itemId", 10 }, { "name", "المخزن" } },
                QJsonObject { { "itemId", 15 }, { "name", "المبنى الرئيسي" } } };
        // Settlers, id 9, add the resource list whatever the kind of order is. Without them the
        // key is absent.
        if (settlers)
            plan["resources"] = QJsonArray { 750, 750, 750, 750 };
        return plan;
    }

    // Leaves with the plan: the troops go from home and a movement joins the rally point.
    Reply Send(qint64 village, const QJsonObject &send)
    {
        // This comes first for two reasons: it gives the list to check and reduce, and it makes
        // sure heroHome has an entry before the hero is looked up further down.
        QList<qint64> &have = Home(village);
        QList<qint64> gone(9, 0);
        bool any = false;
        for (const auto &t : send["troops"].toArray()) {
            const QJsonObject o = t.toObject();
            const int i = o["troopId"].toInt() - 1;
            const qint64 n = o["count"].toInteger();
            // Refuses the whole order at the first row that names an id outside 1 to 9, a negative
            // count or more troops than are at home. Nothing has been taken yet at this point, so
            // a refused order leaves War as it was.
            if (i < 0 || i >= 9 || n < 0 || n > have[i])
                return SampleWorld::Error(
                    409, "not_enough_troops", QStringLiteral("لا تكفي القوات لهذا الإرسال."));
            gone[i] = n;
            any = any || n > 0;
        }
        // A hero who is asked for but already away is dropped silently, and the troops still
        // leave. If no troops were chosen either, the next check refuses the order.
        const bool hero = send["hero"].toBool() && heroHome.value(village);
        if (!any && !hero)
            return SampleWorld::Error(422, "no_troops", QStringLiteral("اختر جنديًّا واحدًا على الأقلّ."));
        // Checks are over, so changes start here. gone has nine entries, and those for kinds not
        // sent are zero.
        for (int i = 0; i < 9; ++i)
            have[i] -= gone[i];
        if (hero)
            heroHome[village] = false;
        const QJsonObject plan = Plan(send);
        const int kind = send["kind"].toInt(3);
        const QString word = kind == 2 ? "reinforce" : kind == 4 ? "raid" : "attack";
        // Keeps exactly the counts that were taken and whether the hero went along, because the
        // cancel route restores both from this row. The movement does not arrive by itself and
        // stays in the list until it is cancelled.
        outgoing[village].append(Movement(++serial, word, plan["title"].toString(),
            plan["targetName"].toString(), gone, hero, plan["seconds"].toInteger(), true));
        return SampleWorld::Ok(plan);
    }

    QJsonObject Farm(
        qint64 id, qint64 x, qint64 y, const QString &name, const QString &people, qint32 troop, qint64 count)
    {
        return QJsonObject { { "id", id }, { "targetVillageId", 0 }, { "x", x }, { "y", y }, { "name", name },
            { "people", people }, { "troopId", troop }, { "troopName", KindName(troop) },
            { "count", count } };
    }
};

} // namespace

// Registers the routes and creates the state behind them. War and the default farm count are held
// by shared pointers that the handlers copy, so they outlive this call, and an order sent through
// one route shows up in the next read through another. A second call would start with a fresh War
// of its own.
void SampleWorld::AddMapRoutes()
{
    auto war = std::make_shared<War>();
    war->farms
        = QJsonArray { war->Farm(601, 15, -9, QStringLiteral("قرية مهجورة"), QStringLiteral("34"), 1, 20),
              war->Farm(602, 10, -3, QStringLiteral("مزرعة التلّ"), QStringLiteral("58"), 5, 8),
              war->Farm(603, 18, -11, QStringLiteral("قرية الصخر"), QStringLiteral("120"), 1, 40),
              war->Farm(604, 7, -12, QStringLiteral("قرية البئر"), QStringLiteral("12"), 2, 15) };

    // Reads the first placeholder of the path. A missing or non-numeric value becomes 0, which the
    // handlers then treat as one more village with the small default army.
    const auto village = [](const QStringList &args) { return args.value(0).toLongLong(); };

    // ---- rally point and send-back ----
    OnPlayer("GET", "/api/v1/villages/{}/buildings/{}/rally",
        [war, village](const Request &, const QString &, const QStringList &args) {
            return Ok(war->Rally(village(args)));
        });
    OnPlayer("POST", "/api/v1/villages/{}/movements/{}/cancel",
        [war, village](const Request &, const QString &, const QStringList &args) {
            // A reference, so that removing the row changes War itself. A village without
            // movements gets an empty list here, the loop does not run and the answer is 404.
            QJsonArray &moves = war->outgoing[village(args)];
            for (int i = 0; i < moves.size(); ++i) {
                const QJsonObject m = moves[i].toObject();
                // Compares the ids as text, so a path value that is not a number simply matches
                // nothing and also ends in 404.
                if (QString::number(m["taskId"].toInteger()) != args.value(1))
                    continue;
                if (!m["canCancel"].toBool())
                    return Error(409, "too_late", QStringLiteral("فات وقت الإلغاء."));
                // Reverses Send(): each count goes back to index troopId - 1 and the hero is
                // marked as home again. If 20 of troop 1 left a stock of 240, the 220 at home
                // become 240. The row is then removed, so a second cancel finds nothing and cannot
                // add the troops twice.
                QList<qint64> &have = war->Home(village(args));
                for (const auto &t : m["troops"].toArray()) {
                    const int k = t.toObject()["troopId"].toInt() - 1;
                    if (k >= 0 && k < 9)
                        have[k] += t.toObject()["count"].toInteger();
                }
                if (m["hero"].toBool())
                    war->heroHome[village(args)] = true;
                moves.removeAt(i);
                return NoContent();
            }
            return Error(404, "not_found", QStringLiteral("لا توجد هذه الحركة."));
        });
    OnPlayer("GET", "/api/v1/villages/{}/troops/back",
        [war](const Request &r, const QString &, const QStringList &) {
            const QUrlQuery q(r.Query);
            const QString kind = q.queryItemValue("kind");
            QJsonArray troops;
            QString from = QStringLiteral("قرية الزيتون");
            // The counts and names repeat those of the groups in Rally(), so a change there has to
            // be made here too. Release and withdraw are tested before the oasis. A home request
            // reaches its own branch only when the query says oasis=0, since any other value
            // selects the oasis troops.
            if (kind == QLatin1String("release"))
                troops = Units({ 0, 0, 15 }), from = QStringLiteral("قرية الذئب");
            else if (kind == QLatin1String("withdraw"))
                troops = Units({ 40, 0, 0, 0, 5 }), from = QStringLiteral("قرية العين");
            else if (q.queryItemValue("oasis") != QLatin1String("0"))
                troops = Units({ 25, 0, 0, 2 }), from = QStringLiteral("الواحة (13|-6)");
            else if (kind == QLatin1String("home"))
                troops = Units({ 20, 10 });
            else
                return Error(404, "not_found", QStringLiteral("لا قوات لإرجاعها."));
            return Ok(QJsonObject { { "title", QStringLiteral("إرجاع القوات") }, { "fromVillageId", 0 },
                { "fromName", from }, { "toVillageId", 0 }, { "troops", troops }, { "hero", false },
                { "seconds", 1380 } });
        });
    OnPlayer("POST", "/api/v1/villages/{}/troops/back",
        [war](const Request &r, const QString &, const QStringList &) {
            const QJsonObject body = Body(r);
            const QString kind = body["kind"].toString();
            // An oasis id other than 0 wins over the kind, because oasis troops also go back with
            // kind home. Clearing the flag is the whole effect: the counts from Home() do not
            // grow, and repeating the order gives the same answer.
            if (body["oasisId"].toInteger() != 0)
                war->oasisTroops = false;
            else if (kind == QLatin1String("home"))
                war->reinforcementHome = false;
            else if (kind == QLatin1String("release"))
                war->captivesHeld = false;
            else if (kind == QLatin1String("withdraw"))
                war->awayInVillage = false;
            else
                return Error(404, "not_found", QStringLiteral("لا قوات لإرجاعها."));
            return NoContent();
        });

    // ---- send form and waves ----
    OnPlayer("GET", "/api/v1/villages/{}/send",
        [war, village](const Request &, const QString &, const QStringList &args) {
            const qint64 v = village(args);
            QJsonArray troops;
            // Has to run before the hero is read below, since the first call for a village also
            // records whether its hero is at home.
            const QList<qint64> &have = war->Home(v);
            for (int i = 0; i < have.size(); ++i)
                troops.append(Unit(i + 1, have[i]));
            return Ok(QJsonObject { { "rallyPointLevel", 10 },
                { "waveBuilder", war->waveBuilder.contains(v) }, { "waveBuilderGold", 50 }, { "maxWaves", 5 },
                { "troops", troops }, { "hero", war->heroHome.value(v) } });
        });
    OnPlayer("POST", "/api/v1/villages/{}/send/preview",
        [war](const Request &r, const QString &, const QStringList &) {
            const QJsonObject body = Body(r);
            // A target needs an x, a name or a target id other than 0. Without this check Plan()
            // would quietly fall back to its default cell and preview an order nobody asked for.
            if (!body.contains("x") && !body.contains("name") && body["targetId"].toInteger() == 0)
                return Error(422, "no_target", QStringLiteral("اكتب الإحداثيات أو اسم القرية."));
            return Ok(war->Plan(body));
        });
    OnPlayer("POST", "/api/v1/villages/{}/send",
        [war, village](const Request &r, const QString &, const QStringList &args) {
            return war->Send(village(args), Body(r));
        });
    OnPlayer("POST", "/api/v1/villages/{}/waves/buy",
        [war, village](const Request &, const QString &, const QStringList &args) {
            // The set ignores a village that is already in it, so buying twice changes nothing.
            war->waveBuilder.insert(village(args));
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/villages/{}/waves",
        [war, village](const Request &r, const QString &, const QStringList &args) {
            // Waves leave one after another, and each reduces the troops the next can use. With 30
            // of troop 5 at home, two waves of 20 give one sent wave and one refusal, as only 10
            // are left.
            int sent = 0;
            for (const auto &w : Body(r)["waves"].toArray()) {
                const Reply one = war->Send(village(args), w.toObject());
                // The first refusal ends the run. Waves that have left stay on their way, so the
                // answer is still an Ok with the number sent, plus the code and message taken from
                // the refusal's body. A client has to look for the code, not the status.
                if (one.Status >= 300) {
                    const QJsonObject why = QJsonDocument::fromJson(one.Body).object();
                    return Ok(QJsonObject {
                        { "sent", sent }, { "code", why["code"] }, { "message", why["message"] } });
                }
                ++sent;
            }
            return Ok(QJsonObject { { "sent", sent } });
        });
    // ---- world map ----
    auto farmDefault = std::make_shared<qint64>(10);
    OnPlayer("GET", "/api/v1/villages/{}/map",
        [this, village](const Request &r, const QString &, const QStringList &args) {
            const QUrlQuery q(r.Query);
            // The centre is chosen in steps, each overriding the one before: the capital, the
            // village in the path if it is listed under "me", the cell id, and last x with y. The
            // coordinates count only as a pair, so a lone x leaves the centre unchanged.
            qint64 cx = 12, cy = -7;
            for (const QJsonValue &listed : Load("me")["villages"].toArray())
                if (listed.toObject()["id"].toInteger() == village(args)) {
                    cx = listed.toObject()["x"].toInteger();
                    cy = listed.toObject()["y"].toInteger();
                }
            if (q.hasQueryItem("cell"))
                std::tie(cx, cy) = CellXY(q.queryItemValue("cell").toLongLong());
            if (q.hasQueryItem("x") && q.hasQueryItem("y")) {
                cx = q.queryItemValue("x").toLongLong();
                cy = q.queryItemValue("y").toLongLong();
            }
            // A missing or unreadable radius becomes 0 and is raised to 1. The window is 2 *
            // radius + 1 cells wide, from 9 cells in all up to 441 at radius 10, and the upper
            // limit keeps the answer small.
            const int radius = std::clamp(q.queryItemValue("radius").toInt(), 1, 10);
            QJsonArray cells;
            // Cells are listed column by column, with x as the outer loop and y rising within it.
            for (qint64 dx = -radius; dx <= radius; ++dx)
                for (qint64 dy = -radius; dy <= radius; ++dy)
                    cells.append(MapCell(cx + dx, cy + dy));
            // Moves from and to the demo's capital at (12|-7); their times follow the clock.
            const qint64 now = Now();
            const auto move = [&](const QString &kind, bool outgoing, bool known, qint64 fx, qint64 fy,
                                  qint64 tx, qint64 ty, qint64 total, bool isPublic, int tribe) {
                // Each move repeats with its own period. At clock value 1000 a move of 900 seconds
                // has 900 - 100 = 800 left. The result lies between 1 and total, so a move starts
                // over instead of showing 0.
                const qint64 remaining = total - now % total;
                // Both ends are given as offsets from the centre of the window. Around (12|-7) the
                // first attack runs from 0, 0 to 4, 4, and it moves along when the window is
                // shifted.
                return QJsonObject { { "kind", kind }, { "outgoing", outgoing }, { "known", known },
                    { "fromDx", fx - cx }, { "fromDy", fy - cy }, { "toDx", tx - cx }, { "toDy", ty - cy },
                    { "remaining", remaining }, { "total", total }, { "tribe", tribe },
                    { "public", isPublic } };
            };
            const QJsonArray moves { move("attack", true, true, 12, -7, 16, -3, 1800, false, 1),
                move("raid", true, true, 12, -7, 15, -9, 900, true, 1),
                move("attack", false, true, 16, -3, 12, -7, 2460, false, 2),
                move("raid", false, false, 20, -8, 14, -5, 1500, false, 3),
                move("spy", true, true, 14, -5, 10, -3, 600, false, 1),
                move("reinforce", true, true, 9, -9, 18, -11, 1200, true, 1),
                move("return", false, true, 7, -12, 12, -7, 700, false, 1),
                move("merchant", true, true, 12, -7, 14, -5, 480, true, 1) };
            return Ok(QJsonObject { { "x", cx }, { "y", cy }, { "radius", radius }, { "large", false },
                { "plusActive", false }, { "mapSize", 200 }, { "cells", cells }, { "moves", moves } });
        });
    OnPlayer("GET", "/api/v1/villages/{}/map/cells/{}",
        [farmDefault](const Request &, const QString &, const QStringList &args) {
            bool ok = false;
            const qint64 id = args.value(1).toLongLong(&ok);
            const auto [x, y] = CellXY(id);
            // Rejects text that is not a number as well as cells beyond 200 in either direction.
            // The y test also catches ids with an odd last part: 412999 would decode to y = 599.
            if (!ok || id < 0 || qAbs(x) > 200 || qAbs(y) > 200)
                return Error(404, "not_found", QStringLiteral("لا توجد هذه الخانة."));
            return Ok(CellCardOf(x, y, *farmDefault));
        });
    OnPlayer("PUT", "/api/v1/farms/default",
        [farmDefault](const Request &r, const QString &, const QStringList &) {
            const qint64 count = Body(r)["count"].toInteger();
            // A missing count reads as 0 and is refused here too, so cards do not offer an empty
            // farm order.
            if (count <= 0)
                return Error(422, "bad_count", QStringLiteral("العدد يجب أن يكون أكبر من صفر."));
            *farmDefault = count;
            return NoContent();
        });
    OnPlayer(
        "POST", "/api/v1/villages/{}/cropfinder", [](const Request &r, const QString &, const QStringList &) {
            const QJsonObject body = Body(r);
            const qint64 sx = body["x"].toInteger(), sy = body["y"].toInteger();
            const int type = body["type"].toInt(15);
            struct Found {
                qint64 distance;
                QJsonObject o;
            };
            std::vector<Found> found;
            // Looks at the square of 41 by 41 cells around the start, 1681 in all. Since it is a
            // square and not a circle, a hit in a corner can be 28 away.
            for (qint64 x = sx - 20; x <= sx + 20; ++x)
                for (qint64 y = sy - 20; y <= sy + 20; ++y) {
                    const Place p = PlaceAt(x, y);
                    // With onlyFree, crop cells that already have an owner are skipped, such as
                    // the one at (25|-2).
                    if (p.crop != type || (body["onlyFree"].toBool() && p.playerId))
                        continue;
                    // Straight-line distance, rounded to whole fields. From (12|-7), the cell
                    // (4|-1) is 10 away, (20|-14) is 10.63 and becomes 11, and (25|-2) is 13.93
                    // and becomes 14.
                    const qint64 distance = qint64(std::lround(std::hypot(double(x - sx), double(y - sy))));
                    found.push_back({ distance,
                        QJsonObject { { "id", CellId(x, y) }, { "x", x }, { "y", y },
                            { "playerId", p.playerId }, { "playerName", p.player },
                            { "distance", distance } } });
                }
            // Sorts by the rounded distance. The stable sort keeps cells with equal distance in
            // scan order, so the same search gives the same list each time.
            std::stable_sort(found.begin(), found.end(),
                [](const Found &a, const Found &b) { return a.distance < b.distance; });
            QJsonArray villages;
            for (const auto &f : found)
                villages.append(f.o);
            return Ok(QJsonObject { { "villages", villages } });
        });

    // ---- farm list ----
    OnPlayer(
        "GET", "/api/v1/villages/{}/farms", [war](const Request &, const QString &, const QStringList &) {
            QJsonArray kinds;
            // The troop kinds offered for a farm. The add route does not check against this list
            // and takes the id it is sent, or 1 when there is none.
            for (int id : { 1, 2, 5 })
                kinds.append(QJsonObject { { "troopId", id }, { "name", KindName(id) } });
            return Ok(QJsonObject {
                { "goldClub", true }, { "max", 100 }, { "farms", war->farms }, { "kinds", kinds } });
        });
    OnPlayer(
        "POST", "/api/v1/villages/{}/farms", [war](const Request &r, const QString &, const QStringList &) {
            const QJsonObject body = Body(r);
            if (body["count"].toInteger() <= 0)
                return Error(422, "bad_count", QStringLiteral("العدد يجب أن يكون أكبر من صفر."));
            // Compares with the capital's coordinates alone. The other checks on the target are
            // left to the caller, and the same cell can be added twice, each time with an id of
            // its own.
            if (body["x"].toInteger() == 12 && body["y"].toInteger() == -7)
                return Error(422, "own_village", QStringLiteral("لا يمكن إضافة قريتك مزرعة."));
            // Takes the name from PlaceAt() and falls back to a valley name when the cell has no
            // village, which includes oases. The population is a fixed 40, not the one the map
            // shows.
            war->farms.append(war->Farm(++war->serial, body["x"].toInteger(), body["y"].toInteger(),
                PlaceAt(body["x"].toInteger(), body["y"].toInteger()).village.isEmpty()
                    ? QStringLiteral("وادٍ")
                    : PlaceAt(body["x"].toInteger(), body["y"].toInteger()).village,
                QStringLiteral("40"), body["troopId"].toInt(1), body["count"].toInteger()));
            return NoContent();
        });
    OnPlayer("DELETE", "/api/v1/villages/{}/farms/{}",
        [war](const Request &, const QString &, const QStringList &args) {
            for (int i = 0; i < war->farms.size(); ++i)
                if (QString::number(war->farms[i].toObject()["id"].toInteger()) == args.value(1)) {
                    // Removing an entry shifts the ones behind it, which does no harm because the
                    // handler returns at once.
                    war->farms.removeAt(i);
                    return NoContent();
                }
            return Error(404, "not_found", QStringLiteral("لا توجد هذه المزرعة."));
        });
    OnPlayer(
        "DELETE", "/api/v1/villages/{}/farms", [war](const Request &, const QString &, const QStringList &) {
            war->farms = QJsonArray();
            return NoContent();
        });
    // Farms with more than 30 troops asked are refused: not enough at home.
    OnPlayer("POST", "/api/v1/villages/{}/farms/raid",
        [war](const Request &r, const QString &, const QStringList &) {
            QJsonArray results;
            // Gives one result per id sent, in the same order. A single bad farm does not stop the
            // others, so the request as a whole succeeds and the reason stands in its row.
            for (const auto &id : Body(r)["farmIds"].toArray()) {
                QJsonObject farm;
                for (const auto &f : war->farms)
                    if (f.toObject()["id"].toInteger() == id.toInteger())
                        farm = f.toObject();
                // An empty code means the farm was accepted, and the branches below fill it in for
                // a refusal. No troops leave and no movement is added in either case.
                QJsonObject one { { "farmId", id }, { "code", "" }, { "message", "" } };
                if (farm.isEmpty()) {
                    one["code"] = "not_found";
                    one["message"] = QStringLiteral("المزرعة ") + QString::number(id.toInteger())
                        + QStringLiteral(" لم تعد في القائمة.");
                } else if (farm["count"].toInteger() > 30) {
                    one["code"] = "not_enough_troops";
                    one["message"] = farm["name"].toString() + QStringLiteral(": لا تكفي القوات.");
                }
                results.append(one);
            }
            return Ok(QJsonObject { { "results", results } });
        });

    // ---- combat simulator ----
    On("GET", "/api/v1/simulator", [](const Request &, const QStringList &) {
        // Describes one side the simulator can offer. The flags tell whether a tribe may attack
        // and defend: the fourth one only defends.
        const auto tribe = [](int id, const QString &name, bool attacks, bool defends, QList<int> troops,
                               int researchable, bool brewery) {
            QJsonArray list;
            for (int t : troops)
                list.append(QJsonObject { { "troopId", t }, { "name", KindName(t) } });
            return QJsonObject { { "tribe", id }, { "name", name }, { "attacks", attacks },
                { "defends", defends }, { "troops", list }, { "researchable", researchable },
                { "brewery", brewery } };
        };
        return Ok(QJsonObject { { "tribes",
            QJsonArray { tribe(1, QStringLiteral("الرومان"), true, true, { 1, 2, 5, 6 }, 3, false),
                tribe(2, QStringLiteral("الجرمان"), true, true, { 1, 3, 4, 7 }, 4, true),
                tribe(3, QStringLiteral("الإغريق"), true, true, { 2, 4, 5 }, 2, false),
                tribe(4, QStringLiteral("الطبيعة"), false, true, { 1, 2 }, 0, false) } } });
    });
    // Losses from the numbers sent: the side with more troops loses a share of the other's.
    On("POST", "/api/v1/simulator", [](const Request &r, const QStringList &) {
        const QJsonObject body = Body(r);
        // Adds up the counts of one side and treats negative ones as 0, so a bad row cannot reduce
        // the total.
        const auto total = [](const QJsonArray &troops) {
            qint64 n = 0;
            for (const auto &t : troops)
                n += qMax<qint64>(0, t.toObject()["count"].toInteger());
            return n;
        };
        const qint64 attack = total(body["attack"].toArray());
        // Without attackers there is no fight. The early answer has an empty defence list and no
        // attack key, and it keeps a zero total out of the division below.
        if (attack == 0)
            return Ok(QJsonObject { { "defence", QJsonArray {} } });
        qint64 defence = 0;
        for (const auto &side : body["defence"].toArray())
            defence += total(side.toObject()["troops"].toArray());
        // Each wall level counts as 10 more defenders. They weigh in the ratio but appear in no
        // troop row, so the wall has no losses of its own.
        defence += body["wall"].toInteger() * 10;
        // Each side's loss is the other's share of all troops. With 100 attackers against 40
        // defenders and a wall of level 1, defence is 50: attackers lose 50 / 150, about 0.33, and
        // defenders about 0.67. For kind 2 the defenders lose a fixed 0.3 instead.
        const double attackerLoss = attack + defence == 0 ? 0 : double(defence) / double(attack + defence);
        const double defenderLoss = body["kind"].toInt() == 2 ? 0.3 : 1.0 - attackerLoss;
        const auto group = [](int tribe, const QString &name, const QJsonArray &troops, double loss) {
            QJsonArray list;
            for (const auto &t : troops) {
                const qint64 n = qMax<qint64>(0, t.toObject()["count"].toInteger());
                // Adding 0.5 before the cut to a whole number rounds to the nearest. At a loss of
                // one third, 100 troops have 33 dead, and at two thirds, 40 have 27. As the loss
                // is held between 0 and 1, the dead cannot exceed the count.
                list.append(QJsonObject { { "troopId", t.toObject()["troopId"] },
                    { "name", KindName(t.toObject()["troopId"].toInt()) }, { "count", n },
                    { "dead", qint64(double(n) * qBound(0.0, loss, 1.0) + 0.5) } });
            }
            return QJsonObject { { "tribe", tribe }, { "name", name }, { "troops", list } };
        };
        // The empty first entry lets a tribe id serve as the index. value() returns an empty name
        // for an id outside the list, where operator[] would not be allowed.
        const QStringList names { "", "الرومان", "الجرمان", "الإغريق", "الطبيعة" };
        QJsonArray sides;
        // Answers with one group per defending side, in the order sent. They share the same loss,
        // because the ratio was worked out from all sides together.
        for (const auto &side : body["defence"].toArray()) {
            const int t = side.toObject()["tribe"].toInt();
            sides.append(group(t, names.value(t), side.toObject()["troops"].toArray(), defenderLoss));
        }
        const int a = body["attackerTribe"].toInt();
        return Ok(
            QJsonObject { { "attack", group(a, names.value(a), body["attack"].toArray(), attackerLoss) },
                { "defence", sides } });
    });
}
