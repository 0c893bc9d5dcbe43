// Start-up to the first painted view and peak memory: runs the client and the bare-label
// floor alternately, each with -quit-when-shown, and compares median wall time and peak RSS.
// Each side writes "shown-at-ns N" (its steady clock) to stdout when its view has painted: the
// start-up is the time from the spawn to that line; the time to the exit is reported beside it.
//
// With --screen WxH both open on an offscreen screen at which the client's window is WxH, the
// bare window at the same size.
//
//   kv_bench_startup --app PATH --floor PATH [--runs N] [--timeout S] [--screen WxH] [-- client args]

#include "BenchScreen.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

struct Sample {
    double ms = 0; // to the first painted view
    double exitMs = 0; // to the exit
    long peakKb = 0;
    int status = -1; // exit code, or -1 when it did not quit in time or was killed
};

Sample RunOnce(const std::vector<std::string> &command, int timeoutSeconds)
{
    std::vector<char *> argv;
    for (const std::string &s : command)
        argv.push_back(const_cast<char *>(s.c_str()));
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Sample sample;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return sample;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string said;
    const auto drain = [&] {
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            said.append(buf, size_t(n));
    };

    int status = 0;
    rusage usage {};
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        drain();
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            close(out[0]);
            return sample;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto end = std::chrono::steady_clock::now();
    drain();
    close(out[0]);
    sample.exitMs = std::chrono::duration<double, std::milli>(end - start).count();
    sample.peakKb = usage.ru_maxrss;
    sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string key = "shown-at-ns ";
    const size_t at = said.find(key);
    if (at == std::string::npos) {
        sample.status = -2; // never said it was shown
        return sample;
    }
    const long long shown = std::atoll(said.c_str() + at + key.size());
    const long long began
        = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    sample.ms = double(shown - began) / 1e6;
    return sample;
}

template <class T> double Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

int Usage()
{
    std::fprintf(stderr,
        "usage: kv_bench_startup --app PATH --floor PATH [--runs N] [--timeout S] [--screen WxH]"
        " [-- client args]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string app, floor;
    int runs = 15, timeout = 30;
    kvbench::WindowSize screen;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--app" && i + 1 < argc)
            app = argv[++i];
        else if (a == "--floor" && i + 1 < argc)
            floor = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--timeout" && i + 1 < argc)
            timeout = std::max(1, std::atoi(argv[++i]));
        else if (a == "--screen" && i + 1 < argc) {
            screen = kvbench::ParseSize(argv[++i]);
            if (screen.width <= 0)
                return Usage();
        } else if (a == "--") {
            extra.assign(argv + i + 1, argv + argc);
            break;
        } else
            return Usage();
    }
    if (app.empty() || floor.empty())
        return Usage();
    if (screen.width > 0) {
        const char *tmp = std::getenv("TMPDIR");
        const std::string platform = kvbench::OffscreenPlatform(screen, tmp && *tmp ? tmp : "/tmp");
        if (platform.empty())
            return Usage();
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    } else if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    std::vector<std::string> appCommand { app, "-quit-when-shown" };
    appCommand.insert(appCommand.end(), extra.begin(), extra.end());
    const std::vector<std::string> floorCommand { floor, "-quit-when-shown" };

    // One warm-up each (page cache, font cache), then alternate so drift hits both alike.
    const Sample probe = RunOnce(appCommand, timeout);
    if (probe.status != 0) {
        std::printf(
            "start-up: %s did not quit by itself within %d s with exit code 0 after saying it was shown"
            " (status %d):\n  the client's -quit-when-shown flag is missing or broken; nothing measured.\n",
            app.c_str(), timeout, probe.status);
        return 1;
    }
    RunOnce(floorCommand, timeout);

    std::vector<double> appMs, floorMs, appExitMs, floorExitMs;
    std::vector<long> appKb, floorKb;
    for (int i = 0; i < runs; ++i) {
        // ABBA order: neither side always runs first.
        Sample f, a;
        if (i % 2 == 0) {
            f = RunOnce(floorCommand, timeout);
            a = RunOnce(appCommand, timeout);
        } else {
            a = RunOnce(appCommand, timeout);
            f = RunOnce(floorCommand, timeout);
        }
        if (f.status != 0 || a.status != 0) {
            std::printf("run %d failed (client status %d, floor status %d)\n", i + 1, a.status, f.status);
            return 1;
        }
        appMs.push_back(a.ms);
        floorMs.push_back(f.ms);
        appExitMs.push_back(a.exitMs);
        floorExitMs.push_back(f.exitMs);
        appKb.push_back(a.peakKb);
        floorKb.push_back(f.peakKb);
    }
    const double ms = Median(appMs), floorMsMedian = Median(floorMs);
    const double kb = Median(appKb), floorKbMedian = Median(floorKb);
    const double timeRatio = ms / floorMsMedian, memRatio = kb / floorKbMedian;
    std::printf("%-28s %14s %14s %8s %8s\n", "case", "project", "floor", "ratio", "target");
    std::printf("%-28s %11.1f ms %11.1f ms %8.3f %8s %s\n", "StartupToShown", ms, floorMsMedian, timeRatio,
        "<= 3.00", timeRatio <= 3 ? "" : "MISSED");
    const double exitMs = Median(appExitMs), floorExit = Median(floorExitMs);
    std::printf(
        "%-28s %11.1f ms %11.1f ms %8.3f %8s\n", "StartupToExit", exitMs, floorExit, exitMs / floorExit, "-");
    std::printf("%-28s %11.0f KB %11.0f KB %8.3f %8s %s\n", "PeakMemory", kb, floorKbMedian, memRatio,
        "<= 2.00", memRatio <= 2 ? "" : "MISSED");
    std::printf("(medians of %d alternating runs; peak RSS from wait4; window %s; client args:", runs,
        screen.width > 0 ? screen.Text().c_str() : "the default screen's");
    for (const std::string &s : appCommand)
        std::printf(" %s", s.c_str());
    std::printf(")\n");
    return timeRatio <= 3 && memRatio <= 2 ? 0 : 1;
}
