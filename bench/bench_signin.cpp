// Peak memory after a sign-in into the sample world, against a bare window with one label.
// The sample world runs in this process; the client gets a copy of the assets whose settings
// point at it and signs in with -login= (debug builds only). Once the village screen has taken
// over and had time to paint, its VmHWM is read; the floor's likewise once shown.
//
//   kv_bench_signin --app PATH --floor PATH --assets DIR [--runs N]

#include "BenchProcess.h"
#include "FakeGameServer.h"
#include "SampleWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kvbench::CopyAssets;
using kvbench::Median;
using kvbench::PeakKb;
using kvbench::Wait;

constexpr int SettleMs = 2000; // painting the village view
constexpr int OverviewMs = 3000; // the overview read after the hand-over
constexpr int TimeoutMs = 30000;

void Stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(5000);
}

// The floor: shown, settled, measured.
long FloorOnce(const QString &floor)
{
    QProcess process;
    process.start(floor, {});
    if (!process.waitForStarted(5000))
        return -1;
    Wait(SettleMs);
    const long kb = process.state() == QProcess::Running ? PeakKb(process.processId()) : -1;
    Stop(process);
    return kb;
}

// The client: signed in (the live ticket is asked for once the village screen has taken
// over), the overview read when the village screen reads it, settled, measured; -1 when no
// sign-in happened.
long ClientOnce(const QString &app, const QString &assets, FakeGameServer &server, bool *overviewRead)
{
    static const QRegularExpression overview(QStringLiteral("^/api/v1/villages/\\d+$"));
    bool handedOver = false;
    bool read = false;
    QMetaObject::Connection c = QObject::connect(
        &server, &FakeGameServer::RequestReceived, &server, [&](const QString &method, const QString &path) {
            if (method == QLatin1String("POST") && path == QLatin1String("/api/v1/live/ticket"))
                handedOver = true;
            if (method == QLatin1String("GET") && overview.match(path).hasMatch())
                read = handedOver = true;
        });
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_ASSETS_DIR"), assets);
    process.setProcessEnvironment(env);
    process.start(
        app, { QStringLiteral("-login=%1:%2").arg(SampleWorld::DemoName, SampleWorld::DemoPassword) });
    long kb = -1;
    if (process.waitForStarted(5000)) {
        QElapsedTimer clock;
        clock.start();
        auto waitFor = [&](const bool &flag, int ms) {
            const qint64 until = clock.elapsed() + ms;
            while (!flag && clock.elapsed() < until && process.state() == QProcess::Running)
                Wait(20);
        };
        waitFor(handedOver, TimeoutMs);
        if (handedOver) {
            waitFor(read, OverviewMs);
            Wait(SettleMs);
            if (process.state() == QProcess::Running)
                kb = PeakKb(process.processId());
        }
    }
    *overviewRead = read;
    QObject::disconnect(c);
    Stop(process);
    if (kb < 0) {
        std::fprintf(stderr, "requests the sample world got:\n");
        for (const FakeGameServer::Request &r : server.Received)
            std::fprintf(stderr, "  %s %s\n", qPrintable(r.Method), qPrintable(r.Path));
    }
    server.Received.clear();
    return kb;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString app, floor, assets;
    int runs = 5;
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--app"))
            app = args[i + 1];
        else if (args[i] == QLatin1String("--floor"))
            floor = args[i + 1];
        else if (args[i] == QLatin1String("--assets"))
            assets = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    if (app.isEmpty() || floor.isEmpty() || assets.isEmpty()) {
        std::fprintf(stderr, "usage: kv_bench_signin --app PATH --floor PATH --assets DIR [--runs N]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    FakeGameServer server;
    SampleWorld world(server);
    QTemporaryDir scratch;
    if (!server.Listen() || !scratch.isValid()
        || !CopyAssets(assets, scratch.filePath(QStringLiteral("assets")), server.BaseUrl())) {
        std::fprintf(stderr, "no loopback port, or the assets could not be copied\n");
        return 2;
    }
    const QString copied = scratch.filePath(QStringLiteral("assets"));

    std::vector<long> appKb, floorKb;
    bool overviewRead = true;
    for (int i = 0; i < runs; ++i) {
        bool read = false;
        const long a = ClientOnce(app, copied, server, &read);
        overviewRead = overviewRead && read;
        const long f = FloorOnce(floor);
        if (a < 0) {
            std::printf("sign-in memory: %s did not sign in with -login= within %d s;\n"
                        "  -login= exists only in debug builds. Nothing measured.\n",
                qPrintable(app), TimeoutMs / 1000);
            return 1;
        }
        if (f < 0) {
            std::printf("the floor %s did not stay up\n", qPrintable(floor));
            return 1;
        }
        appKb.push_back(a);
        floorKb.push_back(f);
    }
    const double kb = Median(appKb), floorKbMedian = Median(floorKb), ratio = kb / floorKbMedian;
    std::printf("%-28s %14s %14s %8s %8s\n", "case", "project", "floor", "ratio", "target");
    std::printf("%-28s %11.0f KB %11.0f KB %8.3f %8s %s\n", "PeakMemoryAfterSignIn", kb, floorKbMedian, ratio,
        "<= 2.50", ratio <= 2.5 ? "" : "MISSED");
    std::printf("(medians of %d runs; VmHWM %d ms after the hand-over%s, or after the floor started)\n", runs,
        SettleMs, overviewRead ? " and the overview read" : " (the client read no village overview)");
    return ratio <= 2.5 ? 0 : 1;
}
