// The entry screens' routes: server facts, the world card, sign-in, sessions, registration and
// the live ticket.
#include "SampleWorld.h"

#include <QUuid>

void SampleWorld::AddAccountRoutes()
{
    On("GET", "/api/v1/info", [this](const Request &, const QStringList &) {
        return Ok({ { "apiVersion", "v1" }, { "minClientVersion", MinClientVersion }, { "serverTime", Now() },
            { "gameOver", false } });
    });
    On("GET", "/api/v1/world", [this](const Request &, const QStringList &) {
        QJsonObject w = Load("world");
        w["serverTime"] = Now();
        // The world is 12 days old at every read: 12 * 86400 is 1036800 seconds before the
        // present.
        w["startedAt"] = Now() - 12 * 86400;
        w["registrationOpen"] = RegistrationOpen;
        return Ok(w);
    });
    On("GET", "/api/v1/ping", [this](const Request &, const QStringList &) {
        return Ok({ { "serverTime", Now() } });
    });
    On("POST", "/api/v1/auth/login", [this](const Request &r, const QStringList &) {
        const QJsonObject b = Body(r);
        const QString name = b["name"].toString().trimmed();
        // The contains test matters: for an unknown name value gives a null string, which compares
        // equal to an empty password. Both failures get the same answer.
        if (!_passwords.contains(name) || _passwords.value(name) != b["password"].toString())
            return Error(401, "bad_credentials", QStringLiteral("اسم اللاعب أو كلمة المرور غير صحيحة."));
        return Tokens(name);
    });
    On("POST", "/api/v1/auth/refresh", [this](const Request &r, const QStringList &) {
        const QString token = Body(r)["refreshToken"].toString();
        if (!Refresh.contains(token))
            return Error(401, "session_revoked");
        // take removes the token as it reads the player, so a refresh token works once. The reply
        // carries the next one.
        return Tokens(Refresh.take(token));
    });
    On("POST", "/api/v1/auth/logout", [this](const Request &r, const QStringList &) {
        const QByteArray auth = r.Header("Authorization");
        // Skips the seven characters of "Bearer ". An unknown token removes nothing, and the
        // answer is the same.
        Access.remove(QString::fromUtf8(auth.mid(7)));
        return NoContent();
    });
    // Each call makes a fresh random ticket, which is not stored here.
    OnPlayer("POST", "/api/v1/live/ticket", [](const Request &, const QString &, const QStringList &) {
        return Ok({ { "ticket", QUuid::createUuid().toString(QUuid::WithoutBraces) } });
    });
    On("GET", "/api/v1/registration/options", [this](const Request &, const QStringList &) {
        QJsonObject o = Load("registration-options");
        // Overrides the fixture's value, so this route, the world card and registration itself
        // follow the same switch.
        o["open"] = RegistrationOpen;
        return Ok(o);
    });
    // Tests the fields in a fixed order and reports the first failure: a name of two letters with
    // a bad address gives "name_too_short". Success stores nothing.
    On("POST", "/api/v1/registration/check", [this](const Request &r, const QStringList &) {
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
        return Ok(QJsonObject {});
    });
    On("POST", "/api/v1/registration", [this](const Request &r, const QStringList &) {
        if (!RegistrationOpen)
            return Error(403, "registration_closed");
        const QJsonObject b = Body(r);
        const QString name = b["name"].toString().trimmed();
        // The name is tested again because the check route reserves nothing, so it may have been
        // taken in between.
        if (name.size() < 3)
            return Error(422, "name_too_short");
        if (_passwords.contains(name))
            return Error(409, "name_taken");
        // From here on the name counts as taken and can log in; the reply signs the new player in
        // directly.
        _passwords.insert(name, b["password"].toString());
        return Tokens(name);
    });
}

// Issues a new pair of tokens and records the player under both, for login, refresh and
// registration alike. The serial and the random part keep tokens of the same player apart. Earlier
// tokens stay in the maps, so several sessions can exist side by side.
SampleWorld::Reply SampleWorld::Tokens(const QString &player)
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
