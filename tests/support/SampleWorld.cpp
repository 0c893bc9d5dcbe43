/*
 * Answers the fake server's requests from data files and in-memory state. Paths without "{}" are
 * registered with the server directly; the others go into a list that Match, the server's
 * fallback, searches in the order they were added. Player routes first turn the bearer token into
 * a name through Access. The registered handlers hold a pointer to this object, so it must stay in
 * place for as long as the server may call them.
 */
#include "SampleWorld.h"

#include "Clock.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QByteArray Json(const QJsonDocument &d)
{
    return d.toJson(QJsonDocument::Compact);
}

} // namespace

SampleWorld::SampleWorld(FakeGameServer &server, QString dataDir, const Clock *clock)
    : _server(server)
    , _dir(dataDir.isEmpty() ? QStringLiteral(KV_FIXTURES "/sample-world") : dataDir)
    , _clock(clock)
{
    _passwords.insert(QString::fromLatin1(DemoName), QString::fromLatin1(DemoPassword));
    server.Fallback([this](const Request &r) { return Match(r); });
    // Where two patterns fit the same path, the order of these calls decides which one answers.
    AddAccountRoutes();
    AddPlayerRoutes();
    AddVillageRoutes();
    AddBuildingRoutes();
    AddExpansionRoutes();
    AddMapRoutes();
    AddHeroRoutes();
    AddMarketRoutes();
    AddSocialRoutes();
}

// Invalid JSON or a file whose top level is an array also gives an empty object. The file is read
// again on each call.
QJsonObject SampleWorld::Load(const QString &name) const
{
    QFile f(_dir + u'/' + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Whole seconds, cut rather than rounded: a clock at 1999 ms gives 1.
qint64 SampleWorld::Now() const
{
    return _clock ? _clock->RealtimeMs() / 1000 : QDateTime::currentSecsSinceEpoch();
}

QString SampleWorld::Player(const Request &r) const
{
    const QByteArray auth = r.Header("Authorization");
    if (!auth.startsWith("Bearer "))
        return {};
    // 7 is the length of "Bearer " with its space. An unknown token gives an empty name, which
    // OnPlayer answers with 401.
    return Access.value(QString::fromUtf8(auth.mid(7)));
}

void SampleWorld::On(const QString &method, const QString &pattern, Route route)
{
    if (!pattern.contains(QLatin1String("{}"))) {
        _server.On(method, pattern, [route](const Request &r) { return route(r, {}); });
        return;
    }
    // Only a segment that is exactly "{}" is a wildcard. The leading slash yields an empty first
    // segment, which pairs with the one from the request's path.
    _patterns.append({ method, pattern.split(u'/'), std::move(route) });
}

void SampleWorld::OnPlayer(const QString &method, const QString &pattern, PlayerRoute route)
{
    On(method, pattern, [this, route](const Request &r, const QStringList &args) {
        const QString player = Player(r);
        if (player.isEmpty())
            return Error(401, QStringLiteral("unauthorized"));
        return route(r, player, args);
    });
}

SampleWorld::Reply SampleWorld::Match(const Request &r) const
{
    const QStringList segments = r.Path.split(u'/');
    for (const Pattern &p : _patterns) {
        if (p.Method != r.Method || p.Segments.size() != segments.size())
            continue;
        // Begun afresh for each pattern, so segments caught by a failed match do not reach the
        // next. For "/api/v1/villages/{}", the path "/api/v1/villages/1001" gives the single
        // argument "1001".
        QStringList args;
        bool match = true;
        for (int i = 0; match && i < segments.size(); ++i) {
            if (p.Segments[i] == QLatin1String("{}")) {
                // An empty segment is no argument, so "/api/v1/villages/" does not match
                // "/api/v1/villages/{}".
                match = !segments[i].isEmpty();
                args << segments[i];
            } else {
                match = p.Segments[i] == segments[i];
            }
        }
        if (match)
            return p.Answer(r, args);
    }
    return Error(404, QStringLiteral("not_found"));
}

SampleWorld::Reply SampleWorld::Ok(const QJsonObject &o)
{
    return Reply { 200, Json(QJsonDocument(o)), {}, 0, false };
}

SampleWorld::Reply SampleWorld::OkList(const QJsonArray &a)
{
    return Reply { 200, Json(QJsonDocument(a)), {}, 0, false };
}

SampleWorld::Reply SampleWorld::NoContent()
{
    return Reply { 204, {}, {}, 0, false };
}

SampleWorld::Reply SampleWorld::Error(int status, const QString &code, const QString &message)
{
    return Reply { status, Json(QJsonDocument(QJsonObject { { "code", code }, { "message", message } })), {},
        0, false };
}

// A body that is missing, malformed or not an object reads as an empty object, so routes see
// absent keys instead of a parse error.
QJsonObject SampleWorld::Body(const Request &r)
{
    return QJsonDocument::fromJson(r.Body).object();
}
