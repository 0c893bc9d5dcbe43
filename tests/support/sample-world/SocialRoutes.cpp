// Messages, reports, chat and the alliance.
#include "SampleWorld.h"

#include <QDateTime>
#include <QLocale>
#include <QUrlQuery>

#include <memory>

namespace {

// The chat of the sample world: two channels, a few players, one of them ignored.
struct ChatWorld {
    // A chat line as stored: the JSON holds the sender's text and identity, while the channel and
    // the votes stay outside it because View has to work out what a given player may see of them.
    struct Line {
        QJsonObject Json;
        QString Channel;
        QHash<QString, int> Votes; // voter -> 1 or -1
    };
    // Kept in the order of adding, which is also ascending id order. A deleted line is flagged and
    // not taken out, so replies keep a valid target.
    QList<Line> Lines;
    // Pairs of player id and name. The name is stored as well so that the list can be shown
    // without searching the lines again.
    QList<QPair<qint64, QString>> Ignored;
    // Ids start at 1, which leaves 0 free to mean "no line" in replyTo and since.
    qint64 NextId = 1;

    void Add(const QString &channel, QJsonObject line)
    {
        // Overwrites an id the caller may have put in the line, so the counter stays the one
        // source of ids.
        line["id"] = NextId++;
        Lines.append({ line, channel, {} });
    }
    // Returns a pointer into Lines so that the vote and delete routes can change the line in
    // place. It is good only until Lines next changes, because Add may move the elements. An
    // unknown id gives nullptr, and so does 0.
    Line *Find(qint64 id)
    {
        for (Line &l : Lines)
            if (l.Json["id"].toInteger() == id)
                return &l;
        return nullptr;
    }
    // Used by the chat listing and by Latest, so an ignored player's lines neither appear nor
    // raise the newest id.
    bool IsIgnored(qint64 player) const
    {
        for (const auto &[id, name] : Ignored)
            if (id == player)
                return true;
        return false;
    }
    // The line as the player sees it.
    QJsonObject View(const Line &l, const QString &player) const
    {
        // Works on a copy: the totals and the player-dependent fields below must not end up in the
        // stored line.
        QJsonObject o = l.Json;
        // The stored numbers are a starting count to which the recorded votes are added. A line
        // seeded with 3 likes and given one upvote shows 4, while the stored 3 stays as it is.
        qint64 likes = o["likes"].toInteger(), dislikes = o["dislikes"].toInteger();
        for (auto it = l.Votes.begin(); it != l.Votes.end(); ++it)
            (it.value() > 0 ? likes : dislikes) += 1;
        o["likes"] = likes;
        o["dislikes"] = dislikes;
        // 0 tells the client that this player has not voted.
        o["myVote"] = l.Votes.value(player, 0);
        // Ownership is decided by the stored account name, not by the numeric player id.
        const bool mine = o["playerName"].toString() == player;
        o["mine"] = mine;
        if (mine)
            o["relation"] = "own";
        // A mention is the player's name after an '@', as in "@demo". One's own lines do not
        // count, so writing one's own name raises no mention.
        o["mentionsMe"] = !mine && o["text"].toString().contains(QLatin1Char('@') + player);
        // Must come after the checks above, which need this field. The client gets the display
        // name in "name" instead.
        o.remove("playerName");
        return o;
    }
    // The highest id visible in the channel, or 0 if there is none. Skipping ignored players
    // matters: otherwise the newest id would point at a line the listing withholds, and a client
    // could wait for it in vain.
    qint64 Latest(const QString &channel) const
    {
        qint64 latest = 0;
        for (const Line &l : Lines)
            if (l.Channel == channel && !IsIgnored(l.Json["playerId"].toInteger()))
                latest = std::max(latest, l.Json["id"].toInteger());
        return latest;
    }
    // Goes through View so that the rule for what counts as a mention stands in one place. Gives 0
    // when there is none.
    qint64 Mention(const QString &channel, const QString &player) const
    {
        qint64 mention = 0;
        for (const Line &l : Lines)
            if (l.Channel == channel && View(l, player)["mentionsMe"].toBool())
                mention = std::max(mention, l.Json["id"].toInteger());
        return mention;
    }
};

// Builds a line without an id; ChatWorld::Add supplies that. The tribe is derived from the player
// id and falls between 1 and 3 for ids from 0 up: 21 gives 1 and 34 gives 2.
QJsonObject Said(qint64 player, const QString &name, const QString &text, qint64 at, QJsonObject more = {})
{
    QJsonObject o { { "playerId", player }, { "playerName", name }, { "name", name }, { "text", text },
        { "at", at }, { "tribe", 1 + int(player % 3) }, { "relation", "" }, { "alliance", "" } };
    // Runs after the defaults, so a caller's value replaces them, for example "war" over the empty
    // relation.
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The post of the sample world: two boxes, an address book and the battle reports.
struct PostWorld {
    // Letters are built by listing their values in this order, so moving or inserting a field
    // means changing those places too.
    struct Letter {
        qint64 Id;
        // True for received letters, false for sent ones. Both kinds share one list and one id
        // sequence.
        bool Inbox;
        QString Player;
        QString Subject;
        QString Body;
        bool Read;
        qint64 At;
    };
    QList<Letter> Letters;
    QList<QPair<qint64, QString>> Friends;
    QList<QJsonObject> Reports; // each with "read"
    qint64 NextLetter = 1;
    static constexpr int PageSize = 8;

    // Sent letters are left out, whatever their read flag says. Adding a bool adds 1 or 0.
    int UnreadLetters() const
    {
        int n = 0;
        for (const Letter &l : Letters)
            n += l.Inbox && !l.Read;
        return n;
    }
    // A report without a "read" field counts as unread, because toBool() gives false for a missing
    // value.
    int UnreadReports() const
    {
        int n = 0;
        for (const QJsonObject &r : Reports)
            n += !r["read"].toBool();
        return n;
    }
};

// The C locale keeps the digits and names the same whatever the system language is. The time is
// shown in the machine's local time zone, so the text can differ between machines.
QString Stamp(qint64 at, const char *format)
{
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(at), QString::fromLatin1(format));
}

// One side of a battle report. The numbers pass through unchecked, so the -1 used in the scouting
// report reaches the client as it is.
QJsonObject Army(std::initializer_list<std::tuple<int, const char *, qint64, qint64>> troops, qint64 hero = 0,
    qint64 heroDead = 0)
{
    QJsonArray list;
    for (const auto &[id, name, number, dead] : troops)
        list.append(QJsonObject {
            { "troopId", id }, { "name", QString::fromUtf8(name) }, { "number", number }, { "dead", dead } });
    return { { "troops", list }, { "hero", hero }, { "heroDead", heroDead } };
}

// Broadcasts (the demo player may post them), the task queue's statistics and the notifications.
void AddNoticeRoutes(SampleWorld &world)
{
    // Shared by the broadcast handlers below, which outlive this function. They also hold `world`
    // by reference, so the world must outlive them too.
    struct Casts {
        QList<QJsonObject> List; // newest first
        qint64 NextId = 1;
    };
    auto casts = std::make_shared<Casts>();
    // Fixes the seed times relative to registration. Handlers that must follow the clock call
    // world.Now() themselves.
    const qint64 now = world.Now();
    // Each new entry goes to the front, so the seeds below are added from oldest to newest to end
    // up newest first.
    auto add
        = [casts](const QString &kind, const QString &title, const QString &body, qint64 from, qint64 to) {
              casts->List.prepend(QJsonObject { { "id", casts->NextId++ }, { "kind", kind },
                  { "title", title }, { "body", body }, { "startsAt", from }, { "endsAt", to } });
          };
    // At registration the first two broadcasts have already ended and the last two are running, so
    // the active and recent lists differ from the start.
    add("round", "بدأ اليوم الثاني عشر", "تُفتح الواحات الكبيرة غدًا.", now - 86400 * 2, now - 86400);
    add("medals", "أوسمة الأسبوع", "فاز سامي بوسام المهاجم الأوّل.", now - 86400, now - 3600);
    add("war", "ذئاب تعلن الحرب على نسور", "", now - 7200, now + 86400);
    add("admin", "صيانة قصيرة الليلة", "يتوقّف الخادم عشر دقائق عند الثانية.", now - 1800, now + 43200);
    // The lists are worked out per request, so a broadcast leaves "active" when its end time
    // comes, with no timer involved.
    auto page = [casts, &world] {
        const qint64 at = world.Now();
        QJsonArray active, recent;
        for (const QJsonObject &b : casts->List) {
            recent.append(b);
            // The start counts as active and the end does not. That is why setting the end to the
            // present second is enough to stop a broadcast.
            if (b["startsAt"].toInteger() <= at && at < b["endsAt"].toInteger())
                active.append(b);
        }
        return SampleWorld::Ok({ { "active", active }, { "recent", recent }, { "canPost", true } });
    };
    world.OnPlayer("GET", "/api/v1/broadcasts",
        [page](const SampleWorld::Request &, const QString &, const QStringList &) { return page(); });
    world.OnPlayer("POST", "/api/v1/broadcasts",
        [casts, &world](const SampleWorld::Request &r, const QString &, const QStringList &) {
            const QJsonObject b = SampleWorld::Body(r);
            const QString title = b["title"].toString().trimmed();
            if (title.isEmpty())
                return SampleWorld::Error(422, "empty", QStringLiteral("اكتب عنوان الإعلان."));
            // Read as a fraction, so 0.5 gives 1800 seconds. A missing value becomes 0 and is
            // refused, and 720 hours, or 30 days, is still accepted.
            const double hours = b["hours"].toDouble();
            if (!(hours > 0 && hours <= 720))
                return SampleWorld::Error(422, "hours", QStringLiteral("المدّة بين ساعة وثلاثين يومًا."));
            // One reading of the clock serves both the start and the end, so the length is exactly
            // the one asked for.
            const qint64 at = world.Now();
            casts->List.prepend(QJsonObject { { "id", casts->NextId++ }, { "kind", b["kind"].toString() },
                { "title", title }, { "body", b["body"].toString() }, { "startsAt", at },
                { "endsAt", at + qint64(hours * 3600) } });
            return SampleWorld::Ok({});
        });
    world.OnPlayer("DELETE", "/api/v1/broadcasts/{}",
        [casts, &world](const SampleWorld::Request &, const QString &, const QStringList &args) {
            // The loop variable is a reference, which makes the change below act on the stored
            // entry. A path value that is not a number becomes 0 and matches nothing, since ids
            // start at 1.
            for (QJsonObject &b : casts->List)
                if (b["id"].toInteger() == args.value(0).toLongLong()) {
                    // Ends the broadcast instead of erasing it: it drops out of "active" at once
                    // but stays in "recent".
                    b["endsAt"] = world.Now();
                    return SampleWorld::NoContent();
                }
            return SampleWorld::Error(404, "not_found");
        });
    world.OnPlayer("GET", "/api/v1/admin/queue",
        [&world](const SampleWorld::Request &, const QString &, const QStringList &) {
            const qint64 at = world.Now();
            QJsonArray runs;
            // Ten runs, newest first and five seconds apart. The times vary by formula: 30, 67,
            // then 104 milliseconds. The third run is the failed and latest one, which agrees with
            // the totals of 1 failure and 7 seconds below. Runs 0 and 5 carry the pulse flag.
            for (int i = 0; i < 10; ++i)
                runs.append(QJsonObject { { "at", at - i * 5 }, { "milliseconds", 30 + (i * 37) % 90 },
                    { "tasks", 3 + i % 4 }, { "mostLateSeconds", i == 2 ? 7 : 1 }, { "pulses", i % 5 == 0 },
                    { "failed", i == 2 } });
            return SampleWorld::Ok({ { "runs", 86400 }, { "averageMilliseconds", 42 },
                { "longestMilliseconds", 6120 }, { "tasksRun", 1250340 }, { "mostLateSeconds", 7 },
                { "failures", 1 }, { "pulseSeconds", 5 }, { "waiting", 18 }, { "recent", runs } });
        });
    // Fixed times: each poll returns the same two notifications.
    world.OnPlayer(
        "GET", "/api/v1/notify", [now](const SampleWorld::Request &, const QString &, const QStringList &) {
            const qint64 at = now;
            return SampleWorld::OkList({
                QJsonObject { { "type", "attack" }, { "title", "هجوم قادم على قرية النخيل" },
                    { "body", "يصل الجيش بعد 42 دقيقة." }, { "target", "reports" }, { "at", at - 120 } },
                QJsonObject { { "type", "storage" }, { "title", "المخزن ممتلئ" },
                    { "body", "الخشب يضيع في قرية النخيل." }, { "target", "centre" }, { "at", at - 900 } },
            });
        });
}

// The demo player's alliance ("ذئاب", id 5) and its neighbours; the player holds every right
// but writing to the whole alliance.
void AddAllianceRoutes(SampleWorld &world)
{
    struct Alliance {
        // Kept as the JSON object that is sent, so editing it here is enough to change the next
        // GET. Values that depend on each other, such as "members" and "players", must be updated
        // together.
        QJsonObject Own;
        // Keyed by the same id as the object inside. The GET route looks alliances up by key,
        // while diplomacy searches them by tag.
        QHash<qint64, QJsonObject> Others;
        QList<QJsonObject> Bonuses;
        // Lowered by donations; nothing in these routes raises it again.
        qint64 LimitLeft = 25000;
        qint64 NextInvite = 200;
        // Makes GET alliance answer 404 for the player's own alliance. The other routes do not
        // look at it.
        bool Left = false;
    };
    auto a = std::make_shared<Alliance>();
    const qint64 now = world.Now();
    auto member = [](qint64 id, const QString &name, qint64 people, qint64 villages, const QString &title,
                      qint64 rights, qint64 login, qint64 attacks) {
        return QJsonObject { { "id", id }, { "name", name }, { "people", people }, { "villages", villages },
            { "title", title }, { "rights", rights }, { "lastLoginHours", login }, { "attacks", attacks } };
    };
    // Builds an entry for a pact or war. The routes below give the status its meaning: 1 is a pact
    // offered by this alliance, 2 is one that can be accepted, and accepting turns it into 0. Wars
    // are stored with 0.
    auto tie = [](qint64 id, const QString &name, int status = 0) {
        return QJsonObject { { "allianceId", id }, { "name", name }, { "status", status } };
    };
    // The three pacts cover the three statuses, so at the start only the one with id 33 can be
    // accepted. "members" matches the five entries in "players", and the removal route relies on
    // the two being kept equal.
    a->Own = QJsonObject { { "id", 5 }, { "tag", "ذئاب" }, { "name", "فرسان الصحراء" }, { "rank", 3 },
        { "points", 125430 }, { "members", 5 }, { "maxMembers", 60 },
        { "description1", "تحالف من قرى الواحة الشرقيّة.\nنحمي بعضنا ونتاجر بعدل." },
        { "description2", "الاجتماع كلّ مساء في دردشة التحالف." }, { "mine", true }, { "rights", 47 },
        { "players",
            QJsonArray { member(1, "demo", 1250, 3, "القائد", 63, 0, 1),
                member(21, "سامي", 2310, 4, "الدبلوماسيّ", 8, 2, 0), member(63, "هدى", 980, 2, "", 16, 5, 2),
                member(77, "فارس", 640, 1, "مجنّد جديد", 0, 30, 0),
                member(88, "ريم", 1805, 3, "", 0, 1, 0) } },
        { "pacts", QJsonArray { tie(31, "صقور الشمال"), tie(32, "رمال", 1), tie(33, "نجوم الليل", 2) } },
        { "wars", QJsonArray { tie(9, "نسور") } },
        { "invites", QJsonArray { QJsonObject { { "playerId", 90 }, { "name", "باسل" } } } },
        { "events",
            QJsonArray { QJsonObject {
                             { "kind", 1 }, { "text", "انضمّت ريم إلى التحالف." }, { "date", "12/28 09:14" } },
                QJsonObject {
                    { "kind", 2 }, { "text", "أعلن التحالف الحرب على نسور." }, { "date", "12/27 21:40" } },
                QJsonObject { { "kind", 3 }, { "text", "ارتقت مكافأة التجارة إلى المستوى 5." },
                    { "date", "12/25 18:02" } } } } };
    // These two objects answer for the ids that the pacts and wars above point to, and their own
    // ties point back to id 5. Keys they have no use for, such as invites and events, are left
    // out.
    a->Others.insert(31,
        QJsonObject { { "id", 31 }, { "tag", "صقور" }, { "name", "صقور الشمال" }, { "rank", 7 },
            { "points", 80215 }, { "members", 3 }, { "maxMembers", 40 },
            { "description1", "حلفاء ذئاب منذ اليوم الأوّل." }, { "mine", false }, { "rights", 0 },
            { "players",
                QJsonArray { member(101, "خالد", 1500, 2, "القائد", 0, 0, 0),
                    member(102, "منى", 900, 1, "", 0, 0, 0), member(103, "يوسف", 400, 1, "", 0, 0, 1) } },
            { "pacts", QJsonArray { tie(5, "فرسان الصحراء") } } });
    a->Others.insert(9,
        QJsonObject { { "id", 9 }, { "tag", "نسور" }, { "name", "نسور الجبل" }, { "rank", 2 },
            { "points", 190400 }, { "members", 2 }, { "maxMembers", 60 }, { "mine", false }, { "rights", 0 },
            { "players",
                QJsonArray { member(34, "ليلى", 3100, 5, "القائدة", 0, 0, 0),
                    member(35, "عمر", 1200, 2, "", 0, 0, 0) } },
            { "wars", QJsonArray { tie(5, "فرسان الصحراء") } } });
    auto bonus = [](int kind, int level, qint64 donated, qint64 required, qint64 unlockAt) {
        return QJsonObject { { "kind", kind }, { "level", level }, { "donated", donated },
            { "required", required }, { "unlockAt", unlockAt } };
    };
    // Four cases for the donate route: the first and third are open, the second is locked for 90
    // minutes from registration, and the fourth is at level 5 and takes nothing more.
    a->Bonuses = { bonus(1, 2, 18500, 40000, 0), bonus(2, 1, 0, 20000, now + 5400),
        bonus(3, 3, 51000, 60000, 0), bonus(4, 5, 0, 0, 0) };

    // The return type must be written out. Without it the lambda would return a copy, and
    // assignments through own() would be lost.
    auto own = [a]() -> QJsonObject & { return a->Own; };
    // Gives a copy of one of the arrays. A route that changes it has to assign it back through
    // own().
    auto list = [own](const char *key) { return own()[key].toArray(); };
    // Returns the array without the entries whose `key` equals `id`. If none matches, the size is
    // unchanged, which is how the member route recognises an unknown id.
    auto without = [](QJsonArray arr, const char *key, qint64 id) {
        // Goes from the back so that a removal does not shift entries still to be looked at.
        for (qsizetype i = arr.size() - 1; i >= 0; --i)
            if (arr[i].toObject()[key].toInteger() == id)
                arr.removeAt(i);
        return arr;
    };
    // Adds to the front, so the newest event comes first. The date is a word meaning "now" rather
    // than the month/day form of the seeded events.
    auto event = [own](const QString &text) {
        QJsonArray events = own()["events"].toArray();
        events.prepend(QJsonObject { { "kind", 0 }, { "text", text }, { "date", "الآن" } });
        own()["events"] = events;
    };
    using R = SampleWorld::Request;
    using Q = QStringList;
    world.OnPlayer("GET", "/api/v1/alliance", [a](const R &r, const QString &, const Q &) {
        const QUrlQuery q(r.Query);
        // No id and the id 5 both mean the player's own alliance. After leaving, both get
        // "no_alliance".
        if (!q.hasQueryItem("id") || q.queryItemValue("id").toLongLong() == 5)
            return a->Left ? SampleWorld::Error(404, "no_alliance", QStringLiteral("لست عضوًا في تحالف."))
                           : SampleWorld::Ok(a->Own);
        const qint64 id = q.queryItemValue("id").toLongLong();
        return a->Others.contains(id)
            ? SampleWorld::Ok(a->Others.value(id))
            : SampleWorld::Error(404, "not_found", QStringLiteral("لا يوجد تحالف بهذا الرقم."));
    });
    // A full replacement, unlike PUT profile: a description missing from the body becomes empty.
    // The tag and name are trimmed just for the emptiness check and are stored as sent.
    world.OnPlayer("PUT", "/api/v1/alliance", [own, event](const R &r, const QString &, const Q &) {
        const QJsonObject b = SampleWorld::Body(r);
        if (b["tag"].toString().trimmed().isEmpty() || b["name"].toString().trimmed().isEmpty())
            return SampleWorld::Error(422, "empty", QStringLiteral("للتحالف بطاقة واسم."));
        for (const char *key : { "tag", "name", "description1", "description2" })
            own()[key] = b[key].toString();
        event(QStringLiteral("غُيّر اسم التحالف ووصفه."));
        return SampleWorld::NoContent();
    });
    world.OnPlayer("DELETE", "/api/v1/alliance/members/{}",
        [own, list, without, event](const R &, const QString &, const Q &args) {
            const qint64 id = args.value(0).toLongLong();
            // Id 1 is the demo player's own row; leaving has its own route below.
            if (id == 1)
                return SampleWorld::Error(409, "leader", QStringLiteral("لا يمكنك إزالة نفسك."));
            const QJsonArray players = without(list("players"), "id", id);
            // Compared before anything is stored, so an unknown id changes nothing and adds no
            // event.
            if (players.size() == list("players").size())
                return SampleWorld::Error(404, "not_found");
            own()["players"] = players;
            // The count is a separate field and has to follow the list by hand.
            own()["members"] = players.size();
            event(QStringLiteral("أُزيل لاعب من التحالف."));
            return SampleWorld::NoContent();
        });
    // Both fields are replaced, so a missing title becomes empty and missing rights become 0.
    world.OnPlayer(
        "PUT", "/api/v1/alliance/members/{}/role", [own, list](const R &r, const QString &, const Q &args) {
            const QJsonObject b = SampleWorld::Body(r);
            QJsonArray players = list("players");
            for (qsizetype i = 0; i < players.size(); ++i) {
                QJsonObject p = players[i].toObject();
                if (p["id"].toInteger() == args.value(0).toLongLong()) {
                    p["title"] = b["title"].toString();
                    p["rights"] = b["rights"].toInteger();
                    // Two write-backs are needed: the member into the copied array, then that
                    // array into the alliance.
                    players[i] = p;
                    own()["players"] = players;
                    return SampleWorld::NoContent();
                }
            }
            return SampleWorld::Error(404, "not_found");
        });
    world.OnPlayer(
        "POST", "/api/v1/alliance/invites", [a, own, list](const R &r, const QString &, const Q &) {
            // Any name that is not blank is accepted, because there is no list of players to check
            // against.
            const QString name = SampleWorld::Body(r)["name"].toString().trimmed();
            if (name.isEmpty())
                return SampleWorld::Error(422, "no_player", QStringLiteral("لا يوجد لاعب بهذا الاسم."));
            QJsonArray invites = list("invites");
            // Invited players get made-up ids from 200 upwards, clear of the seeded ids. The
            // number is what the DELETE route below expects.
            invites.append(QJsonObject { { "playerId", a->NextInvite++ }, { "name", name } });
            own()["invites"] = invites;
            return SampleWorld::NoContent();
        });
    world.OnPlayer("DELETE", "/api/v1/alliance/invites/{}",
        [own, list, without](const R &, const QString &, const Q &args) {
            // An id that is not in the list leaves it as it was and still gets the success reply.
            own()["invites"] = without(list("invites"), "playerId", args.value(0).toLongLong());
            return SampleWorld::NoContent();
        });
    world.OnPlayer(
        "POST", "/api/v1/alliance/diplomacy", [a, own, list, event](const R &r, const QString &, const Q &) {
            const QJsonObject b = SampleWorld::Body(r);
            // The body calls it "name", but it is compared with the other alliance's short tag.
            // The full name is looked up for the new entry and the event text.
            const QString tag = b["name"].toString().trimmed();
            qint64 id = 0;
            QString name;
            for (auto it = a->Others.begin(); it != a->Others.end(); ++it)
                if (it.value()["tag"].toString() == tag) {
                    id = it.key();
                    name = it.value()["name"].toString();
                }
            // 0 can mean "not found" here because the alliances are stored under 31 and 9.
            if (id == 0)
                return SampleWorld::Error(404, "no_alliance", QStringLiteral("لا يوجد تحالف بهذا الرمز."));
            QJsonArray target = list(b["war"].toBool() ? "wars" : "pacts");
            // A war counts from the moment it is declared, so it gets 0. A pact is just an offer
            // at this point and gets 1.
            target.append(QJsonObject {
                { "allianceId", id }, { "name", name }, { "status", b["war"].toBool() ? 0 : 1 } });
            own()[b["war"].toBool() ? "wars" : "pacts"] = target;
            event(b["war"].toBool() ? QStringLiteral("أعلن التحالف الحرب على ") + name
                                    : QStringLiteral("عرض التحالف ميثاقًا على ") + name);
            return SampleWorld::NoContent();
        });
    world.OnPlayer(
        "POST", "/api/v1/alliance/pacts/{}/accept", [own, list](const R &, const QString &, const Q &args) {
            QJsonArray pacts = list("pacts");
            for (qsizetype i = 0; i < pacts.size(); ++i) {
                QJsonObject p = pacts[i].toObject();
                // The status is part of the test, so a pact this alliance offered itself, or one
                // already in force, cannot be accepted. Accepting the same pact twice therefore
                // gives a 404 the second time.
                if (p["allianceId"].toInteger() == args.value(0).toLongLong() && p["status"].toInt() == 2) {
                    p["status"] = 0;
                    pacts[i] = p;
                    own()["pacts"] = pacts;
                    return SampleWorld::NoContent();
                }
            }
            return SampleWorld::Error(404, "not_found");
        });
    // The status is not looked at, so this one route serves to end a pact, withdraw an offer or
    // turn one down.
    world.OnPlayer("DELETE", "/api/v1/alliance/pacts/{}",
        [own, list, without](const R &, const QString &, const Q &args) {
            own()["pacts"] = without(list("pacts"), "allianceId", args.value(0).toLongLong());
            return SampleWorld::NoContent();
        });
    world.OnPlayer("DELETE", "/api/v1/alliance/wars/{}",
        [own, list, without](const R &, const QString &, const Q &args) {
            own()["wars"] = without(list("wars"), "allianceId", args.value(0).toLongLong());
            return SampleWorld::NoContent();
        });
    world.OnPlayer("POST", "/api/v1/alliance/leave", [a](const R &r, const QString &, const Q &) {
        if (SampleWorld::Body(r)["password"].toString() != QString::fromLatin1(SampleWorld::DemoPassword))
            return SampleWorld::Error(403, "password", QStringLiteral("كلمة السر غير صحيحة."));
        // Nothing here sets it back to false, so the player stays without an alliance for as long
        // as this state lives.
        a->Left = true;
        return SampleWorld::NoContent();
    });
    world.OnPlayer("GET", "/api/v1/alliance/bonuses", [a](const R &, const QString &, const Q &) {
        QJsonArray bonuses;
        for (const QJsonObject &b : a->Bonuses)
            bonuses.append(b);
        return SampleWorld::Ok({ { "limitLeft", a->LimitLeft }, { "bonuses", bonuses } });
    });
    // The checks come before the first change, so a refused donation costs nothing from the limit
    // and leaves the bonus untouched.
    world.OnPlayer("POST", "/api/v1/alliance/bonuses/{}/donate",
        [a, &world](const R &r, const QString &, const Q &args) {
            const QJsonObject b = SampleWorld::Body(r);
            qint64 total = 0;
            // A negative amount counts as 0, so it cannot lower the total of the other resources.
            for (const QJsonValue &v : b["resources"].toArray())
                total += std::max<qint64>(0, v.toInteger());
            if (b["triple"].toBool())
                total *= 3;
            // The limit applies to the tripled amount: resources of 9000 with "triple" make 27000,
            // which is over the starting limit of 25000. An empty donation gets the same answer.
            if (total <= 0 || total > a->LimitLeft)
                return SampleWorld::Error(422, "limit", QStringLiteral("تجاوزت حدّك اليوميّ للتبرّع."));
            for (QJsonObject &bonus : a->Bonuses)
                if (bonus["kind"].toInt() == args.value(0).toInt()) {
                    // Refuses a bonus that is still unlocking or is already at level 5, the
                    // highest one.
                    if (bonus["unlockAt"].toInteger() > world.Now() || bonus["level"].toInt() >= 5)
                        return SampleWorld::Error(409, "unlocking", QStringLiteral("لا يُقبل التبرّع الآن."));
                    a->LimitLeft -= total;
                    qint64 donated = bonus["donated"].toInteger() + total;
                    // Reaching the requirement raises the level and starts from 0, so anything
                    // above it is dropped. Bonus 1 needs 21500 more: 18500 + 21500 = 40000 gives
                    // level 3, a new requirement of 80000 and a lock of one hour.
                    if (donated >= bonus["required"].toInteger()) {
                        bonus["level"] = bonus["level"].toInt() + 1;
                        donated = 0;
                        bonus["required"] = bonus["required"].toInteger() * 2;
                        bonus["unlockAt"] = world.Now() + 3600;
                    }
                    bonus["donated"] = donated;
                    return SampleWorld::NoContent();
                }
            return SampleWorld::Error(404, "not_found");
        });
    world.OnPlayer("GET", "/api/v1/alliance/charts", [](const R &, const QString &, const Q &) {
        QJsonArray days, fights;
        const char *dates[] = { "12/22", "12/23", "12/24", "12/25", "12/26", "12/27", "12/28" };
        // The formulas give a rising trend, with a bump in attack points from the remainder: 1200
        // on the first day, 3860 on the third and 2490 on the fourth.
        for (int i = 0; i < 7; ++i) {
            days.append(
                QJsonObject { { "date", dates[i] }, { "attackPoints", 1200 + i * 430 + (i % 3) * 900 },
                    { "defencePoints", 800 + i * 210 }, { "strengthAttack", 52000 + i * 3100 },
                    { "strengthInfantry", 31000 + i * 1200 }, { "strengthCavalry", 12000 + i * 800 } });
            // Fights exist for the second, fourth and sixth day alone, so the two lists differ in
            // length and have to be matched by date, not by position.
            if (i % 2 == 1)
                fights.append(QJsonObject { { "date", dates[i] }, { "killed", 340 * i }, { "lost", 120 * i },
                    { "stolen", 15400 * i }, { "robbed", 2100 * i } });
        }
        return SampleWorld::Ok({ { "days", days }, { "fights", fights } });
    });
    world.OnPlayer("GET", "/api/v1/alliance/reports", [](const R &r, const QString &, const Q &) {
        // A missing or unreadable type becomes 0, which the filter below takes as "show
        // everything".
        const int type = QUrlQuery(r.Query).queryItemValue("type").toInt();
        // Ids 1 and 3 also exist among the player's own reports in AddPostRoutes, but their
        // category numbers here are 1 and 2 and follow this route's filter.
        const QJsonArray all {
            QJsonObject { { "id", 1 }, { "attacker", "demo" }, { "defender", "مروان" }, { "category", 1 },
                { "result", 2 }, { "resultText", "انتصار مع خسائر" }, { "date", "12/28 08:10" } },
            QJsonObject { { "id", 3 }, { "attacker", "ليلى" }, { "defender", "demo" }, { "category", 2 },
                { "result", 4 }, { "resultText", "صُدّ الهجوم" }, { "date", "12/27 23:40" } },
            QJsonObject { { "id", 6 }, { "attacker", "سامي" }, { "defender", "عمر" }, { "category", 1 },
                { "result", 3 }, { "resultText", "هزيمة" }, { "date", "12/27 14:05" } },
            QJsonObject { { "id", 7 }, { "attacker", "عمر" }, { "defender", "هدى" }, { "category", 2 },
                { "result", 5 }, { "resultText", "خسر المدافع" }, { "date", "12/26 19:30" } },
        };
        QJsonArray shown;
        for (const QJsonValue &v : all)
            if (type == 0 || v.toObject()["category"].toInt() == type)
                shown.append(v);
        return SampleWorld::OkList(shown);
    });
}

} // namespace

void SampleWorld::AddSocialRoutes()
{
    // The two helpers add their routes to this world and keep their own state; the chat below and
    // the post after it do not use it.
    AddNoticeRoutes(*this);
    AddAllianceRoutes(*this);
    auto chat = std::make_shared<ChatWorld>();
    // Seeded lines are dated back from registration, so the conversation looks recent whenever the
    // world is started.
    const qint64 now = Now();
    const qint64 yesterday = now - 86400;
    const QJsonObject wolves { { "alliance", "ذئاب" }, { "relation", "ally" } };
    // The order of these calls fixes the ids, and other lines count on them: the sixth line is the
    // one that the next one names in replyTo. Inserting a line before it means changing that
    // number.
    chat->Add("world", Said(21, "سامي", "صباح الخير يا جماعة!", yesterday, wolves));
    chat->Add("world", Said(21, "سامي", "من يعرف أين الواحات القريبة من (15|-9)؟", yesterday + 60, wolves));
    chat->Add("world",
        Said(34, "ليلى", "عند 14|-5 واحة قمح، و(18|-2) واحة خشب.", yesterday + 400,
            { { "relation", "war" }, { "alliance", "نسور" }, { "likes", 3 } }));
    chat->Add("world", Said(0, "", "بدأ اليوم الثاني عشر من العالم.", now - 7200, { { "isSystem", true } }));
    chat->Add("world",
        Said(0, "الإدارة", "صيانة قصيرة الليلة عند الثانية.", now - 3600, { { "broadcast", true } }));
    // The report number leads to the first entry of the report list in AddPostRoutes.
    chat->Add(
        "world", Said(1, DemoName, "هاجمني أحدهم الليلة، هذا التقرير.", now - 1800, { { "reportId", 1 } }));
    // A reply carries a copy of the name and text it answers, so a client can show the quote
    // without having the original line.
    chat->Add("world",
        Said(34, "ليلى", "لا بأس، سيعود جيشك أقوى.", now - 1700,
            { { "relation", "war" }, { "alliance", "نسور" }, { "replyTo", 6 }, { "replyName", DemoName },
                { "replyText", "هاجمني أحدهم الليلة، هذا التقرير." } }));
    chat->Add("world", Said(57, "مزعج", "اشتروا ذهبًا رخيصًا!!!", now - 1600));
    chat->Add(
        "world", Said(42, "نادر", "من يريد تبادل الطين بالحديد؟", now - 600, { { "relation", "pact" } }));
    chat->Add("alliance", Said(21, "سامي", "اجتماع التحالف بعد ساعة.", now - 5400, wolves));
    // The "@demo" makes this the line that the alliance channel reports as a mention to the demo
    // player.
    chat->Add("alliance", Said(63, "هدى", "@demo هل ترسل تعزيزات إلى (12|-7)؟", now - 900, wolves));
    chat->Ignored.append({ 57, QStringLiteral("مزعج") });

    OnPlayer("GET", "/api/v1/chat", [chat](const Request &r, const QString &player, const QStringList &) {
        const QUrlQuery q(r.Query);
        const QString channel = q.queryItemValue("channel", QUrl::FullyDecoded);
        // Missing or unreadable becomes 0, and since ids start at 1 that returns the whole
        // channel.
        const qint64 since = q.queryItemValue("since").toLongLong();
        if (channel != QLatin1String("world") && channel != QLatin1String("alliance"))
            return Error(403, "forbidden", QStringLiteral("لا يمكنك قراءة هذه القناة."));
        // Only ids greater than `since` are sent, so a client passes the last id it has seen. New
        // votes or a deletion on an older line are not resent this way.
        QJsonArray lines;
        for (const ChatWorld::Line &l : chat->Lines)
            if (l.Channel == channel && l.Json["id"].toInteger() > since
                && !chat->IsIgnored(l.Json["playerId"].toInteger()))
                lines.append(chat->View(l, player));
        // Both channels are summed up in each reply, whichever one was asked for, so a client can
        // mark the other as unread. With player 57 ignored, the world channel starts at 9 for its
        // latest id.
        QJsonArray channels;
        for (const char *id : { "world", "alliance" })
            channels.append(QJsonObject { { "id", id }, { "name", id }, { "latest", chat->Latest(id) },
                { "mention", chat->Mention(id, player) } });
        return Ok({ { "now", 0 }, { "channel", channel }, { "messages", lines }, { "channels", channels },
            { "mutedUntil", 0 } });
    });
    OnPlayer(
        "POST", "/api/v1/chat", [this, chat](const Request &r, const QString &player, const QStringList &) {
            const QJsonObject b = Body(r);
            const QString text = b["text"].toString();
            // Trimming serves the test alone; the text is stored with its spaces.
            if (text.trimmed().isEmpty())
                return Error(422, "empty", QStringLiteral("الرسالة فارغة."));
            const QString channel = b["channel"].toString(QStringLiteral("world"));
            // The sender gets id 1, like the demo player's seeded line. A report number of 0 means
            // that none is attached.
            QJsonObject line = Said(1, player, text, Now(), { { "reportId", b["reportId"].toInteger() } });
            // A missing replyTo becomes 0, which no line has, so the block is skipped. The quote
            // is copied before Add is called, because Add may move the lines and leave this
            // pointer invalid.
            if (ChatWorld::Line *answered = chat->Find(b["replyTo"].toInteger())) {
                line["replyTo"] = answered->Json["id"];
                line["replyName"] = answered->Json["name"];
                line["replyText"] = answered->Json["text"];
            }
            chat->Add(channel, line);
            // Add has already advanced the counter, so the id just given out is one less.
            return Ok({ { "id", chat->NextId - 1 } });
        });
    OnPlayer("POST", "/api/v1/chat/{}/vote",
        [chat](const Request &r, const QString &player, const QStringList &args) {
            ChatWorld::Line *l = chat->Find(args.value(0).toLongLong());
            if (!l)
                return Error(404, "not_found");
            const int vote = Body(r)["vote"].toInt();
            // Sending the same vote again takes it back, and the opposite vote replaces the first.
            // On a line with 3 seeded likes, an upvote gives 4, a second one gives 3 again.
            if (l->Votes.value(player) == vote)
                l->Votes.remove(player);
            else
                l->Votes.insert(player, vote);
            // Counted through View so that the seeded likes are included and the numbers match the
            // next listing.
            const QJsonObject seen = chat->View(*l, player);
            return Ok({ { "likes", seen["likes"] }, { "dislikes", seen["dislikes"] } });
        });
    OnPlayer(
        "DELETE", "/api/v1/chat/{}", [chat](const Request &, const QString &player, const QStringList &args) {
            ChatWorld::Line *l = chat->Find(args.value(0).toLongLong());
            // Another player's line gets the same answer as one that does not exist.
            if (!l || l->Json["playerName"].toString() != player)
                return Error(404, "not_found");
            // Flags the line and keeps it in the list, so its id stays taken and the flag goes out
            // with the listing.
            l->Json["deleted"] = true;
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/chat/{}/complaint",
        [chat](const Request &, const QString &, const QStringList &args) {
            // Nothing is recorded; the reply just shows whether the line exists.
            return chat->Find(args.value(0).toLongLong()) ? NoContent() : Error(404, "not_found");
        });
    OnPlayer("GET", "/api/v1/chat/ignored", [chat](const Request &, const QString &, const QStringList &) {
        QJsonArray list;
        for (const auto &[id, name] : chat->Ignored)
            list.append(QJsonObject { { "playerId", id }, { "name", name } });
        return OkList(list);
    });
    // The request has only an id, so the name is taken from that player's lines, the latest one
    // winning. Somebody who has not written anything cannot be ignored this way and gets a 404.
    OnPlayer("POST", "/api/v1/chat/ignored", [chat](const Request &r, const QString &, const QStringList &) {
        const qint64 id = Body(r)["playerId"].toInteger();
        QString name;
        for (const ChatWorld::Line &l : chat->Lines)
            if (l.Json["playerId"].toInteger() == id)
                name = l.Json["name"].toString();
        if (name.isEmpty())
            return Error(404, "not_found");
        // Keeps the list free of duplicates, which the DELETE route relies on when it stops at the
        // first match. Ignoring someone twice still succeeds.
        if (!chat->IsIgnored(id))
            chat->Ignored.append({ id, name });
        return NoContent();
    });
    OnPlayer("DELETE", "/api/v1/chat/ignored/{}",
        [chat](const Request &, const QString &, const QStringList &args) {
            const qint64 id = args.value(0).toLongLong();
            for (qsizetype i = 0; i < chat->Ignored.size(); ++i)
                if (chat->Ignored[i].first == id) {
                    // Returning straight after the removal means the index is not used again on
                    // the shortened list.
                    chat->Ignored.removeAt(i);
                    return NoContent();
                }
            return Error(404, "not_found");
        });

    AddPostRoutes();
}

void SampleWorld::AddPostRoutes()
{
    auto post = std::make_shared<PostWorld>();
    const qint64 now = Now();
    const char *senders[] = { "سامي", "ليلى", "نادر", "هدى", "مروان", "سلمى" };
    // Twelve received letters, 90 minutes apart and newest first. Each of the six senders appears
    // twice. The first three are unread and the fifth has no subject, so both cases can be seen.
    // Twelve letters also fill more than one page of eight.
    for (int i = 0; i < 12; ++i)
        post->Letters.append({ post->NextLetter++, true, QString::fromUtf8(senders[i % 6]),
            i == 4 ? QString() : QStringLiteral("رسالة رقم %1").arg(i + 1),
            QStringLiteral("مرحبًا،\nهذه الرسالة رقم %1 من جارك.\nتحياتي.").arg(i + 1), i >= 3,
            now - i * 5400 });
    // The sent box starts with this one letter. It is marked read, as are the ones the player
    // writes later.
    post->Letters.append({ post->NextLetter++, false, QStringLiteral("سامي"), QStringLiteral("عن التعزيزات"),
        QStringLiteral("أرسلت إليك ٢٠٠ رمح، انتبه لها."), true, now - 3 * 3600 });
    post->Friends = { { 21, QStringLiteral("سامي") }, { 63, QStringLiteral("هدى") } };
    // Gives the rest of the world the current counts, letters first and reports second. It holds
    // the shared post, not the numbers, so reading or deleting shows at once. It starts at 3 and
    // 2.
    UnreadPost = [post] { return std::pair { post->UnreadLetters(), post->UnreadReports() }; };

    // The four amounts add up to 3350, the "carried" value of the first report; change them
    // together.
    const QJsonArray booty { 1200, 950, 400, 800 };
    // Full reports, listed newest first because the list route does not sort. They differ in their
    // optional fields on purpose of coverage: notes, crop use, two defending armies, a trade with
    // no armies, and a scouting with -1 for troop numbers. A reader must cope with any of these
    // being absent.
    post->Reports = {
        { { "id", 1 }, { "category", 3 }, { "title", "demo يهاجم قرية الصخرة" }, { "result", 2 },
            { "resultText", "انتصار مع خسائر" }, { "at", now - 1800 }, { "fromPlayerName", "demo" },
            { "fromVillageId", 1001 }, { "fromVillageName", "قرية النخيل" }, { "toPlayerName", "مروان" },
            { "toVillageId", 2044 }, { "toVillageName", "قرية الصخرة" }, { "resources", booty },
            { "carryLoad", 3000 }, { "carried", 3350 },
            { "attacker", Army({ { 1, "رماح", 120, 14 }, { 3, "فرسان", 40, 40 } }, 1, 0) },
            { "defenders", QJsonArray { Army({ { 11, "حراس", 60, 60 } }) } },
            { "notes", QJsonArray { "هدم المهاجمون جزءًا من السور." } }, { "read", false } },
        { { "id", 2 }, { "category", 2 }, { "title", "تعزيزات من سامي إلى قرية النخيل" }, { "result", 8 },
            { "resultText", "وصلت التعزيزات" }, { "at", now - 7200 }, { "fromPlayerName", "سامي" },
            { "fromVillageId", 1201 }, { "fromVillageName", "وادي الذئاب" }, { "toPlayerName", "demo" },
            { "toVillageId", 1001 }, { "toVillageName", "قرية النخيل" }, { "cropPerHour", 1250 },
            { "attacker", Army({ { 1, "رماح", 200, 0 }, { 2, "سيوف", 50, 0 } }) }, { "read", false } },
        { { "id", 3 }, { "category", 3 }, { "title", "ليلى تهاجم قرية النخيل" }, { "result", 4 },
            { "resultText", "صُدّ الهجوم" }, { "at", now - 30000 }, { "fromPlayerName", "ليلى" },
            { "fromVillageId", 3310 }, { "fromVillageName", "عش النسور" }, { "toPlayerName", "demo" },
            { "toVillageId", 1001 }, { "toVillageName", "قرية النخيل" },
            { "resources", QJsonArray { 0, 0, 0, 0 } },
            { "attacker", Army({ { 21, "محاربون", 90, 90 } }, 1, 1) },
            { "defenders",
                QJsonArray { Army({ { 1, "رماح", 150, 12 }, { 2, "سيوف", 0, 0 } }),
                    Army({ { 1, "رماح", 200, 9 } }) } },
            { "read", true } },
        { { "id", 4 }, { "category", 1 }, { "title", "وصل التجار إلى قرية النخيل" }, { "result", 12 },
            { "resultText", "تجارة" }, { "at", now - 50000 }, { "fromPlayerName", "نادر" },
            { "fromVillageId", 1502 }, { "fromVillageName", "سوق الواحة" }, { "toPlayerName", "demo" },
            { "toVillageId", 1001 }, { "toVillageName", "قرية النخيل" },
            { "resources", QJsonArray { 0, 500, 500, 0 } }, { "read", true } },
        { { "id", 5 }, { "category", 4 }, { "title", "استطلاع قرية الصخرة" }, { "result", 9 },
            { "resultText", "اكتُشف الكشافة" }, { "at", now - 90000 }, { "fromPlayerName", "demo" },
            { "fromVillageId", 1001 }, { "fromVillageName", "قرية النخيل" }, { "toPlayerName", "مروان" },
            { "toVillageId", 2044 }, { "toVillageName", "قرية الصخرة" },
            { "attacker", Army({ { 4, "كشافة", 10, 10 } }) },
            { "defenders", QJsonArray { Army({ { 11, "حراس", -1, 0 }, { 12, "رماة", -1, 0 } }) } },
            { "read", true } },
    };

    // Builds one page of either box. It collects pointers to nothing: the letters are copied, so
    // sorting them leaves the stored order alone.
    auto box = [post](bool inbox, int page) {
        QList<PostWorld::Letter> letters;
        for (const PostWorld::Letter &l : post->Letters)
            if (l.Inbox == inbox)
                letters.append(l);
        // Newest first. The stored order cannot be used, since new letters are added at the end
        // while the seeded ones run from new to old.
        std::sort(letters.begin(), letters.end(), [](const auto &a, const auto &b) { return a.At > b.At; });
        // Rounds up: 12 letters give (12 + 7) / 8 = 2 pages. An empty box would give 0, so it is
        // raised to 1, which also keeps the clamp below valid.
        const int pages
            = std::max<int>(1, int((letters.size() + PostWorld::PageSize - 1) / PostWorld::PageSize));
        page = std::clamp(page, 0, pages - 1);
        QJsonArray rows;
        // The end is cut to the number of letters: page 1 of 12 letters runs from index 8 to 11.
        for (qsizetype i = qsizetype(page) * PostWorld::PageSize;
             i < std::min<qsizetype>(letters.size(), qsizetype(page + 1) * PostWorld::PageSize); ++i) {
            const PostWorld::Letter &l = letters[i];
            rows.append(QJsonObject { { "id", l.Id }, { "playerId", 0 }, { "playerName", l.Player },
                { "subject", l.Subject }, { "read", l.Read }, { "date", Stamp(l.At, "yyyy/MM/dd HH:mm") } });
        }
        QJsonArray friends;
        for (const auto &[id, name] : post->Friends)
            friends.append(QJsonObject { { "playerId", id }, { "name", name } });
        // The page is returned after clamping, so a client that asked too far learns where it is.
        // The unread count covers the inbox even when the sent box is shown.
        return Ok(
            { { "inbox", inbox }, { "page", page }, { "pages", pages }, { "unread", post->UnreadLetters() },
                { "canWriteAlliance", true }, { "messages", rows }, { "friends", friends } });
    };
    OnPlayer("GET", "/api/v1/messages", [box](const Request &r, const QString &, const QStringList &) {
        const QUrlQuery q(r.Query);
        // Any value but "in", including a missing one, opens the sent box.
        return box(q.queryItemValue("box") == QLatin1String("in"), q.queryItemValue("page").toInt());
    });
    OnPlayer("GET", "/api/v1/messages/{}", [post](const Request &, const QString &, const QStringList &args) {
        // A reference to the stored letter, because opening it also marks it as read and so lowers
        // the unread count.
        for (PostWorld::Letter &l : post->Letters)
            if (l.Id == args.value(0).toLongLong()) {
                l.Read = true;
                QString quoted;
                // Quotes the letter for a reply: "a\nb" becomes "> a\n> b\n". The two line breaks
                // put in front later leave room for the answer above the quote.
                for (const QString &line : l.Body.split(QLatin1Char('\n')))
                    quoted += QStringLiteral("> ") + line + QLatin1Char('\n');
                return Ok({ { "id", l.Id }, { "inbox", l.Inbox }, { "playerName", l.Player },
                    { "subject", l.Subject }, { "body", l.Body }, { "date", Stamp(l.At, "yyyy/MM/dd") },
                    { "time", Stamp(l.At, "HH:mm") }, { "replySubject", QStringLiteral("رد: ") + l.Subject },
                    { "replyBody", QStringLiteral("\n\n") + quoted } });
            }
        return Error(404, "not_found");
    });
    OnPlayer(
        "POST", "/api/v1/messages", [this, post](const Request &r, const QString &, const QStringList &) {
            const QJsonObject b = Body(r);
            const QString to = b["to"].toString().trimmed();
            if (to.isEmpty())
                return Error(422, "no_recipient", QStringLiteral("اكتب اسم المستلم."));
            // Goes into the sent box, already read, so the unread count stays as it is. The
            // recipient is free text and is not looked up.
            post->Letters.append({ post->NextLetter++, false, to, b["subject"].toString(),
                b["body"].toString(), true, Now() });
            return NoContent();
        });
    OnPlayer(
        "POST", "/api/v1/messages/delete", [post](const Request &r, const QString &, const QStringList &) {
            const QJsonArray ids = Body(r)["ids"].toArray();
            // Works on both boxes, since they share ids. The comparison is between JSON values, so
            // the ids must be sent as numbers; "3" as text would not match. Unknown ids are
            // skipped.
            post->Letters.removeIf(
                [&ids](const PostWorld::Letter &l) { return ids.contains(QJsonValue(l.Id)); });
            return NoContent();
        });
    OnPlayer(
        "PUT", "/api/v1/messages/friends", [post](const Request &r, const QString &, const QStringList &) {
            const QJsonObject b = Body(r);
            // Removal comes before adding, so one request can swap a friend for another.
            if (b.contains("remove"))
                post->Friends.removeIf(
                    [id = b["remove"].toInteger()](const auto &f) { return f.first == id; });
            // Names are added as they are read. A blank one ends the request with an error, and
            // the removal and the names before it stay in effect.
            for (const QJsonValue &name : b["add"].toArray()) {
                const QString n = name.toString().trimmed();
                if (n.isEmpty())
                    return Error(422, "no_player", QStringLiteral("لا يوجد لاعب بهذا الاسم."));
                // The id is made up from the present length of the list: with the two seeded
                // friends, the next one gets 102.
                post->Friends.append({ 100 + post->Friends.size(), n });
            }
            QJsonArray friends;
            for (const auto &[id, name] : post->Friends)
                friends.append(QJsonObject { { "playerId", id }, { "name", name } });
            return OkList(friends);
        });
    OnPlayer("GET", "/api/v1/reports", [post](const Request &r, const QString &, const QStringList &) {
        const QUrlQuery q(r.Query);
        // A missing category becomes 0 and selects all reports.
        const int category = q.queryItemValue("category").toInt();
        QJsonArray rows;
        for (const QJsonObject &report : post->Reports)
            if (category == 0 || report["category"].toInt() == category)
                rows.append(QJsonObject { { "id", report["id"] }, { "category", report["category"] },
                    { "title", report["title"] }, { "result", report["result"] },
                    { "resultText", report["resultText"] }, { "read", report["read"] },
                    { "date", Stamp(report["at"].toInteger(), "yyyy/MM/dd HH:mm") } });
        // There is one page however many rows there are, and the unread count covers the other
        // categories too.
        return Ok({ { "category", category }, { "page", 0 }, { "pages", 1 },
            { "unread", post->UnreadReports() }, { "reports", rows } });
    });
    OnPlayer("GET", "/api/v1/reports/{}", [post](const Request &, const QString &, const QStringList &args) {
        for (QJsonObject &report : post->Reports)
            if (report["id"].toInteger() == args.value(0).toLongLong()) {
                // Set before the copy is made, so the reply already shows the report as read and
                // the next unread count is one lower.
                report["read"] = true;
                // The date and time texts go into this copy alone; the stored report keeps the
                // plain "at" they are made from.
                QJsonObject o = report;
                o["date"] = Stamp(report["at"].toInteger(), "yyyy/MM/dd");
                o["time"] = Stamp(report["at"].toInteger(), "HH:mm:ss");
                return Ok(o);
            }
        return Error(404, "not_found");
    });
    OnPlayer(
        "POST", "/api/v1/reports/delete", [post](const Request &r, const QString &, const QStringList &) {
            const QJsonObject b = Body(r);
            const QJsonArray ids = b["ids"].toArray();
            const int category = b["category"].toInt();
            // With "all", the ids are ignored: category 0 clears the list, and another number
            // clears that category. Without it, the category is ignored and the listed ids decide.
            // The lambda may hold local variables by reference because removeIf finishes before
            // they go away.
            post->Reports.removeIf([&](const QJsonObject &report) {
                if (b["all"].toBool())
                    return category == 0 || report["category"].toInt() == category;
                return ids.contains(report["id"]);
            });
            return NoContent();
        });
}
