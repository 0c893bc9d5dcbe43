// The player's own routes: the account, profile and settings screens.
#include "SampleWorld.h"

void SampleWorld::AddPlayerRoutes()
{
    OnPlayer("GET", "/api/v1/me", [this](const Request &, const QString &player, const QStringList &) {
        QJsonObject me = Load("me");
        me["name"] = player;
        me["selectedVillageId"] = SelectedVillage;
        me["serverTime"] = Now();
        return Ok(me);
    });
}
