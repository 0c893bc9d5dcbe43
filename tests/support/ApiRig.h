#pragma once

#include "ApiClient.h"
#include "FakeGameServer.h"
#include "JsonTextCodec.h"
#include "SampleWorld.h"
#include "ScriptedTransport.h"
#include "TestAsync.h"
#include "VirtualClock.h"
#include "WebRequestTransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

// The real ApiClient on virtual time: over a scripted transport, or, given a base address,
// over HTTP to a loopback server (the scripted transport then stays unused).
struct ApiRig {
    ApiRig() = default;
    explicit ApiRig(const QString &baseUrl)
        : web(std::make_unique<WebRequestTransport>(baseUrl))
    {
    }

    VirtualClock time;
    ScriptedTransport http;
    std::unique_ptr<WebRequestTransport> web;
    JsonTextCodec json;
    InMemoryTokenStore tokens;
    ServerClock clock { [this] { return time.MonotonicSeconds(); } };
    ApiClient api { web ? static_cast<IHttpTransport *>(web.get()) : &http, &json, &tokens, &clock };

    // Starts a session with the given pair, as a sign-in would.
    void SignIn(const QString &access = QStringLiteral("a1"), const QString &refresh = QStringLiteral("r1"))
    {
        TokenResponse t;
        t.AccessToken = access;
        t.RefreshToken = refresh;
        RunToEnd(time, api.UseSessionAsync(t, {}));
    }
    // The refresh token the store holds.
    std::optional<QString> Stored() { return RunToEnd(time, tokens.LoadAsync({})); }
    // Scripted requests to one path after "api/v1/" (the query included).
    int Sent(const QString &path) const
    {
        int n = 0;
        for (const auto &r : http.Requests)
            n += r.Path == QStringLiteral("api/v1/") + path;
        return n;
    }
    // Scripted requests with one method to one path after "api/v1/".
    int Sent(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &r : http.Requests)
            n += r.Method == method && r.Path == QStringLiteral("api/v1/") + path;
        return n;
    }
    // Drives a call to its end on virtual time.
    template <class T> T Finish(QCoro::Task<T> task, int wallMs = 10000)
    {
        return RunToEnd(time, std::move(task), wallMs);
    }
};

// A fake game server listening on loopback; a base of rigs that need its address first.
struct ListeningServer {
    ListeningServer()
    {
        if (!server.Listen())
            qFatal("the fake server could not listen");
    }
    FakeGameServer server;
};

// The real client over HTTP to a fake game server on loopback (or to another address).
struct LoopbackRig : ListeningServer, ApiRig {
    explicit LoopbackRig(const QString &baseUrl = QString())
        : ApiRig(baseUrl.isEmpty() ? server.BaseUrl() : baseUrl)
        , Address(baseUrl.isEmpty() ? server.BaseUrl() : baseUrl)
    {
    }
    const QString Address; // the client's base address
    // Requests the server received to one path after "/api/v1/".
    int Received(const QString &path) const { return server.To(QStringLiteral("/api/v1/") + path).size(); }
    // The body of the last request to that path, parsed (empty when none came).
    QJsonObject LastBody(const QString &path) const
    {
        const auto list = server.To(QStringLiteral("/api/v1/") + path);
        return list.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(list.last().Body).object();
    }
};

// The real client over HTTP to the sample world on loopback, on the rig's virtual time; calls
// wait on real I/O.
struct SampleWorldClient : LoopbackRig {
    // The world's data from dataDir (none: the built-in sample).
    explicit SampleWorldClient(const QString &dataDir = QString())
        : world(server, dataDir, &time)
    {
    }
    SampleWorld world;

    // Signs in by the demo player's name and password and starts the session (a fatal failure
    // when refused).
    void LogInDemo()
    {
        const auto login = RunReal(api.LoginAsync(QString::fromLatin1(SampleWorld::DemoName),
            QString::fromLatin1(SampleWorld::DemoPassword), std::nullopt, {}));
        if (!login.Ok() || !login.Value())
            qFatal("the demo account did not sign in");
        RunReal(api.UseSessionAsync(*login.Value(), {}));
    }
    // Starts a session with an access token of its own that the world knows as the demo player's.
    void SignInDemo(const QString &access)
    {
        world.Access.insert(access, QString::fromLatin1(SampleWorld::DemoName));
        SignIn(access);
    }
    // Calls over loopback wait on real I/O.
    template <class T> T Call(QCoro::Task<T> task) { return RunReal(std::move(task)); }
    // Waits on real I/O (two seconds at the most) until done holds.
    template <class F> static bool Until(F done) { return WaitReal(done); }
};
