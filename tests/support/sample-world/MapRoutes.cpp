// The world map's and the war panels' routes.
#include "SampleWorld.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrlQuery>

#include <memory>

namespace {

using Reply = SampleWorld::Reply;
using Request = SampleWorld::Request;

struct TroopKind {
    qint32 id;
    const char *name;
};
const TroopKind Kinds[] = { { 1, "جندي مشاة" }, { 2, "رامح" }, { 3, "محارب بالفأس" }, { 4, "كشّاف" },
    { 5, "فارس" }, { 6, "كبش" }, { 7, "مقلاع" }, { 8, "زعيم" }, { 9, "مستوطن" } };

QString KindName(qint32 id)
{
    for (const auto &k : Kinds)
        if (k.id == id)
            return QString::fromUtf8(k.name);
    return QStringLiteral("جندي");
}

QJsonObject Unit(qint32 id, qint64 count)
{
    return QJsonObject { { "troopId", id }, { "name", KindName(id) }, { "count", count } };
}

QJsonArray Units(const QList<qint64> &counts)
{
    QJsonArray a;
    for (int i = 0; i < counts.size(); ++i)
        a.append(Unit(i + 1, counts[i]));
    return a;
}

// What the sample war holds; every order changes it, so the next read shows the change.
struct War {
    // Troops at home per village, by troop id 1..9.
    QHash<qint64, QList<qint64>> home;
    QHash<qint64, bool> heroHome;
    // Own movements per village.
    QHash<qint64, QJsonArray> outgoing;
    QSet<qint64> waveBuilder { 1001 };
    bool reinforcementHome = true;
    bool captivesHeld = true;
    bool awayInVillage = true;
    bool oasisTroops = true;
    QJsonArray farms;
    qint64 serial = 7000;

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

    QJsonObject Group(qint64 village, const QString &name, const QString &player, const QList<qint64> &troops,
        bool hero, qint64 crop, const QString &back)
    {
        return QJsonObject { { "villageId", village }, { "villageName", name }, { "playerId", 0 },
            { "playerName", player }, { "troops", Units(troops) }, { "hero", hero }, { "crop", crop },
            { "back", back } };
    }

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
        qint64 x = send["x"].toInteger(14), y = send["y"].toInteger(-5);
        QString name = QStringLiteral("قرية الوادي"), player = QStringLiteral("Ali");
        qint64 target = send["targetId"].toInteger();
        if (send.contains("name")) {
            name = send["name"].toString();
            x = 16;
            y = -3;
        }
        if (target == 0)
            target = 800000 + (x + 400) * 1000 + (y + 400);
        else {
            x = target / 1000 - 800 - 400;
            y = target % 1000 - 400;
        }
        if (x == 14 && y == -5) {
            name = QStringLiteral("قرية الزيتون");
            player = QStringLiteral("demo");
        }
        const int kind = send["kind"].toInt(3);
        QJsonArray troops;
        bool scouts = false, catapults = false, settlers = false;
        for (const auto &t : send["troops"].toArray()) {
            const QJsonObject o = t.toObject();
            if (o["count"].toInteger() <= 0)
                continue;
            troops.append(Unit(o["troopId"].toInt(), o["count"].toInteger()));
            scouts = scouts || o["troopId"].toInt() == 4;
            catapults = catapults || o["troopId"].toInt() == 7;
            settlers = settlers || o["troopId"].toInt() == 9;
        }
        const QString verb = kind == 2 ? QStringLiteral("مساندة")
            : kind == 4                ? QStringLiteral("نهب")
                                       : QStringLiteral("هجوم على");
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
        if (settlers)
            plan["resources"] = QJsonArray { 750, 750, 750, 750 };
        return plan;
    }

    // Leaves with the plan: the troops go from home and a movement joins the rally point.
    Reply Send(qint64 village, const QJsonObject &send)
    {
        QList<qint64> &have = Home(village);
        QList<qint64> gone(9, 0);
        bool any = false;
        for (const auto &t : send["troops"].toArray()) {
            const QJsonObject o = t.toObject();
            const int i = o["troopId"].toInt() - 1;
            const qint64 n = o["count"].toInteger();
            if (i < 0 || i >= 9 || n < 0 || n > have[i])
                return SampleWorld::Error(
                    409, "not_enough_troops", QStringLiteral("لا تكفي القوات لهذا الإرسال."));
            gone[i] = n;
            any = any || n > 0;
        }
        const bool hero = send["hero"].toBool() && heroHome.value(village);
        if (!any && !hero)
            return SampleWorld::Error(422, "no_troops", QStringLiteral("اختر جنديًّا واحدًا على الأقلّ."));
        for (int i = 0; i < 9; ++i)
            have[i] -= gone[i];
        if (hero)
            heroHome[village] = false;
        const QJsonObject plan = Plan(send);
        const int kind = send["kind"].toInt(3);
        const QString word = kind == 2 ? "reinforce" : kind == 4 ? "raid" : "attack";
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

void SampleWorld::AddMapRoutes()
{
    auto war = std::make_shared<War>();
    war->farms
        = QJsonArray { war->Farm(601, 15, -9, QStringLiteral("قرية مهجورة"), QStringLiteral("34"), 1, 20),
              war->Farm(602, 10, -3, QStringLiteral("مزرعة التلّ"), QStringLiteral("58"), 5, 8),
              war->Farm(603, 18, -11, QStringLiteral("قرية الصخر"), QStringLiteral("120"), 1, 40),
              war->Farm(604, 7, -12, QStringLiteral("قرية البئر"), QStringLiteral("12"), 2, 15) };

    const auto village = [](const QStringList &args) { return args.value(0).toLongLong(); };

    // ---- rally point and send-back ----
    OnPlayer("GET", "/api/v1/villages/{}/buildings/{}/rally",
        [war, village](const Request &, const QString &, const QStringList &args) {
            return Ok(war->Rally(village(args)));
        });
    OnPlayer("POST", "/api/v1/villages/{}/movements/{}/cancel",
        [war, village](const Request &, const QString &, const QStringList &args) {
            QJsonArray &moves = war->outgoing[village(args)];
            for (int i = 0; i < moves.size(); ++i) {
                const QJsonObject m = moves[i].toObject();
                if (QString::number(m["taskId"].toInteger()) != args.value(1))
                    continue;
                if (!m["canCancel"].toBool())
                    return Error(409, "too_late", QStringLiteral("فات وقت الإلغاء."));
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
            war->waveBuilder.insert(village(args));
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/villages/{}/waves",
        [war, village](const Request &r, const QString &, const QStringList &args) {
            int sent = 0;
            for (const auto &w : Body(r)["waves"].toArray()) {
                const Reply one = war->Send(village(args), w.toObject());
                if (one.Status >= 300) {
                    const QJsonObject why = QJsonDocument::fromJson(one.Body).object();
                    return Ok(QJsonObject {
                        { "sent", sent }, { "code", why["code"] }, { "message", why["message"] } });
                }
                ++sent;
            }
            return Ok(QJsonObject { { "sent", sent } });
        });
    // ---- farm list ----
    OnPlayer(
        "GET", "/api/v1/villages/{}/farms", [war](const Request &, const QString &, const QStringList &) {
            QJsonArray kinds;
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
            if (body["x"].toInteger() == 12 && body["y"].toInteger() == -7)
                return Error(422, "own_village", QStringLiteral("لا يمكن إضافة قريتك مزرعة."));
            war->farms.append(war->Farm(++war->serial, body["x"].toInteger(), body["y"].toInteger(),
                QStringLiteral("قرية جديدة"), QStringLiteral("40"), body["troopId"].toInt(1),
                body["count"].toInteger()));
            return NoContent();
        });
    OnPlayer("DELETE", "/api/v1/villages/{}/farms/{}",
        [war](const Request &, const QString &, const QStringList &args) {
            for (int i = 0; i < war->farms.size(); ++i)
                if (QString::number(war->farms[i].toObject()["id"].toInteger()) == args.value(1)) {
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
            for (const auto &id : Body(r)["farmIds"].toArray()) {
                QJsonObject farm;
                for (const auto &f : war->farms)
                    if (f.toObject()["id"].toInteger() == id.toInteger())
                        farm = f.toObject();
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
        const auto total = [](const QJsonArray &troops) {
            qint64 n = 0;
            for (const auto &t : troops)
                n += qMax<qint64>(0, t.toObject()["count"].toInteger());
            return n;
        };
        const qint64 attack = total(body["attack"].toArray());
        if (attack == 0)
            return Ok(QJsonObject { { "defence", QJsonArray {} } });
        qint64 defence = 0;
        for (const auto &side : body["defence"].toArray())
            defence += total(side.toObject()["troops"].toArray());
        defence += body["wall"].toInteger() * 10;
        const double attackerLoss = attack + defence == 0 ? 0 : double(defence) / double(attack + defence);
        const double defenderLoss = body["kind"].toInt() == 2 ? 0.3 : 1.0 - attackerLoss;
        const auto group = [](int tribe, const QString &name, const QJsonArray &troops, double loss) {
            QJsonArray list;
            for (const auto &t : troops) {
                const qint64 n = qMax<qint64>(0, t.toObject()["count"].toInteger());
                list.append(QJsonObject { { "troopId", t.toObject()["troopId"] },
                    { "name", KindName(t.toObject()["troopId"].toInt()) }, { "count", n },
                    { "dead", qint64(double(n) * qBound(0.0, loss, 1.0) + 0.5) } });
            }
            return QJsonObject { { "tribe", tribe }, { "name", name }, { "troops", list } };
        };
        const QStringList names { "", "الرومان", "الجرمان", "الإغريق", "الطبيعة" };
        QJsonArray sides;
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
