// The player's own routes: the account, profile and settings screens.
#include "SampleWorld.h"

#include <QJsonArray>
#include <QJsonDocument>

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

    AddProfileRoutes();
}

// The player card, its editor and the settings page: saves change what the next reads return,
// a new password signs in, and a deletion request starts its countdown.
void SampleWorld::AddProfileRoutes()
{
    struct Account {
        QJsonObject card;
        QJsonObject settings;
        qint64 deletionAt = -1;
    };
    auto account = std::make_shared<Account>();
    account->card = Load("profile");
    account->settings = Load("settings");

    OnPlayer("GET", "/api/v1/profile/{}",
        [this, account](const Request &, const QString &player, const QStringList &a) {
            const QString uid = a.value(0);
            if (uid == QLatin1String("0") || uid == QLatin1String("77")) {
                QJsonObject card = account->card;
                card["name"] = player;
                return Ok(card);
            }
            QJsonObject other = Load("profile-other");
            if (uid != QString::number(other["id"].toInteger()))
                return Error(404, "not_found", QStringLiteral("لا يوجد لاعب بهذا الرقم."));
            return Ok(other);
        });
    OnPlayer("PUT", "/api/v1/profile", [account](const Request &r, const QString &, const QStringList &) {
        const QJsonObject b = Body(r);
        for (const char *key : { "birthYear", "birthMonth", "birthDay", "gender", "house", "description1",
                 "description2", "villageName" })
            if (b.contains(QLatin1String(key)))
                account->card[QLatin1String(key)] = b[QLatin1String(key)];
        return Ok(QJsonObject {});
    });
    OnPlayer("GET", "/api/v1/profile/settings",
        [this, account](const Request &, const QString &, const QStringList &) {
            QJsonObject s = account->settings;
            s["deletionSeconds"]
                = account->deletionAt < 0 ? -1 : std::max<qint64>(0, account->deletionAt - Now());
            return Ok(s);
        });
    OnPlayer(
        "PUT", "/api/v1/profile/notify", [account](const Request &r, const QString &, const QStringList &) {
            QJsonArray kinds = account->settings["notify"].toArray();
            for (const auto &sent : Body(r)["prefs"].toArray())
                for (auto kind : kinds) {
                    QJsonObject k = kind.toObject();
                    if (k["type"] == sent.toObject()["type"]) {
                        k["inApp"] = sent.toObject()["inApp"];
                        k["push"] = sent.toObject()["push"];
                        kind = k;
                    }
                }
            account->settings["notify"] = kinds;
            return Ok(QJsonObject {});
        });
    OnPlayer("POST", "/api/v1/profile/password",
        [this](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            if (_passwords.value(player) != b["old"].toString())
                return Error(403, "bad_password", QStringLiteral("كلمة المرور الحالية غير صحيحة."));
            if (b["new"].toString().size() < 8)
                return Error(422, "password_weak", QStringLiteral("كلمة المرور الجديدة قصيرة."));
            _passwords.insert(player, b["new"].toString());
            return Ok(QJsonObject {});
        });
    OnPlayer("POST", "/api/v1/profile/email",
        [this, account](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            if (_passwords.value(player) != b["password"].toString())
                return Error(403, "bad_password", QStringLiteral("كلمة المرور غير صحيحة."));
            if (!b["email"].toString().contains(u'@'))
                return Error(422, "email_invalid", QStringLiteral("البريد غير صالح."));
            account->settings["email"] = b["email"];
            return Ok(QJsonObject {});
        });
    OnPlayer("POST", "/api/v1/profile/deletion",
        [this, account](const Request &r, const QString &player, const QStringList &) {
            if (_passwords.value(player) != Body(r)["password"].toString())
                return Error(403, "bad_password", QStringLiteral("كلمة المرور غير صحيحة."));
            account->deletionAt = Now() + 3 * 86400;
            return Ok(QJsonObject {});
        });
    OnPlayer("DELETE", "/api/v1/profile/deletion",
        [account](const Request &, const QString &, const QStringList &) {
            account->deletionAt = -1;
            return NoContent();
        });
    OnPlayer("GET", "/api/v1/me/identities", [](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "hasPassword", true },
            { "available", QJsonObject { { "google", true }, { "facebook", true } } },
            { "linked",
                QJsonArray { QJsonObject { { "provider", "google" }, { "email", "demo@example.com" },
                    { "linkedAt", 1766000000 } } } } });
    });
}
