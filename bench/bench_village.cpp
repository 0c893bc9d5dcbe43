// The running village view at a phone's size: the Release client (kv_bench_client, the
// client's own start with a driver that signs in through the login view's fields and button)
// signed in to the sample world, which runs in this process, on an offscreen screen that
// opens the window at each size asked for. Alternating with the bare window (kv_bare_label)
// at the same size, it measures:
//   - the CPU share of one core over a stretch once settled in the fields, the centre and the
//     map, with the sample world's builds running and with none;
//   - peak memory (VmHWM) after the sign-in, and after visiting the centre, the map and the
//     fields again.
//
//   kv_bench_village --client PATH --floor PATH --assets DIR [--sizes 1080x1920,540x960]
//                    [--seconds S] [--settle S] [--rounds N] [--views fields,centre,map]
//   (--views: the views whose CPU share is measured; the others are still visited)

#include "BenchProcess.h"
#include "BenchScreen.h"
#include "FakeGameServer.h"
#include "SampleWorld.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using kvbench::CpuSeconds;
using kvbench::Median;
using kvbench::PeakKb;
using kvbench::Wait;

constexpr int TimeoutMs = 30000;
constexpr qint64 Capital = 1001;

struct Settings {
    QString client, floor, assets;
    std::vector<kvbench::WindowSize> sizes;
    int seconds = 20;
    int settle = 4;
    int rounds = 1;
    QStringList views { QStringLiteral("fields"), QStringLiteral("centre"), QStringLiteral("map") };
};

// One client run's figures: CPU % of a core by view, peak KB after the sign-in and after the visits.
struct ClientRun {
    std::map<std::string, double> cpu;
    long signedInKb = -1;
    long visitedKb = -1;
};

// The lines a process has written, read as they come.
class Lines : public QObject {
public:
    explicit Lines(QProcess &process)
        : _process(process)
    {
        connect(&process, &QProcess::readyReadStandardOutput, this, [this] {
            while (_process.canReadLine())
                _lines.push_back(QString::fromUtf8(_process.readLine()).trimmed());
        });
    }
    // Waits for a line that starts with prefix (after the ones already taken); "" on time-out.
    QString WaitFor(const QString &prefix, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            for (; _next < _lines.size(); ++_next)
                if (_lines[_next].startsWith(prefix))
                    return _lines[_next++];
            if (clock.elapsed() > ms || _process.state() != QProcess::Running)
                return {};
            Wait(20);
        }
    }

private:
    QProcess &_process;
    QStringList _lines;
    qsizetype _next = 0;
};

// CPU % of one core the process uses over the next seconds.
double CpuShare(const QProcess &process, int seconds)
{
    const qint64 pid = process.processId();
    const double before = CpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    Wait(seconds * 1000);
    const double after = CpuSeconds(pid);
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    return before < 0 || after < 0 || wall <= 0 ? -1 : 100 * (after - before) / wall;
}

QProcessEnvironment Environment(const std::string &platform, const QString &assets)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromStdString(platform));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    if (!assets.isEmpty())
        env.insert(QStringLiteral("KV_ASSETS_DIR"), assets);
    env.insert(QStringLiteral("KV_BENCH_NAME"), QString::fromLatin1(SampleWorld::DemoName));
    env.insert(QStringLiteral("KV_BENCH_PASSWORD"), QString::fromLatin1(SampleWorld::DemoPassword));
    return env;
}

void Stop(QProcess &process)
{
    if (process.state() == QProcess::Running) {
        process.write("quit\n");
        if (!process.waitForFinished(3000))
            process.kill();
    }
    process.waitForFinished(5000);
}

// The sample world's capital as its data files have it, or with every build finished.
void SetBuilds(SampleWorld &world, bool running)
{
    world.Villages.remove(Capital);
    if (!running) {
        QJsonObject &v = world.VillageData(Capital);
        v[QStringLiteral("builds")] = QJsonArray();
        v[QStringLiteral("masterBuilds")] = QJsonArray();
    }
}

bool ClientOnce(const Settings &s, const std::string &platform, const QString &assets, FakeGameServer &server,
    const kvbench::WindowSize &size, bool running, ClientRun &run)
{
    static const QRegularExpression overview(QStringLiteral("^/api/v1/villages/\\d+$"));
    bool read = false;
    const QMetaObject::Connection c = QObject::connect(&server, &FakeGameServer::RequestReceived, &server,
        [&read](const QString &method, const QString &path) {
            if (method == QLatin1String("GET") && overview.match(path).hasMatch())
                read = true;
        });
    QProcess process;
    process.setProcessEnvironment(Environment(platform, assets));
    process.setStandardErrorFile(QProcess::nullDevice());
    Lines lines(process);
    process.start(s.client, {});
    bool ok = false;
    auto fail = [&](const char *what) {
        std::printf("  %s: %s\n", size.Text().c_str(), what);
        return false;
    };
    [&] {
        if (!process.waitForStarted(5000))
            return fail("the client did not start");
        // For a look with top or a profiler meanwhile.
        std::printf("  %s, builds %s: client pid %lld\n", size.Text().c_str(),
            running ? "running" : "finished", process.processId());
        std::fflush(stdout);
        const QString login = lines.WaitFor(QStringLiteral("kv-bench login"), TimeoutMs);
        if (login.isEmpty())
            return fail("no login view");
        if (login.section(u' ', 2) != QString::fromStdString(size.Text()))
            std::printf("  the window opened at %s, not %s\n", qPrintable(login.section(u' ', 2)),
                size.Text().c_str());
        QElapsedTimer clock;
        clock.start();
        bool up = false;
        while (!up && clock.elapsed() < TimeoutMs && process.state() == QProcess::Running) {
            Wait(200);
            process.write("ready\n");
            up = read
                && lines.WaitFor(QStringLiteral("kv-bench village"), 2000).endsWith(QLatin1String("yes"));
        }
        if (!up)
            return fail("the village view did not come up after the sign-in");
        const auto settled = [&](const char *view) {
            process.write(QByteArray("view ") + view + '\n');
            lines.WaitFor(QStringLiteral("kv-bench at"), 5000);
            Wait(s.settle * 1000);
        };
        const auto measure = [&](const char *view) {
            if (s.views.contains(QLatin1String(view)))
                run.cpu[view] = CpuShare(process, s.seconds);
        };
        Wait(s.settle * 1000);
        run.signedInKb = PeakKb(process.processId());
        measure("fields");
        settled("centre");
        measure("centre");
        settled("map");
        measure("map");
        settled("fields");
        run.visitedKb = PeakKb(process.processId());
        ok = process.state() == QProcess::Running;
        return ok ? true : fail("the client ended");
    }();
    QObject::disconnect(c);
    Stop(process);
    server.Received.clear();
    return ok;
}

// The bare window at the same size: its CPU share over the same stretch and its peak memory.
bool FloorOnce(const Settings &s, const std::string &platform, double &cpu, long &kb)
{
    QProcess process;
    process.setProcessEnvironment(Environment(platform, QString()));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(s.floor, {});
    if (!process.waitForStarted(5000))
        return false;
    Wait(s.settle * 1000);
    kb = PeakKb(process.processId());
    cpu = CpuShare(process, s.seconds);
    const bool ok = process.state() == QProcess::Running && kb > 0;
    process.kill();
    process.waitForFinished(5000);
    return ok;
}

struct Row {
    std::string name;
    std::string size;
    double project, floor;
    bool percent; // a CPU share (its target a share of a core), else memory (its target a ratio)
    double target;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Settings s;
    std::string sizes = "1080x1920,540x960";
    const QStringList args = application.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args[i], &value = args[i + 1];
        if (key == QLatin1String("--client"))
            s.client = value;
        else if (key == QLatin1String("--floor"))
            s.floor = value;
        else if (key == QLatin1String("--assets"))
            s.assets = value;
        else if (key == QLatin1String("--sizes"))
            sizes = value.toStdString();
        else if (key == QLatin1String("--seconds"))
            s.seconds = std::max(1, value.toInt());
        else if (key == QLatin1String("--settle"))
            s.settle = std::max(1, value.toInt());
        else if (key == QLatin1String("--rounds"))
            s.rounds = std::max(1, value.toInt());
        else if (key == QLatin1String("--views"))
            s.views = value.split(u',', Qt::SkipEmptyParts);
    }
    for (const QString &size : QString::fromStdString(sizes).split(u','))
        if (const kvbench::WindowSize w = kvbench::ParseSize(size.toStdString()); w.width > 0)
            s.sizes.push_back(w);
    if (s.client.isEmpty() || s.floor.isEmpty() || s.assets.isEmpty() || s.sizes.empty()) {
        std::fprintf(stderr,
            "usage: kv_bench_village --client PATH --floor PATH --assets DIR [--sizes WxH,...]"
            " [--seconds S] [--settle S] [--rounds N] [--views fields,centre,map]\n");
        return 2;
    }

    FakeGameServer server;
    SampleWorld world(server);
    QTemporaryDir scratch;
    const QString assets = scratch.filePath(QStringLiteral("assets"));
    if (!server.Listen() || !scratch.isValid() || !kvbench::CopyAssets(s.assets, assets, server.BaseUrl())) {
        std::fprintf(stderr, "no loopback port, or the assets could not be copied\n");
        return 2;
    }

    // By size and condition: the client's runs and the floor's, alternating.
    std::map<std::string, std::map<bool, std::vector<ClientRun>>> clients;
    std::map<std::string, std::vector<double>> floorCpu;
    std::map<std::string, std::vector<long>> floorKb;
    for (int round = 0; round < s.rounds; ++round)
        for (const kvbench::WindowSize &size : s.sizes) {
            const std::string platform = kvbench::OffscreenPlatform(size, scratch.path().toStdString());
            for (const bool builds : { true, false }) {
                // Floor and client alternate which goes first.
                const bool floorFirst = (round + (builds ? 0 : 1)) % 2 == 0;
                auto floorRun = [&] {
                    double cpu = -1;
                    long kb = -1;
                    if (!FloorOnce(s, platform, cpu, kb))
                        return false;
                    floorCpu[size.Text()].push_back(cpu);
                    floorKb[size.Text()].push_back(kb);
                    return true;
                };
                if (floorFirst && !floorRun())
                    return std::printf("the floor %s did not stay up\n", qPrintable(s.floor)), 1;
                SetBuilds(world, builds);
                ClientRun run;
                if (!ClientOnce(s, platform, assets, server, size, builds, run))
                    return 1;
                clients[size.Text()][builds].push_back(run);
                if (!floorFirst && !floorRun())
                    return std::printf("the floor %s did not stay up\n", qPrintable(s.floor)), 1;
            }
        }
    SetBuilds(world, true);

    std::vector<Row> rows;
    for (const kvbench::WindowSize &size : s.sizes) {
        const std::string key = size.Text();
        const bool phone = size.width >= 1000;
        const double fCpu = Median(floorCpu[key]);
        const double fKb = Median(floorKb[key]);
        for (const bool builds : { true, false }) {
            const auto &runs = clients[key][builds];
            for (const char *view : { "fields", "centre", "map" }) {
                if (!s.views.contains(QLatin1String(view)))
                    continue;
                std::vector<double> cpu;
                for (const ClientRun &r : runs)
                    cpu.push_back(r.cpu.at(view));
                std::string name = std::string("AtRest") + char(std::toupper(view[0])) + (view + 1)
                    + (builds ? "Builds" : "Idle");
                const double target = std::string(view) == "centre" ? (builds ? 5 : 2) : 10;
                rows.push_back({ name, key, Median(cpu), fCpu, true, target });
            }
        }
        std::vector<long> signedIn, visited;
        for (const bool builds : { true, false })
            for (const ClientRun &r : clients[key][builds]) {
                signedIn.push_back(r.signedInKb);
                visited.push_back(r.visitedKb);
            }
        rows.push_back({ "PeakSignedIn", key, Median(signedIn), fKb, false, 0 });
        rows.push_back({ "PeakVisited", key, Median(visited), fKb, false, phone ? 3.0 : 2.5 });
    }

    int missed = 0;
    std::printf("%-22s %10s %14s %14s %8s %9s\n", "case", "window", "project", "floor", "ratio", "target");
    for (const Row &r : rows) {
        char project[32], floor[32], ratio[16] = "-", target[16] = "-";
        bool ok = true;
        if (r.percent) {
            std::snprintf(project, sizeof project, "%.2f %%", r.project);
            std::snprintf(floor, sizeof floor, "%.2f %%", r.floor);
            std::snprintf(target, sizeof target, "< %.0f %%", r.target);
            ok = r.project >= 0 && r.project < r.target;
        } else {
            std::snprintf(project, sizeof project, "%.1f MB", r.project / 1024);
            std::snprintf(floor, sizeof floor, "%.1f MB", r.floor / 1024);
            std::snprintf(ratio, sizeof ratio, "%.2f", r.project / r.floor);
            if (r.target > 0) {
                std::snprintf(target, sizeof target, "<= %.1f", r.target);
                ok = r.project > 0 && r.project / r.floor <= r.target;
            }
        }
        missed += ok ? 0 : 1;
        std::printf("%-22s %10s %14s %14s %8s %9s %s\n", r.name.c_str(), r.size.c_str(), project, floor,
            ratio, target, ok ? "" : "MISSED");
    }
    std::printf("(medians of %d round(s); CPU over %d s once settled %d s, user plus system time of all"
                " threads; VmHWM; the floor is the bare window at the same size, measured alternately)\n",
        s.rounds, s.seconds, s.settle);
    return missed == 0 ? 0 : 1;
}
