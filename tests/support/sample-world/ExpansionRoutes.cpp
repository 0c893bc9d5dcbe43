// The expansion panels' routes: residence, embassy, hero's mansion and warriors' market.
#include "SampleWorld.h"

#include <memory>

namespace {

// Serves canned answers for the panels from one block of mutable state, so an order sent by a test
// shows up in the next read. AddExpansionRoutes creates the block once and the handlers share it
// through a shared_ptr, while population, gold and the capital flag live in the village objects
// that VillageData returns. An order handler checks the request, edits a copy of the JSON entry
// and writes that copy back, so a refused order leaves the state as it was. Training and oasis
// departures draw their task ids from the same counter.
struct Expansion {
    // Settlers and chiefs of the capital's residence, and their training.
    QJsonArray options {
        QJsonObject { { "troopId", 10 }, { "name", "مستوطن" }, { "home", 1 },
            { "unitCost",
                QJsonArray {
                    QJsonObject { { "id", 1 }, { "name", "" }, { "amount", 4600 }, { "enough", true } },
                    QJsonObject { { "id", 2 }, { "name", "" }, { "amount", 4200 }, { "enough", true } },
                    QJsonObject { { "id", 3 }, { "name", "" }, { "amount", 5800 }, { "enough", false } },
                    QJsonObject { { "id", 4 }, { "name", "" }, { "amount", 4400 }, { "enough", true } } } },
            { "unitSeconds", 8910 }, { "max", 3 }, { "used", 0 } },
        QJsonObject { { "troopId", 9 }, { "name", "زعيم" }, { "home", 0 },
            { "unitCost",
                QJsonArray {
                    QJsonObject { { "id", 1 }, { "name", "" }, { "amount", 35500 }, { "enough", false } },
                    QJsonObject { { "id", 4 }, { "name", "" }, { "amount", 37500 }, { "enough", false } } } },
            { "unitSeconds", 30750 }, { "max", 0 }, { "used", 1 } },
    };
    // One task is already running at the start, so the training list is not empty before the first
    // order.
    QJsonArray training { QJsonObject { { "taskId", 801 }, { "troopId", 10 }, { "name", "مستوطن" },
        { "count", 1 }, { "remainingSeconds", 4200 } } };
    // Stays 0, with an empty name, until founding an alliance or accepting an invite sets both
    // fields together.
    qint64 allianceId = 0;
    QString allianceName;
    QJsonArray invites { QJsonObject { { "allianceId", 31 }, { "name", "فرسان النخيل" } },
        QJsonObject { { "allianceId", 32 }, { "name", "حرّاس الوادي" } } };
    // A leavingTaskId of 0 means the oasis is staying. The second oasis starts out already
    // leaving, so a test can cancel task 9100 without ordering a departure first.
    QJsonArray oases {
        QJsonObject { { "id", 5001 }, { "x", 13 }, { "y", -6 }, { "image", 1 }, { "loyalty", 100 },
            { "bonus", QJsonArray { "+25% خشب" } }, { "leavingTaskId", 0 }, { "leavingSeconds", 0 } },
        QJsonObject { { "id", 5002 }, { "x", 11 }, { "y", -8 }, { "image", 4 }, { "loyalty", 80 },
            { "bonus", QJsonArray { "+25% قمح", "+25% حديد" } }, { "leavingTaskId", 9100 },
            { "leavingSeconds", 5400 } },
    };
    // Both home and max fall with a hire: max is the limit a request is checked against, and gold
    // is the price of one soldier.
    QJsonArray mercenaries {
        QJsonObject {
            { "troopId", 51 }, { "name", "مرتزق راجل" }, { "home", 40 }, { "gold", 2 }, { "max", 25 } },
        QJsonObject {
            { "troopId", 52 }, { "name", "رامي مرتزق" }, { "home", 12 }, { "gold", 3 }, { "max", 12 } },
        QJsonObject {
            { "troopId", 53 }, { "name", "فارس مرتزق" }, { "home", 6 }, { "gold", 6 }, { "max", 6 } },
    };
    // Incremented before use, so the first new task is 901, whether it comes from training or from
    // a leaving oasis.
    qint64 nextTask = 900;
};

// A value that is not an object, or lacks the key, gives 0, because toObject and toInteger fall
// back to empty and zero.
qint64 IdOf(const QJsonValue &v, const char *key)
{
    return v.toObject()[key].toInteger();
}

} // namespace

void SampleWorld::AddExpansionRoutes()
{
    // The handlers capture this pointer by value, which keeps the state alive after the function
    // returns. A further call would build a fresh state of its own.
    auto x = std::make_shared<Expansion>();
    // The placeholders fill the argument list from left to right: index 0 is the village, index 1
    // the building slot, and a placeholder added by a longer route lands at index 2.
    const QString base = QStringLiteral("/api/v1/villages/{}/buildings/{}");
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the gold spent by a hire would be lost.
    auto village = [this](const QStringList &args) -> QJsonObject & {
        return VillageData(args.value(0).toLongLong());
    };

    // The capital trains settlers and has founded the other two villages; the others may become the capital.
    OnPlayer("GET", base + "/residence",
        [this, x, village](const Request &, const QString &, const QStringList &a) {
            const QJsonObject &v = village(a);
            const bool capital = v["isCapital"].toBool();
            // Founding depends on the fixed id 1001, not on isCapital. After the capital moves,
            // 1001 still offers the training and lists the children; what changes is the isCapital
            // and canBeCapital pair.
            const bool founder = a.value(0).toLongLong() == 1001;
            // Built anew on each read from the player's village list, leaving out 1001 itself. For
            // other villages it stays empty, so the children count is 0 there.
            QJsonArray children;
            if (founder)
                for (const QJsonValue &listed : Load("me")["villages"].toArray())
                    if (IdOf(listed, "id") != 1001)
                        children.append(QJsonObject { { "id", listed["id"] }, { "name", listed["name"] },
                            { "people", listed["population"] }, { "x", listed["x"] }, { "y", listed["y"] },
                            { "founded", IdOf(listed, "id") == 1002 ? "2026-01-04" : "2026-01-09" } });
            return Ok(QJsonObject { { "slot", a.value(1).toInt() }, { "itemId", 25 },
                { "level", founder ? 10 : 2 }, { "slots", founder ? 3 : 0 }, { "children", children.size() },
                { "options", founder ? x->options : QJsonArray() },
                { "training", founder ? x->training : QJsonArray() }, { "isCapital", capital },
                { "canBeCapital", !capital }, { "culturePerDay", founder ? 120 : 35 },
                { "cultureTotal", 5400 }, { "cultureTotalPerDay", 190 }, { "cultureNeeded", 8000 },
                { "loyalty", v["loyalty"] }, { "childVillages", children } });
        });
    OnPlayer("POST", base + "/residence/train", [x](const Request &r, const QString &, const QStringList &a) {
        const QJsonObject body = Body(r);
        for (int i = 0; i < x->options.size(); ++i) {
            QJsonObject o = x->options[i].toObject();
            // A village other than 1001 skips all the options and falls through to cannot_build,
            // the same answer an unknown troop gets.
            if (a.value(0) != QLatin1String("1001") || o["troopId"].toInt() != body["troopId"].toInt())
                continue;
            const qint64 count = body["count"].toInteger();
            // The chief's max is 0, so any count for it is refused here. A missing count reads as
            // 0 and is refused too.
            if (count < 1 || count > o["max"].toInteger())
                return Error(409, "over_limit", "لا مكان لهذا العدد.");
            o["max"] = o["max"].toInteger() - count;
            // The entry was edited as a copy, so the lowered max takes effect when it is stored
            // back. Training 2 of the 3 settlers leaves 1 for the next order.
            x->options[i] = o;
            // The time covers the whole batch: 2 settlers at 8910 seconds give 17820. Tasks that
            // are already running do not lengthen it.
            x->training.append(
                QJsonObject { { "taskId", ++x->nextTask }, { "troopId", o["troopId"] }, { "name", o["name"] },
                    { "count", count }, { "remainingSeconds", o["unitSeconds"].toInteger() * count } });
            return NoContent();
        }
        return Error(409, "cannot_build");
    });
    // The demo's password moves the capital here.
    OnPlayer(
        "POST", base + "/residence/capital", [this](const Request &r, const QString &, const QStringList &a) {
            if (Body(r)["password"].toString() != QString::fromLatin1(DemoPassword))
                return Error(403, "bad_credentials", "كلمة المرور غير صحيحة.");
            // Writes the flag on all listed villages, not just the chosen one, so the old capital
            // loses it in the same pass. With 1002 in the path, 1001 becomes false and 1002 true.
            for (const QJsonValue &listed : Load("me")["villages"].toArray())
                VillageData(IdOf(listed, "id"))["isCapital"]
                    = QString::number(IdOf(listed, "id")) == a.value(0);
            return NoContent();
        });

    OnPlayer("GET", base + "/embassy", [x](const Request &, const QString &, const QStringList &a) {
        return Ok(
            QJsonObject { { "slot", a.value(1).toInt() }, { "level", 3 }, { "allianceId", x->allianceId },
                { "allianceName", x->allianceName }, { "canFound", true }, { "invites", x->invites } });
    });
    OnPlayer("POST", base + "/embassy/alliance", [x](const Request &r, const QString &, const QStringList &) {
        const QJsonObject body = Body(r);
        // Trimming comes before the check, so a tag or name of blanks counts as missing. The tag
        // is required but not stored.
        const QString tag = body["tag"].toString().trimmed();
        const QString name = body["name"].toString().trimmed();
        if (tag.isEmpty() || name.isEmpty())
            return Error(400, "invalid", "اكتب رمز التحالف واسمه.");
        // A fixed id that differs from the ids of the two invites, 31 and 32.
        x->allianceId = 900;
        x->allianceName = name;
        return NoContent();
    });
    // Returns the position in the current list, or -1 when nothing matches. The id is compared as
    // text because path arguments arrive as strings. The position is valid until the list changes,
    // so callers look it up afresh for each request.
    auto invite = [x](const QString &id) {
        for (int i = 0; i < x->invites.size(); ++i)
            if (QString::number(IdOf(x->invites[i], "allianceId")) == id)
                return i;
        return -1;
    };
    OnPlayer("POST", base + "/embassy/invites/{}/accept",
        [x, invite](const Request &, const QString &, const QStringList &a) {
            const int i = invite(a.value(2));
            if (i < 0)
                return Error(404, "not_found");
            // Id and name must be read before removeAt, since afterwards the same index points at
            // the next invite or past the end.
            x->allianceId = IdOf(x->invites[i], "allianceId");
            x->allianceName = x->invites[i].toObject()["name"].toString();
            x->invites.removeAt(i);
            return NoContent();
        });
    // Declining drops the invite and leaves the current alliance alone.
    OnPlayer("DELETE", base + "/embassy/invites/{}",
        [x, invite](const Request &, const QString &, const QStringList &a) {
            const int i = invite(a.value(2));
            if (i < 0)
                return Error(404, "not_found");
            x->invites.removeAt(i);
            return NoContent();
        });

    OnPlayer("GET", base + "/mansion", [x](const Request &, const QString &, const QStringList &a) {
        return Ok(QJsonObject { { "slot", a.value(1).toInt() }, { "level", 10 },
            { "hero", QJsonObject { { "name", "سيف" }, { "level", 7 } } }, { "oases", x->oases },
            { "maxOases", 3 } });
    });
    OnPlayer("POST", base + "/mansion/oases/{}/leave",
        [x](const Request &, const QString &, const QStringList &a) {
            for (int i = 0; i < x->oases.size(); ++i)
                if (QString::number(IdOf(x->oases[i], "id")) == a.value(2)) {
                    QJsonObject o = x->oases[i].toObject();
                    // An oasis that is already leaving keeps its running task, so a second order
                    // cannot restart the timer. Oasis 5002 answers busy until its departure is
                    // cancelled.
                    if (o["leavingTaskId"].toInteger() > 0)
                        return Error(409, "busy");
                    o["leavingTaskId"] = ++x->nextTask;
                    o["leavingSeconds"] = 7200;
                    x->oases[i] = o;
                    return NoContent();
                }
            return Error(404, "not_found");
        });
    // The path carries the task id, not the oasis id: 9100 cancels the departure of oasis 5002.
    // Setting the id back to 0 also lets the oasis be ordered to leave again.
    OnPlayer(
        "DELETE", base + "/mansion/leaving/{}", [x](const Request &, const QString &, const QStringList &a) {
            for (int i = 0; i < x->oases.size(); ++i)
                if (QString::number(IdOf(x->oases[i], "leavingTaskId")) == a.value(2)) {
                    QJsonObject o = x->oases[i].toObject();
                    o["leavingTaskId"] = 0;
                    o["leavingSeconds"] = 0;
                    x->oases[i] = o;
                    return NoContent();
                }
            return Error(404, "not_found");
        });

    // Open from 200 inhabitants; a hire spends the village's gold.
    OnPlayer("GET", base + "/warriors", [x, village](const Request &, const QString &, const QStringList &a) {
        const QJsonObject &v = village(a);
        return Ok(QJsonObject { { "slot", a.value(1).toInt() }, { "itemId", 43 }, { "level", 1 },
            { "open", v["population"].toInteger() >= 200 }, { "gold", v["gold"] }, { "hours", 2 },
            { "kinds", x->mercenaries } });
    });
    OnPlayer("POST", base + "/warriors/hire",
        [x, village](const Request &r, const QString &, const QStringList &a) {
            QJsonObject &v = village(a);
            // The same threshold as the open flag of the GET route; the two must change together,
            // or the panel would offer hires that are refused.
            if (v["population"].toInteger() < 200)
                return Error(409, "cannot_build");
            const QJsonArray picks = Body(r)["troops"].toArray();
            if (picks.isEmpty())
                return Error(400, "invalid", "اختر عدد الجنود أوّلًا.");
            qint64 gold = 0;
            // Works on a copy, so a later pick that fails, or a lack of gold, leaves the stock
            // untouched.
            QJsonArray kinds = x->mercenaries;
            // Picks are applied one after another to the same copy, so repeats of a troop add up:
            // with a max of 25, picks of 20 and then 10 for troop 51 fail, as 5 are left. A pick
            // whose troopId matches no kind adds nothing.
            for (const QJsonValue &pick : picks)
                for (int i = 0; i < kinds.size(); ++i) {
                    QJsonObject k = kinds[i].toObject();
                    if (k["troopId"] != pick.toObject()["troopId"])
                        continue;
                    const qint64 count = pick.toObject()["count"].toInteger();
                    if (count < 1 || count > k["max"].toInteger())
                        return Error(409, "over_limit", "لا يتوفّر هذا العدد.");
                    // Hiring 5 of troop 51 and 2 of troop 53 costs 5 * 2 + 2 * 6 = 22 gold.
                    gold += count * k["gold"].toInteger();
                    k["home"] = k["home"].toInteger() - count;
                    k["max"] = k["max"].toInteger() - count;
                    kinds[i] = k;
                }
            // The total is known once all picks are priced, so the gold check comes here, before
            // either the gold or the stock is stored.
            if (gold > v["gold"].toInteger())
                return Error(409, "not_enough_gold");
            v["gold"] = v["gold"].toInteger() - gold;
            x->mercenaries = kinds;
            return NoContent();
        });
}
