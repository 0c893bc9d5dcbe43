// The village screen's routes.
#include "SampleWorld.h"

void SampleWorld::AddVillageRoutes()
{
    // The account's villages read as the sample village under their own id, name and place.
    OnPlayer("GET", "/api/v1/villages/{}", [this](const Request &, const QString &, const QStringList &args) {
        QJsonObject v = Load("village");
        const QJsonArray villages = Load("me")["villages"].toArray();
        QJsonArray links;
        for (const QJsonValue &listed : villages) {
            const QJsonObject o = listed.toObject();
            links.append(QJsonObject { { "id", o["id"] }, { "name", o["name"] }, { "x", o["x"] },
                { "y", o["y"] }, { "incomingAttacks", 0 }, { "groupId", 0 } });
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
}
