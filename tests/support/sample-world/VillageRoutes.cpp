// The village screen's routes.
#include "SampleWorld.h"

void SampleWorld::AddVillageRoutes()
{
    // Any village of the account reads as the sample village.
    OnPlayer("GET", "/api/v1/villages/{}", [this](const Request &, const QString &, const QStringList &) {
        QJsonObject v = Load("village");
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
}
