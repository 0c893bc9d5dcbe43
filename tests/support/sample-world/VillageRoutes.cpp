// The village screen's routes.
#include "SampleWorld.h"

#include <memory>

namespace {

// The capital's build queue and troop movements; orders on the queue change the next read.
struct Queue {
    QJsonArray builds {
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
    QJsonArray held {
        QJsonObject { { "id", 71 }, { "slot", 2 }, { "itemId", 1 }, { "name", "حطّاب" }, { "toLevel", 3 } },
    };
    QJsonArray movements {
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
    bool Remove(QJsonArray &list, const char *key, const QString &id)
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (QString::number(list[i].toObject()[key].toInteger()) == id) {
                list.removeAt(i);
                return true;
            }
        return false;
    }
};

constexpr qint64 Capital = 1001;

} // namespace

void SampleWorld::AddVillageRoutes()
{
    auto queue = std::make_shared<Queue>();
    // The account's villages read as the sample village under their own id, name and place.
    OnPlayer("GET", "/api/v1/villages/{}",
        [this, queue](const Request &, const QString &, const QStringList &args) {
            QJsonObject v = Load("village");
            const QJsonArray villages = Load("me")["villages"].toArray();
            QJsonArray links;
            for (const QJsonValue &listed : villages) {
                const QJsonObject o = listed.toObject();
                links.append(
                    QJsonObject { { "id", o["id"] }, { "name", o["name"] }, { "x", o["x"] }, { "y", o["y"] },
                        { "incomingAttacks", o["id"].toInteger() == Capital ? 2 : 0 }, { "groupId", 0 } });
                if (QString::number(o["id"].toInteger()) == args.value(0))
                    for (const char *key : { "id", "name", "x", "y", "isCapital", "population" })
                        v[key] = o[key];
            }
            // The account's third village is a special one.
            if (args.value(0) == QLatin1String("1003"))
                v["isSpecial"] = true;
            QJsonObject frame = v["frame"].toObject();
            frame["villages"] = links;
            v["frame"] = frame;
            v["serverTime"] = Now();
            if (args.value(0) == QString::number(Capital)) {
                v["builds"] = queue->builds;
                v["masterBuilds"] = queue->held;
                v["movements"] = queue->movements;
            } else {
                v["movements"] = QJsonArray();
            }
            if (UnreadPost) {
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
            for (const QJsonValue &listed : Load("me")["villages"].toArray())
                if (QString::number(listed.toObject()["id"].toInteger()) == args.value(0)) {
                    SelectedVillage = listed.toObject()["id"].toInteger();
                    return NoContent();
                }
            return Error(404, "not_found");
        });
    auto capital = [](const QStringList &args) { return args.value(0) == QString::number(Capital); };
    OnPlayer("POST", "/api/v1/villages/{}/builds/finish",
        [queue, capital](const Request &, const QString &, const QStringList &args) {
            if (!capital(args) || queue->builds.isEmpty())
                return Error(409, "nothing_to_finish");
            queue->builds = QJsonArray();
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/villages/{}/builds/{}/cancel",
        [queue, capital](const Request &, const QString &, const QStringList &args) {
            if (!capital(args) || !queue->Remove(queue->builds, "taskId", args.value(1)))
                return Error(404, "not_found");
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/villages/{}/master-builds/{}/cancel",
        [queue, capital](const Request &, const QString &, const QStringList &args) {
            if (!capital(args) || !queue->Remove(queue->held, "id", args.value(1)))
                return Error(404, "not_found");
            return NoContent();
        });
}
