#pragma once

#include "FakeGameServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Clock;

// A small world served by the fake game server: one account ("demo" / "demo1234") with its
// villages, the world card, registration and the live ticket. Used by the run command and
// by end-to-end tests. Each area's routes live in their own file under sample-world/.
class SampleWorld {
public:
    using Request = FakeGameServer::Request;
    using Reply = FakeGameServer::Reply;
    // A route whose path has "{}" segments gets them in order.
    using Route = std::function<Reply(const Request &, const QStringList &args)>;
    // A route for a signed-in player (others get 401).
    using PlayerRoute = std::function<Reply(const Request &, const QString &player, const QStringList &args)>;

    // The server's time is the clock's when one is given (a test's virtual clock), else the wall clock's.
    explicit SampleWorld(FakeGameServer &server, QString dataDir = QString(), const Clock *clock = nullptr);

    static constexpr const char *DemoName = "demo";
    static constexpr const char *DemoPassword = "demo1234";

    // Minimum client version the server asks for.
    QString MinClientVersion = QStringLiteral("1.0.0");
    bool RegistrationOpen = true;
    // The demo account's selected village (POST villages/{id}/select changes it).
    qint64 SelectedVillage = 1001;

    // Access tokens of sitting sessions -> the sitter's name (GET me reports the sitter).
    QHash<QString, QString> SitterSessions;

    // Tokens handed out: access token -> player name, refresh token -> player name.
    QHash<QString, QString> Access;
    QHash<QString, QString> Refresh;

    // The demo account's unread messages and reports, kept by the social routes for the
    // village overview's frame; unset leaves the data file's counts.
    std::function<std::pair<int, int>()> UnreadPost;

    // The village overviews as the orders left them, by village id; made from the data files
    // (under the account's id, name and place) on first use.
    QHash<qint64, QJsonObject> Villages;
    QJsonObject &VillageData(qint64 id);

    // A file of the data folder ("village" is village.json); empty when missing.
    QJsonObject Load(const QString &name) const;
    // Seconds since the epoch on the world's clock.
    qint64 Now() const;
    // The player a request's bearer token belongs to, or "".
    QString Player(const Request &r) const;

    // Adds a route; "{}" in the pattern matches one path segment ("/api/v1/villages/{}").
    // Routes without "{}" match exactly; of the others the first added that matches answers.
    void On(const QString &method, const QString &pattern, Route route);
    void OnPlayer(const QString &method, const QString &pattern, PlayerRoute route);

    static Reply Ok(const QJsonObject &o);
    static Reply OkList(const QJsonArray &a);
    static Reply NoContent();
    static Reply Error(int status, const QString &code, const QString &message = QString());
    static QJsonObject Body(const Request &r);

private:
    struct Pattern {
        QString Method;
        QStringList Segments;
        Route Answer;
    };

    // One per area, each in sample-world/<Area>Routes.cpp.
    void AddAccountRoutes();
    void AddPlayerRoutes();
    void AddProfileRoutes();
    void AddGuideRoutes();
    void AddStatisticsRoutes();
    void AddAccountSectionRoutes();
    void AddVillageRoutes();
    void AddSheetRoutes();
    void AddBuildingRoutes();
    void AddExpansionRoutes();
    void AddMapRoutes();
    void AddHeroRoutes();
    void AddMarketRoutes();
    void AddSocialRoutes();
    void AddPostRoutes();

    Reply Tokens(const QString &player);
    Reply Match(const Request &r) const;

    FakeGameServer &_server;
    QString _dir;
    const Clock *_clock;
    QHash<QString, QString> _passwords;
    QList<Pattern> _patterns;
    int _serial = 0;
};
