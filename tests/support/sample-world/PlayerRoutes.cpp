// The player's own routes: the account, profile and settings screens.
#include "SampleWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

// Registers the request handlers for the signed-in player's own data, directly here and through
// the four calls at the end. A handler gets the request, the player's name and the values that
// filled the `{}` parts of its path, and returns a reply. State that must last between requests
// sits in shared pointers copied into the handlers, so a save in one handler shows in a later read
// by another. Passwords and sitter sessions are members of the world instead, since several of
// these methods need them. Handlers that capture `this` need the world to outlive them.
void SampleWorld::AddPlayerRoutes()
{
    OnPlayer("GET", "/api/v1/me", [this](const Request &r, const QString &player, const QStringList &) {
        // The fields below are set on this local object, so the sitter fields of one reply do not
        // carry over into the next.
        QJsonObject me = Load("me");
        me["name"] = player;
        // Seven is the length of "Bearer " with its space, so what remains is the bare token. A
        // header of seven bytes or fewer leaves an empty token.
        const QString token = QString::fromUtf8(r.Header("Authorization").mid(7));
        // The map goes from access token to the name of the player who opened the sitting session;
        // POST sitting/{} fills it. An ordinary session is not in it and gets neither field from
        // here.
        if (SitterSessions.contains(token)) {
            me["sitterId"] = 77;
            me["sitterName"] = SitterSessions.value(token);
        }
        me["selectedVillageId"] = SelectedVillage;
        me["serverTime"] = Now();
        return Ok(me);
    });

    // The world's pages: news that leads from a text to a poll and then to nothing, a round
    // still running, the villages overview of the gold club and the guide book.
    auto newsStage = std::make_shared<int>(0);
    // Reading does not advance the stage, so polling repeats the same answer until one of the two
    // POST routes below moves it. The three lambdas copy the pointer, not the number, and so see
    // the same stage.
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
    // Taking the maximum keeps a late or repeated read from reopening the poll: stage 0 becomes 1,
    // while stage 2 stays 2.
    OnPlayer("POST", "/api/v1/news/read", [newsStage](const Request &, const QString &, const QStringList &) {
        *newsStage = std::max(*newsStage, 1);
        return Ok(QJsonObject {});
    });
    // The body is not looked at, and the stage jumps to 2 from wherever it was, so a vote sent at
    // stage 0 skips the poll.
    OnPlayer("POST", "/api/v1/news/vote", [newsStage](const Request &, const QString &, const QStringList &) {
        *newsStage = 2;
        return Ok(QJsonObject {});
    });
    OnPlayer("GET", "/api/v1/over", [](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "over", false } });
    });
    // Loaded inside the handler because nothing here edits it; the profile and settings are loaded
    // once at registration instead, so that their edits last.
    OnPlayer("GET", "/api/v1/overview",
        [this](const Request &, const QString &, const QStringList &) { return Ok(Load("overview")); });
    OnPlayer("GET", "/api/v1/help",
        [this](const Request &, const QString &, const QStringList &) { return Ok(Load("help")); });

    // None of these four reads the shared state another one creates. What they have in common goes
    // through world members: AddProfileRoutes changes a password, for example, and
    // AddAccountSectionRoutes copies it to a new name.
    AddProfileRoutes();
    AddGuideRoutes();
    AddStatisticsRoutes();
    AddAccountSectionRoutes();
}

// The player card, its editor and the settings page: saves change what the next reads return,
// a new password signs in, and a deletion request starts its countdown.
void SampleWorld::AddProfileRoutes()
{
    // One instance serves whichever player is signed in: the handlers do not key it by name, so an
    // edit made under one name shows under another.
    struct Account {
        QJsonObject card;
        // Holds the "notify" array and the "email" that the routes below rewrite. The remaining
        // deletion time is worked out on reading and is not stored here.
        QJsonObject settings;
        // An absolute time in seconds, or -1 when no deletion is pending. Test for a negative
        // value, not for zero.
        qint64 deletionAt = -1;
    };
    // Filled once, at registration. Loading inside the handlers would throw away the edits made by
    // earlier requests.
    auto account = std::make_shared<Account>();
    account->card = Load("profile");
    account->settings = Load("settings");

    // The settings, vacation and respawn paths have the same shape as this pattern. A change to
    // how routes are matched or ordered must keep them from ending up here, where "settings" would
    // be taken for an id and get a 404.
    OnPlayer("GET", "/api/v1/profile/{}",
        [this, account](const Request &, const QString &player, const QStringList &a) {
            const QString uid = a.value(0);
            // Both ids stand for the caller's own card. 77 is also the target id that the players
            // ranking gives the caller's row, so following that row leads back here.
            if (uid == QLatin1String("0") || uid == QLatin1String("77")) {
                // A copy, so the caller's name goes into the reply without being written to the
                // shared card.
                QJsonObject card = account->card;
                card["name"] = player;
                return Ok(card);
            }
            QJsonObject other = Load("profile-other");
            // The ids are compared as text, so for an id of 5 the path value "5" matches while
            // "05" or "abc" gets the 404.
            if (uid != QString::number(other["id"].toInteger()))
                return Error(404, "not_found", QStringLiteral("لا يوجد لاعب بهذا الرقم."));
            return Ok(other);
        });
    // A partial update: a listed key that is absent keeps its old value, and a key outside the
    // list is ignored without an error. Values are stored with the JSON type they were sent in.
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
            // The stored time is turned into seconds left. Right after a request it gives 259200,
            // and 100 seconds later 259100. Once the time has passed it stays at 0, because -1 is
            // kept for "no deletion pending".
            s["deletionSeconds"]
                = account->deletionAt < 0 ? -1 : std::max<qint64>(0, account->deletionAt - Now());
            return Ok(s);
        });
    // Sent entries are matched to stored ones by "type". A type that is not stored is skipped
    // rather than added, and stored types that were not sent keep their switches.
    OnPlayer(
        "PUT", "/api/v1/profile/notify", [account](const Request &r, const QString &, const QStringList &) {
            // toArray() returns a separate array, so the changes reach the settings only through
            // the assignment after the loops.
            QJsonArray kinds = account->settings["notify"].toArray();
            for (const auto &sent : Body(r)["prefs"].toArray())
                for (auto kind : kinds) {
                    QJsonObject k = kind.toObject();
                    if (k["type"] == sent.toObject()["type"]) {
                        k["inApp"] = sent.toObject()["inApp"];
                        k["push"] = sent.toObject()["push"];
                        // `kind` is a reference object into `kinds`, so this assignment writes the
                        // edited copy back into the array. Declaring it as a QJsonValue would lose
                        // the change.
                        kind = k;
                    }
                }
            account->settings["notify"] = kinds;
            return Ok(QJsonObject {});
        });
    // The old password is checked before the new one's length, so a request wrong in both ways
    // gets "bad_password". The length is counted in UTF-16 units: 7 is refused and 8 is accepted.
    OnPlayer("POST", "/api/v1/profile/password",
        [this](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            if (_passwords.value(player) != b["old"].toString())
                return Error(403, "bad_password", QStringLiteral("كلمة المرور الحالية غير صحيحة."));
            if (b["new"].toString().size() < 8)
                return Error(422, "password_weak", QStringLiteral("كلمة المرور الجديدة قصيرة."));
            // The email and deletion routes compare with this same entry, so they ask for the new
            // password from the next request on.
            _passwords.insert(player, b["new"].toString());
            return Ok(QJsonObject {});
        });
    OnPlayer("POST", "/api/v1/profile/email",
        [this, account](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            if (_passwords.value(player) != b["password"].toString())
                return Error(403, "bad_password", QStringLiteral("كلمة المرور غير صحيحة."));
            // The presence of an '@' is the whole test, and it runs after the password check. A
            // refused request leaves the stored address as it was.
            if (!b["email"].toString().contains(u'@'))
                return Error(422, "email_invalid", QStringLiteral("البريد غير صالح."));
            account->settings["email"] = b["email"];
            return Ok(QJsonObject {});
        });
    OnPlayer("POST", "/api/v1/profile/deletion",
        [this, account](const Request &r, const QString &player, const QStringList &) {
            if (_passwords.value(player) != Body(r)["password"].toString())
                return Error(403, "bad_password", QStringLiteral("كلمة المرور غير صحيحة."));
            // Three days, 259200 seconds, counted from this request. Asking again while a deletion
            // is pending starts the countdown anew.
            account->deletionAt = Now() + 3 * 86400;
            return Ok(QJsonObject {});
        });
    OnPlayer("DELETE", "/api/v1/profile/deletion",
        [account](const Request &, const QString &, const QStringList &) {
            // Back to the "none pending" value. Cancelling when nothing is pending changes nothing
            // and gets the same reply.
            account->deletionAt = -1;
            return NoContent();
        });
    // Fixed data that covers both cases a client has to show: one provider that is available and
    // already linked, and one that is available but not linked.
    OnPlayer("GET", "/api/v1/me/identities", [](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "hasPassword", true },
            { "available", QJsonObject { { "google", true }, { "facebook", true } } },
            { "linked",
                QJsonArray { QJsonObject { { "provider", "google" }, { "email", "demo@example.com" },
                    { "linkedAt", 1766000000 } } } } });
    });
}

// The task guide: a task that asks for coordinates, then a list of daily supplies with a claim,
// a countdown of a few seconds and done rows, then the end of the guide.
void SampleWorld::AddGuideRoutes()
{
    // 0 while the coordinates are asked for, 1 while row 2 waits to be claimed, 2 once it has been
    // claimed. It moves forward only, one step per request.
    auto stage = std::make_shared<int>(0);
    // Set when the coordinates are accepted. Its starting 0 is not used before then, because stage
    // 0 returns ahead of the countdown.
    auto timerEnds = std::make_shared<qint64>(0);
    // One route both reads and acts: a body without "answer" just returns the present state, and
    // one with it may advance the stage first.
    OnPlayer("POST", "/api/v1/guide",
        [this, stage, timerEnds](const Request &r, const QString &, const QStringList &) {
            const QJsonObject body = Body(r);
            // Presence is tested apart from the text, so an empty answer at stage 0 still counts
            // as a wrong one, while a missing answer shows the task.
            const bool answered = body.contains(QLatin1String("answer"));
            const QString answer = body["answer"].toString();
            // The duration grows with the step, so row 3 reads "6:00:00". It is display text; the
            // countdown is carried by `seconds`.
            auto row = [](int step, const QString &status, qint64 seconds) {
                return QJsonObject { { "step", step }, { "reward", QStringLiteral("٢٥٠ من كلّ مورد") },
                    { "duration", QStringLiteral("%1:00:00").arg(step * 2) }, { "status", status },
                    { "seconds", seconds } };
            };
            // The coordinates must match exactly, written as x|y. A right answer falls through to
            // the list below in the same reply. The else keeps that request from also counting as
            // the claim.
            if (*stage == 0 && answered) {
                if (answer != QLatin1String("12|-7"))
                    return Error(422, "wrong_answer", QStringLiteral("ليست هذه عاصمتك، انظر إلى الخريطة."));
                *stage = 1;
                *timerEnds = Now() + 8;
            } else if (*stage == 1 && answer == QLatin1String("y")) {
                *stage = 2;
            }
            if (*stage == 0)
                return Ok(QJsonObject { { "status", "task" }, { "task", 3 },
                    { "title", QStringLiteral("أين عاصمتك؟") },
                    { "text",
                        QStringLiteral(
                            "كلّ قائد يعرف موقع عاصمته على الخريطة. افتح الخريطة وابحث عن قرية النخيل.") },
                    { "order", QStringLiteral("اكتب إحداثيّات عاصمتك.") },
                    { "reward", QStringLiteral("يوم من بلس") },
                    { "rewardResources", QJsonArray { 200, 180, 150, 90 } }, { "input", "coords" } });
            // Eight seconds at first, then down to 0, where it stays.
            const qint64 left = std::max<qint64>(0, *timerEnds - Now());
            // Row 2 changes when "y" is sent and row 3 when the countdown ends, independently of
            // each other. Rows 1 and 4 do not change.
            QJsonArray rows { row(1, "done", 0), row(2, *stage == 1 ? "claim" : "done", 0),
                row(3, left > 0 ? "timer" : "claim", left), row(4, "later", 0) };
            // The end needs both the claim and the finished countdown. Claiming after 3 seconds
            // still shows the list with 5 seconds left; claiming after 10 seconds ends the guide
            // in that same reply.
            if (*stage >= 2 && left <= 0)
                return Ok(QJsonObject { { "status", "done" }, { "finished", *stage == 2 } });
            return Ok(QJsonObject { { "status", "list" }, { "title", QStringLiteral("التوريدات اليوميّة") },
                { "text", QStringLiteral("يصلك توريد جديد كلّ بضع ساعات؛ استلمه قبل أن يفوت.") },
                { "rows", rows }, { "continue", answered } });
        });
}

// The rankings: every tab answers with its own shape; the players table holds the demo row.
void SampleWorld::AddStatisticsRoutes()
{
    OnPlayer("GET", "/api/v1/statistics", [](const Request &r, const QString &player, const QStringList &) {
        const QUrlQuery query(r.Query);
        // A missing or unreadable number becomes 0, so a request without parameters gets the first
        // page of the players table.
        const int tab = query.queryItemValue(QStringLiteral("t")).toInt();
        qint64 page = query.queryItemValue(QStringLiteral("p")).toLongLong();
        const qint64 tribe = query.queryItemValue(QStringLiteral("tb")).toLongLong();
        const qint64 rank = query.queryItemValue(QStringLiteral("rank")).toLongLong();
        // The name is not searched for: a non-empty one just opens the page that holds the
        // caller's own rank.
        const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
        // The medal countdown is fixed at 183725 seconds: 2 days, 3 hours, 2 minutes and 5
        // seconds. The tribe is echoed back and does not filter the rows.
        QJsonObject reply { { "tab", tab }, { "tribe", tribe }, { "nextMedals", 2 * 86400 + 3 * 3600 + 125 },
            { "kavrolRaised", false } };
        // The row shape shared by the weekly boxes and the paged table.
        auto rowOf = [](qint64 rank, const QString &kind, qint64 target, const QJsonArray &cells, bool mine) {
            return QJsonObject { { "rank", rank }, { "kind", kind }, { "targetId", target },
                { "cells", cells }, { "selected", mine } };
        };
        // This tab returns early with "lines" in place of columns, rows and pages. The values are
        // text that already contains its separators.
        if (tab == 4) {
            reply["title"] = QStringLiteral("إحصائيّات العالم");
            reply["lines"] = QJsonArray {
                QJsonObject { { "section", "اللاعبون" }, { "name", "المسجّلون" }, { "value", "1,284" } },
                QJsonObject { { "section", "اللاعبون" }, { "name", "النشطون اليوم" }, { "value", "611" } },
                QJsonObject { { "section", "القبائل" }, { "name", "الرومان" }, { "value", "402" } },
                QJsonObject { { "section", "القبائل" }, { "name", "الجرمان" }, { "value", "455" } },
                QJsonObject { { "section", "القبائل" }, { "name", "الإغريق" }, { "value", "427" } },
            };
            return Ok(reply);
        }
        // Both tabs return boxes: 5 lists players and 8 lists alliances.
        if (tab == 5 || tab == 8) {
            reply["title"] = QStringLiteral("أفضل 10 هذا الأسبوع");
            QJsonArray boxes;
            const QStringList titles { "المهاجمون", "المدافعون", "المتقدّمون", "النهّابون" };
            for (int i = 0; i < titles.size(); ++i) {
                QJsonArray rows;
                // The score falls as the rank number rises: in the first box from 5 * 731 = 3655
                // down to 731. Later boxes add 17 per box so that they differ. Rank 4 is marked as
                // the caller's in the player version alone.
                for (int j = 1; j <= 5; ++j)
                    rows.append(rowOf(j, tab == 5 ? "player" : "alliance", 40 + j,
                        { QStringLiteral("%1 %2").arg(tab == 5 ? "لاعب" : "تحالف").arg(j),
                            QString::number((6 - j) * 731 + i * 17) },
                        tab == 5 && j == 4));
                boxes.append(
                    QJsonObject { { "title", titles[i] }, { "valueLabel", "النقاط" }, { "rows", rows } });
            }
            reply["boxes"] = boxes;
            return Ok(reply);
        }
        const qint64 pages = 5;
        const qint64 ownRank = 37;
        qint64 first = 0;
        // A rank wins over a name. Rank 23 gives first = 22 and page 2, which shows ranks 21 to
        // 30. A name alone, or a negative page, leads to page 3, where rank 37 is.
        if (!name.isEmpty() || rank > 0) {
            first = rank > 0 ? rank - 1 : ownRank - 1;
            page = first / 10;
        } else if (page < 0) {
            page = (ownRank - 1) / 10;
        }
        // Keeps an oversized request on the last page: rank 400 works out as page 39 and becomes
        // 4.
        page = std::clamp<qint64>(page, 0, pages - 1);
        const QStringList titles { "أقوى اللاعبين", "أقوى التحالفات", "أكبر القرى", "أقوى الأبطال" };
        // The remainder of a negative tab can be negative too; value() then falls back to the
        // first title instead of indexing out of range.
        reply["title"] = titles.value(tab % 4, titles[0]);
        reply["page"] = page;
        reply["pages"] = pages;
        QJsonArray columns;
        QJsonArray rows;
        // The kind decides the columns, the cells, the target ids and whether a row can be the
        // caller's. Tabs not named here use the player table.
        const QString kind = tab == 1 || tab == 9 || tab == 10 ? "alliance" : tab == 2 ? "village" : "player";
        columns = kind == "alliance" ? QJsonArray { "التحالف", "الأعضاء", "النقاط" }
            : kind == "village"      ? QJsonArray { "القرية", "اللاعب", "السكّان" }
                                     : QJsonArray { "اللاعب", "التحالف", "السكّان" };
        // Pages count from 0 and ranks from 1, so page 3 covers ranks 31 to 40.
        for (qint64 i = page * 10 + 1; i <= page * 10 + 10; ++i) {
            const bool mine = kind == "player" && i == ownRank;
            const QString who = mine ? player : QStringLiteral("لاعب %1").arg(i);
            // The figures fall with the rank and stay positive up to rank 50. An alliance's member
            // count, 60 - i, would reach 0 at rank 60, so adding pages needs other formulas.
            QJsonArray cells = kind == "alliance" ? QJsonArray { QStringLiteral("تحالف %1").arg(i),
                QString::number(60 - i), QString::number(90000 - i * 1500) }
                : kind == "village"
                ? QJsonArray { QStringLiteral("قرية %1").arg(i), who, QString::number(1200 - i * 11) }
                : QJsonArray { who, "فرسان الصحراء", QString::number(2000 - i * 23) };
            rows.append(rowOf(i, kind, kind == "village" ? 1000 + i : mine ? 77 : 100 + i, cells, mine));
        }
        reply["columns"] = columns;
        reply["rows"] = rows;
        // Sent with any page of the players table, including those that do not contain the
        // caller's row.
        if (kind == "player")
            reply["selectedRank"] = ownRank;
        return Ok(reply);
    });
}

// The settings page's account sections: sitting for another player (a session of the owner's
// account that GET me reports as sat), vacation and evasion, and starting over with a new account.
void SampleWorld::AddAccountSectionRoutes()
{
    // Shared by the vacation and evasion routes. The times are absolute seconds and mean something
    // only while `away` is true.
    struct Away {
        bool away = false;
        qint64 from = 0;
        qint64 until = 0;
        bool evasion = true;
    };
    auto away = std::make_shared<Away>();
    OnPlayer("GET", "/api/v1/sitting", [](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "avatars",
            QJsonArray { QJsonObject { { "playerId", 93 }, { "name", "Rania" }, { "rights", "0110" },
                             { "allowance", 9 }, { "canSit", true } },
                QJsonObject { { "playerId", 94 }, { "name", "Khaled" }, { "rights", "1000" },
                    { "allowance", 2 }, { "canSit", false } } } } });
    });
    OnPlayer(
        "POST", "/api/v1/sitting/{}", [this](const Request &, const QString &player, const QStringList &a) {
            // 93 is the one avatar that GET sitting lists with canSit true; the two must be kept
            // in step.
            if (a.value(0) != QLatin1String("93"))
                return Error(403, "cannot_sit", QStringLiteral("لا يمكنك دخول هذا الحساب الآن."));
            const Reply reply = Tokens(QStringLiteral("Rania"));
            // The token is read back out of the finished reply so that GET me can recognise the
            // session. The stored name is the caller, the one who sits, not the account being
            // entered.
            SitterSessions.insert(
                QJsonDocument::fromJson(reply.Body).object()["accessToken"].toString(), player);
            return reply;
        });
    // Nothing is stored; a non-empty name is enough for success.
    OnPlayer("POST", "/api/v1/profile/agents", [](const Request &r, const QString &, const QStringList &) {
        if (Body(r)["name"].toString().isEmpty())
            return Error(422, "name_missing", QStringLiteral("اكتب اسم الوكيل."));
        return Ok(QJsonObject {});
    });
    OnPlayer("DELETE", "/api/v1/profile/agents/{}",
        [](const Request &, const QString &, const QStringList &) { return NoContent(); });
    OnPlayer("DELETE", "/api/v1/profile/agent-for/{}",
        [](const Request &, const QString &, const QStringList &) { return NoContent(); });
    // abortFrom is derived as two days, 172800 seconds, after the start. Before a first vacation
    // the start is 0, so a client should look at "away" before using the times.
    OnPlayer(
        "GET", "/api/v1/profile/vacation", [away](const Request &, const QString &, const QStringList &) {
            return Ok(QJsonObject { { "away", away->away }, { "from", away->from }, { "until", away->until },
                { "abortFrom", away->from + 2 * 86400 }, { "abortGold", 20 }, { "nextFrom", 0 },
                { "minDays", 2 }, { "maxDays", 14 }, { "daysLeft", 12 },
                { "conditions",
                    QJsonArray { QJsonObject { { "code", "no_attacks" },
                                     { "text", QStringLiteral("لا هجمات قادمة") }, { "met", true } },
                        QJsonObject { { "code", "no_wonder" }, { "text", QStringLiteral("لا تملك معجزة") },
                            { "met", true } } } } });
        });
    OnPlayer("POST", "/api/v1/profile/vacation",
        [this, away](const Request &r, const QString &, const QStringList &) {
            // A missing or non-numeric value becomes 0 and is refused. The upper limit of 12 is
            // the "daysLeft" the GET reports, not its "maxDays".
            const qint64 days = Body(r)["days"].toInteger();
            if (days < 2 || days > 12)
                return Error(422, "bad_days", QStringLiteral("مدّة غير مسموحة."));
            away->away = true;
            away->from = Now();
            away->until = Now() + days * 86400;
            return Ok(QJsonObject { { "away", true } });
        });
    // Clears just the flag; the old start and end remain in the GET reply.
    OnPlayer(
        "DELETE", "/api/v1/profile/vacation", [away](const Request &, const QString &, const QStringList &) {
            away->away = false;
            return Ok(QJsonObject { { "away", false } });
        });
    OnPlayer("GET", "/api/v1/evasion", [away](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "on", away->evasion } });
    });
    OnPlayer("POST", "/api/v1/evasion", [away](const Request &r, const QString &, const QStringList &) {
        // A missing or non-boolean "on" reads as false and switches evasion off.
        away->evasion = Body(r)["on"].toBool();
        return Ok(QJsonObject {});
    });
    // The word sent here is the one the POST below compares with, so the two literals must change
    // together.
    OnPlayer("GET", "/api/v1/profile/respawn", [](const Request &, const QString &, const QStringList &) {
        return Ok(QJsonObject { { "confirmWord", QStringLiteral("وداعًا") },
            { "conditions",
                QJsonArray { QJsonObject { { "code", "age" },
                                 { "text", QStringLiteral("مضى أسبوع على التسجيل") }, { "met", true } },
                    QJsonObject { { "code", "alliance" }, { "text", QStringLiteral("لست في تحالف") },
                        { "met", true } } } } });
    });
    OnPlayer("POST", "/api/v1/profile/respawn",
        [this](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            if (b["confirm"].toString() != QStringLiteral("وداعًا"))
                return Error(422, "confirm_word", QStringLiteral("اكتب كلمة التأكيد كما هي."));
            // The new name is trimmed first; if it is blank or equal to the present one, a suffix
            // makes it different, as in "demo" to "demo-2".
            QString name = b["name"].toString().trimmed();
            if (name.isEmpty() || name == player)
                name = player + QStringLiteral("-2");
            // Lets the new name sign in with the password the player already has. The entry under
            // the old name stays.
            _passwords.insert(name, _passwords.value(player));
            return Tokens(name);
        });
}
