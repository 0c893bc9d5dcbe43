// Calls through ApiClient against the fake game server on loopback, against the same requests
// through a bare QNetworkAccessManager: once with a small reply, once with a large overview
// (there the floor also parses the reply with QJsonDocument). Loopback time is mostly thread
// hand-offs inside QNetworkAccessManager, so this pair runs more repetitions.

#include "BenchRatio.h"

#include "ApiClient.h"
#include "Clock.h"
#include "FakeGameServer.h"
#include "JsonTextCodec.h"
#include "WebRequestTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 VillageId = 5000;

// ApiClient is handed raw pointers to the transport, codec, token store and clock, so those four
// are declared before api: members are destroyed in reverse order, and the client goes before what
// it points to.
struct Rig {
    FakeGameServer server;
    std::unique_ptr<WebRequestTransport> transport;
    JsonTextCodec codec;
    InMemoryTokenStore tokens;
    ServerClock clock { [] { return Time().MonotonicSeconds(); } };
    std::unique_ptr<ApiClient> api;
    QNetworkAccessManager bare;
};
// Benchmark functions receive only their State, so they reach main's stack-held Rig through this
// borrowed pointer. It must be set before RunPairs starts them.
Rig *rig = nullptr;

QByteArray Fixture()
{
    QFile file(QStringLiteral(KV_BENCH_FIXTURES "/village-overview-large.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The outcome is written through ok after the await, so the caller's bool has to outlive the task.
// The callers block in QCoro::waitFor, which keeps it alive.
QCoro::Task<void> Info(bool *ok)
{
    const auto result = co_await rig->api->InfoAsync({});
    *ok = result.Ok() && result.Value().has_value();
}

QCoro::Task<void> Village(bool *ok)
{
    // Checking for 18 fields makes a reply that arrives but decodes to something else count as a
    // failed call.
    const auto result = co_await rig->api->VillageAsync(VillageId, {});
    *ok = result.Ok() && result.Value() && result.Value()->Fields.size() == 18;
}

// The bare request: what the transport would send, answered through an event loop.
QByteArray BareGet(const QString &path, bool *ok)
{
    // Paths come without a leading slash, so the base URL must end in one: "api/v1/info" has to
    // reach the route registered as "/api/v1/info".
    QNetworkRequest request(QUrl(rig->server.BaseUrl() + path));
    // With redirects left unfollowed, a 3xx reply comes back as it is and fails the check for 200,
    // instead of adding a second request to the timing.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = rig->bare.get(request);
    // If the reply has already finished, its finished signal will not come again and the loop
    // would wait for ever.
    if (reply->isRunning()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray body = reply->readAll();
    *ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    // The loop has returned, so no signal of the reply is on the stack and it can be deleted
    // directly. The body is a separate QByteArray and survives it.
    delete reply;
    return body;
}

// What the main loop does between events: deferred deletes, and the server's request log
// kept from growing.
void Settle()
{
    // The benchmark loop does not return to an event loop between iterations, so deferred deletes
    // are asked for by type. Otherwise they could pile up over thousands of calls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig->server.Received.clear();
}

void InfoProject(benchmark::State &state)
{
    for (auto _ : state) {
        bool ok = false;
        QCoro::waitFor(Info(&ok));
        // Timed on the project and floor sides alike, so clean-up weighs on both halves of the
        // ratio.
        Settle();
        if (!ok)
            state.SkipWithError("the info call failed");
    }
}

void InfoFloor(benchmark::State &state)
{
    for (auto _ : state) {
        bool ok = false;
        benchmark::DoNotOptimize(BareGet(QStringLiteral("api/v1/info"), &ok));
        Settle();
        if (!ok)
            state.SkipWithError("the bare request failed");
    }
}

void OverviewProject(benchmark::State &state)
{
    for (auto _ : state) {
        bool ok = false;
        QCoro::waitFor(Village(&ok));
        Settle();
        if (!ok)
            state.SkipWithError("the village call failed");
    }
}

void OverviewFloor(benchmark::State &state)
{
    for (auto _ : state) {
        bool ok = false;
        const QByteArray body = BareGet(QStringLiteral("api/v1/villages/%1").arg(VillageId), &ok);
        // Parsed inside the timed loop because the project's call also ends with decoded data, not
        // bare text.
        QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc);
        Settle();
        if (!ok || !doc.isObject())
            state.SkipWithError("the bare request failed");
    }
}

} // namespace

BENCHMARK(InfoProject)->Name("CallInfo/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(InfoFloor)->Name("CallInfo/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverviewProject)->Name("CallOverview/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverviewFloor)->Name("CallOverview/Floor")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Declared before the Rig so that the application object exists before the network objects and
    // outlives them.
    QCoreApplication app(argc, argv);
    Rig r;
    rig = &r;
    const QByteArray overview = Fixture();
    if (overview.isEmpty() || !r.server.Listen()) {
        std::fprintf(stderr, "no fixture or no loopback port\n");
        return 2;
    }
    r.server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/info"), 200,
        QByteArrayLiteral("{\"apiVersion\":\"1\",\"minClientVersion\":\"1.0.0\","
                          "\"serverTime\":1767225600,\"gameOver\":false}"));
    r.server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/villages/%1").arg(VillageId), 200, overview);
    // The base URL is read only after Listen has succeeded, and the client is built last because
    // it needs the transport's pointer.
    r.transport = std::make_unique<WebRequestTransport>(r.server.BaseUrl());
    r.api = std::make_unique<ApiClient>(r.transport.get(), &r.codec, &r.tokens, &r.clock);
    // These names must match the part before the slash in the registrations above, which is what
    // joins a Project run to its Floor.
    const int status = kvbench::RunPairs(argc, argv, { { "CallInfo", 1.1 }, { "CallOverview", 0 } }, 15);
    r.api.reset();
    rig = nullptr;
    return status;
}
