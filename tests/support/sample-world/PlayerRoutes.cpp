// The player's own routes: the account, profile and settings screens.
#include "SampleWorld.h"

#include <QJsonArray>

#include <algorithm>
#include <memory>

void SampleWorld::AddPlayerRoutes()
{
    OnPlayer("GET", "/api/v1/me", [this](const Request &, const QString &player, const QStringList &) {
        QJsonObject me = Load("me");
        me["name"] = player;
        me["selectedVillageId"] = SelectedVillage;
        me["serverTime"] = Now();
        return Ok(me);
    });

    // The world's pages: news that leads from a text to a poll and then to nothing, a round
    // still running, the villages overview of the gold club and the guide book.
    auto newsStage = std::make_shared<int>(0);
    OnPlayer("GET", "/api/v1/news", [newsStage](const Request &, const QString &, const QStringList &) {
        QJsonObject news;
        if (*newsStage == 0) {
            news["kind"] = "news";
            news["text"] = "افتُتح سوق الربيع في كلّ القرى: أسعار التبادل مخفّضة حتى نهاية الأسبوع.";
        } else if (*newsStage == 1) {
            news["kind"] = "voting";
            news["title"] = "أيّ حدث تريدون في الأسبوع القادم؟";
            news["answers"] = QJsonArray { "سباق القوافل", "بطولة الأبطال", "مهرجان الحصاد" };
        } else {
            news["kind"] = "none";
        }
        return Ok(news);
    });
    OnPlayer("POST", "/api/v1/news/read", [newsStage](const Request &, const QString &, const QStringList &) {
        *newsStage = std::max(*newsStage, 1);
        return Ok(QJsonObject {});
    });
    OnPlayer("POST", "/api/v1/news/vote", [newsStage](const Request &, const QString &, const QStringList &) {
        *newsStage = 2;
        return Ok(QJsonObject {});
    });
    OnPlayer("GET", "/api/v1/over", [](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "over", false } });
    });
    OnPlayer("GET", "/api/v1/overview",
        [this](const Request &, const QString &, const QStringList &) { return Ok(Load("overview")); });
    OnPlayer("GET", "/api/v1/help",
        [this](const Request &, const QString &, const QStringList &) { return Ok(Load("help")); });
}
