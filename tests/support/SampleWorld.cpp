#include "SampleWorld.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

namespace {

QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

FakeGameServer::Reply Ok(const QJsonObject &o)
{
    return FakeGameServer::Reply { 200, Json(o), {}, 0, false };
}

FakeGameServer::Reply Error(int status, const QString &code, const QString &message = QString())
{
    return FakeGameServer::Reply { status, Json({ { "code", code }, { "message", message } }), {}, 0, false };
}

qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QJsonObject Body(const FakeGameServer::Request &r)
{
    return QJsonDocument::fromJson(r.Body).object();
}

} // namespace

SampleWorld::SampleWorld(FakeGameServer &server, QString dataDir)
    : _server(server)
    , _dir(dataDir.isEmpty() ? QStringLiteral(KV_FIXTURES "/sample-world") : dataDir)
{
    _passwords.insert(QString::fromLatin1(DemoName), QString::fromLatin1(DemoPassword));

    server.On("GET", "/api/v1/info", [this](const FakeGameServer::Request &) {
        return Ok({ { "apiVersion", "v1" }, { "minClientVersion", MinClientVersion }, { "serverTime", Now() },
            { "gameOver", false } });
    });
    server.On("GET", "/api/v1/world", [this](const FakeGameServer::Request &) {
        QJsonObject w = Load("world");
        w["serverTime"] = Now();
        w["startedAt"] = Now() - 12 * 86400;
        w["registrationOpen"] = RegistrationOpen;
        return Ok(w);
    });
    server.On("GET", "/api/v1/ping", [](const FakeGameServer::Request &) {
        return Ok({ { "serverTime", Now() } });
    });
    server.On("POST", "/api/v1/auth/login", [this](const FakeGameServer::Request &r) {
        const QJsonObject b = Body(r);
        const QString name = b["name"].toString().trimmed();
        if (!_passwords.contains(name) || _passwords.value(name) != b["password"].toString())
            return Error(401, "bad_credentials", QStringLiteral("اسم اللاعب أو كلمة المرور غير صحيحة."));
        return Tokens(name);
    });
    server.On("POST", "/api/v1/auth/refresh", [this](const FakeGameServer::Request &r) {
        const QString token = Body(r)["refreshToken"].toString();
        if (!Refresh.contains(token))
            return Error(401, "session_revoked");
        return Tokens(Refresh.take(token));
    });
    server.On("POST", "/api/v1/auth/logout", [this](const FakeGameServer::Request &r) {
        const QByteArray auth = r.Header("Authorization");
        Access.remove(QString::fromUtf8(auth.mid(7)));
        return FakeGameServer::Reply { 204, {}, {}, 0, false };
    });
    server.On("GET", "/api/v1/me", [this](const FakeGameServer::Request &r) {
        const QString player = Player(r);
        if (player.isEmpty())
            return Error(401, "unauthorized");
        QJsonObject me = Load("me");
        me["name"] = player;
        me["serverTime"] = Now();
        return Ok(me);
    });
    server.On("POST", "/api/v1/live/ticket", [this](const FakeGameServer::Request &r) {
        if (Player(r).isEmpty())
            return Error(401, "unauthorized");
        return Ok({ { "ticket", QUuid::createUuid().toString(QUuid::WithoutBraces) } });
    });
    server.On("GET", "/api/v1/registration/options", [this](const FakeGameServer::Request &) {
        QJsonObject o = Load("registration-options");
        o["open"] = RegistrationOpen;
        return Ok(o);
    });
    server.On("POST", "/api/v1/registration/check", [this](const FakeGameServer::Request &r) {
        const QJsonObject b = Body(r);
        const QString name = b["name"].toString().trimmed();
        if (name.size() < 3)
            return Error(422, "name_too_short", QStringLiteral("الاسم قصير جدًا."));
        if (_passwords.contains(name))
            return Error(409, "name_taken", QStringLiteral("هذا الاسم مستخدم."));
        if (!b["email"].toString().contains(u'@'))
            return Error(422, "email_invalid");
        if (b["password"].toString().size() < 8)
            return Error(422, "password_weak");
        return FakeGameServer::Reply { 200, "{}", {}, 0, false };
    });
    server.On("POST", "/api/v1/registration", [this](const FakeGameServer::Request &r) {
        if (!RegistrationOpen)
            return Error(403, "registration_closed");
        const QJsonObject b = Body(r);
        const QString name = b["name"].toString().trimmed();
        if (name.size() < 3)
            return Error(422, "name_too_short");
        if (_passwords.contains(name))
            return Error(409, "name_taken");
        _passwords.insert(name, b["password"].toString());
        return Tokens(name);
    });
    server.Fallback([this](const FakeGameServer::Request &r) {
        // Any village of the account reads as the sample village.
        if (r.Method == QLatin1String("GET") && r.Path.startsWith(QLatin1String("/api/v1/villages/"))
            && r.Path.count(u'/') == 4) {
            if (Player(r).isEmpty())
                return Error(401, "unauthorized");
            QJsonObject v = Load("village");
            v["serverTime"] = Now();
            return Ok(v);
        }
        return Error(404, "not_found");
    });
}

QJsonObject SampleWorld::Load(const QString &name) const
{
    QFile f(_dir + u'/' + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

FakeGameServer::Reply SampleWorld::Tokens(const QString &player)
{
    ++_serial;
    const QString access
        = QStringLiteral("access-%1-%2").arg(_serial).arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString refresh
        = QStringLiteral("refresh-%1-%2").arg(_serial).arg(QUuid::createUuid().toString(QUuid::Id128));
    Access.insert(access, player);
    Refresh.insert(refresh, player);
    return Ok({ { "accessToken", access }, { "refreshToken", refresh }, { "accessExpiresInSeconds", 3600 },
        { "serverTime", Now() } });
}

QString SampleWorld::Player(const FakeGameServer::Request &r) const
{
    const QByteArray auth = r.Header("Authorization");
    if (!auth.startsWith("Bearer "))
        return {};
    return Access.value(QString::fromUtf8(auth.mid(7)));
}
