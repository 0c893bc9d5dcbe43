// Messages, reports, chat and the alliance.
#include "SampleWorld.h"

#include <QUrlQuery>

#include <memory>

namespace {

// The chat of the sample world: two channels, a few players, one of them ignored.
struct ChatWorld {
    struct Line {
        QJsonObject Json;
        QString Channel;
        QHash<QString, int> Votes; // voter -> 1 or -1
    };
    QList<Line> Lines;
    QList<QPair<qint64, QString>> Ignored;
    qint64 NextId = 1;

    void Add(const QString &channel, QJsonObject line)
    {
        line["id"] = NextId++;
        Lines.append({ line, channel, {} });
    }
    Line *Find(qint64 id)
    {
        for (Line &l : Lines)
            if (l.Json["id"].toInteger() == id)
                return &l;
        return nullptr;
    }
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
        QJsonObject o = l.Json;
        qint64 likes = o["likes"].toInteger(), dislikes = o["dislikes"].toInteger();
        for (auto it = l.Votes.begin(); it != l.Votes.end(); ++it)
            (it.value() > 0 ? likes : dislikes) += 1;
        o["likes"] = likes;
        o["dislikes"] = dislikes;
        o["myVote"] = l.Votes.value(player, 0);
        const bool mine = o["playerName"].toString() == player;
        o["mine"] = mine;
        if (mine)
            o["relation"] = "own";
        o["mentionsMe"] = !mine && o["text"].toString().contains(QLatin1Char('@') + player);
        o.remove("playerName");
        return o;
    }
    qint64 Latest(const QString &channel) const
    {
        qint64 latest = 0;
        for (const Line &l : Lines)
            if (l.Channel == channel && !IsIgnored(l.Json["playerId"].toInteger()))
                latest = std::max(latest, l.Json["id"].toInteger());
        return latest;
    }
    qint64 Mention(const QString &channel, const QString &player) const
    {
        qint64 mention = 0;
        for (const Line &l : Lines)
            if (l.Channel == channel && View(l, player)["mentionsMe"].toBool())
                mention = std::max(mention, l.Json["id"].toInteger());
        return mention;
    }
};

QJsonObject Said(qint64 player, const QString &name, const QString &text, qint64 at, QJsonObject more = {})
{
    QJsonObject o { { "playerId", player }, { "playerName", name }, { "name", name }, { "text", text },
        { "at", at }, { "tribe", 1 + int(player % 3) }, { "relation", "" }, { "alliance", "" } };
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

void SampleWorld::AddSocialRoutes()
{
    auto chat = std::make_shared<ChatWorld>();
    const qint64 now = Now();
    const qint64 yesterday = now - 86400;
    const QJsonObject wolves { { "alliance", "ذئاب" }, { "relation", "ally" } };
    chat->Add("world", Said(21, "سامي", "صباح الخير يا جماعة!", yesterday, wolves));
    chat->Add("world", Said(21, "سامي", "من يعرف أين الواحات القريبة من (15|-9)؟", yesterday + 60, wolves));
    chat->Add("world", Said(34, "ليلى", "عند 14|-5 واحة قمح، و(18|-2) واحة خشب.", yesterday + 400,
                           { { "relation", "war" }, { "alliance", "نسور" }, { "likes", 3 } }));
    chat->Add("world", Said(0, "", "بدأ اليوم الثاني عشر من العالم.", now - 7200, { { "isSystem", true } }));
    chat->Add("world", Said(0, "الإدارة", "صيانة قصيرة الليلة عند الثانية.", now - 3600, { { "broadcast", true } }));
    chat->Add("world", Said(1, DemoName, "هاجمني أحدهم الليلة، هذا التقرير.", now - 1800, { { "reportId", 1 } }));
    chat->Add("world", Said(34, "ليلى", "لا بأس، سيعود جيشك أقوى.", now - 1700,
                           { { "relation", "war" }, { "alliance", "نسور" }, { "replyTo", 6 }, { "replyName", DemoName },
                               { "replyText", "هاجمني أحدهم الليلة، هذا التقرير." } }));
    chat->Add("world", Said(57, "مزعج", "اشتروا ذهبًا رخيصًا!!!", now - 1600));
    chat->Add("world", Said(42, "نادر", "من يريد تبادل الطين بالحديد؟", now - 600, { { "relation", "pact" } }));
    chat->Add("alliance", Said(21, "سامي", "اجتماع التحالف بعد ساعة.", now - 5400, wolves));
    chat->Add("alliance", Said(63, "هدى", "@demo هل ترسل تعزيزات إلى (12|-7)؟", now - 900, wolves));
    chat->Ignored.append({ 57, QStringLiteral("مزعج") });

    OnPlayer("GET", "/api/v1/chat", [chat](const Request &r, const QString &player, const QStringList &) {
        const QUrlQuery q(r.Query);
        const QString channel = q.queryItemValue("channel", QUrl::FullyDecoded);
        const qint64 since = q.queryItemValue("since").toLongLong();
        if (channel != QLatin1String("world") && channel != QLatin1String("alliance"))
            return Error(403, "forbidden", QStringLiteral("لا يمكنك قراءة هذه القناة."));
        QJsonArray lines;
        for (const ChatWorld::Line &l : chat->Lines)
            if (l.Channel == channel && l.Json["id"].toInteger() > since
                && !chat->IsIgnored(l.Json["playerId"].toInteger()))
                lines.append(chat->View(l, player));
        QJsonArray channels;
        for (const char *id : { "world", "alliance" })
            channels.append(QJsonObject { { "id", id }, { "name", id }, { "latest", chat->Latest(id) },
                { "mention", chat->Mention(id, player) } });
        return Ok({ { "now", 0 }, { "channel", channel }, { "messages", lines }, { "channels", channels },
            { "mutedUntil", 0 } });
    });
    OnPlayer("POST", "/api/v1/chat", [this, chat](const Request &r, const QString &player, const QStringList &) {
        const QJsonObject b = Body(r);
        const QString text = b["text"].toString();
        if (text.trimmed().isEmpty())
            return Error(422, "empty", QStringLiteral("الرسالة فارغة."));
        const QString channel = b["channel"].toString(QStringLiteral("world"));
        QJsonObject line = Said(1, player, text, Now(), { { "reportId", b["reportId"].toInteger() } });
        if (ChatWorld::Line *answered = chat->Find(b["replyTo"].toInteger())) {
            line["replyTo"] = answered->Json["id"];
            line["replyName"] = answered->Json["name"];
            line["replyText"] = answered->Json["text"];
        }
        chat->Add(channel, line);
        return Ok({ { "id", chat->NextId - 1 } });
    });
    OnPlayer("POST", "/api/v1/chat/{}/vote", [chat](const Request &r, const QString &player, const QStringList &args) {
        ChatWorld::Line *l = chat->Find(args.value(0).toLongLong());
        if (!l)
            return Error(404, "not_found");
        const int vote = Body(r)["vote"].toInt();
        if (l->Votes.value(player) == vote)
            l->Votes.remove(player);
        else
            l->Votes.insert(player, vote);
        const QJsonObject seen = chat->View(*l, player);
        return Ok({ { "likes", seen["likes"] }, { "dislikes", seen["dislikes"] } });
    });
    OnPlayer("DELETE", "/api/v1/chat/{}", [chat](const Request &, const QString &player, const QStringList &args) {
        ChatWorld::Line *l = chat->Find(args.value(0).toLongLong());
        if (!l || l->Json["playerName"].toString() != player)
            return Error(404, "not_found");
        l->Json["deleted"] = true;
        return NoContent();
    });
    OnPlayer("POST", "/api/v1/chat/{}/complaint", [chat](const Request &, const QString &, const QStringList &args) {
        return chat->Find(args.value(0).toLongLong()) ? NoContent() : Error(404, "not_found");
    });
    OnPlayer("GET", "/api/v1/chat/ignored", [chat](const Request &, const QString &, const QStringList &) {
        QJsonArray list;
        for (const auto &[id, name] : chat->Ignored)
            list.append(QJsonObject { { "playerId", id }, { "name", name } });
        return OkList(list);
    });
    OnPlayer("POST", "/api/v1/chat/ignored", [chat](const Request &r, const QString &, const QStringList &) {
        const qint64 id = Body(r)["playerId"].toInteger();
        QString name;
        for (const ChatWorld::Line &l : chat->Lines)
            if (l.Json["playerId"].toInteger() == id)
                name = l.Json["name"].toString();
        if (name.isEmpty())
            return Error(404, "not_found");
        if (!chat->IsIgnored(id))
            chat->Ignored.append({ id, name });
        return NoContent();
    });
    OnPlayer("DELETE", "/api/v1/chat/ignored/{}", [chat](const Request &, const QString &, const QStringList &args) {
        const qint64 id = args.value(0).toLongLong();
        for (qsizetype i = 0; i < chat->Ignored.size(); ++i)
            if (chat->Ignored[i].first == id) {
                chat->Ignored.removeAt(i);
                return NoContent();
            }
        return Error(404, "not_found");
    });
}
