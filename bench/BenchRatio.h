#pragma once

// Benchmarks come in pairs, "<Case>/Project" and "<Case>/Floor"; after the run each case's
// ratio of medians is printed next to its target.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kvbench {

struct Target {
    std::string name;
    double limit = 0; // 0: no target, the ratio is only reported
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(OO_Tabular)
    {
    } // plain text: the output goes to logs

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            std::string name = run.run_name.str();
            const auto slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            _times[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
        }
    }

    // Prints each pair's ratio; returns how many pairs missed their target.
    int PrintRatios(const std::vector<Target> &targets) const
    {
        int missed = 0;
        std::printf("\n%-28s %14s %14s %8s %8s\n", "case", "project", "floor", "ratio", "target");
        for (const auto &[name, sides] : _times) {
            const auto p = sides.find("Project");
            const auto f = sides.find("Floor");
            if (p == sides.end() || f == sides.end() || f->second <= 0)
                continue;
            double limit = 0;
            for (const Target &t : targets)
                if (t.name == name)
                    limit = t.limit;
            const double ratio = p->second / f->second;
            const bool ok = limit <= 0 || ratio <= limit;
            missed += ok ? 0 : 1;
            char target[32] = "-";
            if (limit > 0)
                std::snprintf(target, sizeof target, "<= %.2f", limit);
            std::printf("%-28s %14.1f %14.1f %8.3f %8s %s\n", name.c_str(), p->second, f->second, ratio,
                target, ok ? "" : "MISSED");
        }
        std::printf("(median real time per iteration, in the benchmarks' time unit)\n");
        return missed;
    }

    // The median real time of one side of a case, in its time unit; -1 when it did not run.
    double Median(const std::string &caseName, const std::string &side = "Project") const
    {
        const auto c = _times.find(caseName);
        if (c == _times.end())
            return -1;
        const auto t = c->second.find(side);
        return t == c->second.end() ? -1 : t->second;
    }

private:
    std::map<std::string, std::map<std::string, double>> _times;
};

// Runs every registered benchmark with the given repetitions, aggregates only, into the reporter;
// the repetitions of all cases, project and floor, are interleaved in a random order.
inline void RunRepeated(int argc, char **argv, RatioReporter &reporter, int repetitions)
{
    std::vector<char *> args(argv, argv + argc);
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(repeat.data());
    args.push_back(aggregates);
    args.push_back(interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

// Runs every registered benchmark, interleaved, several repetitions unless told otherwise.
inline int RunPairs(int argc, char **argv, const std::vector<Target> &targets, int defaultRepetitions = 7)
{
    std::vector<char *> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0)
            repetitionsGiven = true;
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(defaultRepetitions);
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions.data());
        args.push_back(aggregates);
        args.push_back(interleave);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const int missed = reporter.PrintRatios(targets);
    return missed == 0 ? 0 : 1;
}

} // namespace kvbench
