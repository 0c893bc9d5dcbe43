#pragma once

#include "FakeGameServer.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

// A small world served by the fake game server: one account ("demo" / "demo1234"), its
// village, the world card, registration and the live ticket. Used by the run command and
// by end-to-end tests.
class SampleWorld {
public:
    explicit SampleWorld(FakeGameServer &server, QString dataDir = QString());

    static constexpr const char *DemoName = "demo";
    static constexpr const char *DemoPassword = "demo1234";

    // Minimum client version the server asks for.
    QString MinClientVersion = QStringLiteral("1.0.0");
    bool RegistrationOpen = true;

    // Tokens handed out: access token -> player name, refresh token -> player name.
    QHash<QString, QString> Access;
    QHash<QString, QString> Refresh;

    QJsonObject Load(const QString &name) const;

private:
    FakeGameServer::Reply Tokens(const QString &player);
    QString Player(const FakeGameServer::Request &r) const;

    FakeGameServer &_server;
    QString _dir;
    QHash<QString, QString> _passwords;
    int _serial = 0;
};
