// Runs the registered benchmarks, then prints each figure the targets are stated in as
// its own line, "ratio NAME = X", from the medians of this one run: ratios of two
// benchmarks' median CPU times (steadier than wall time on a shared machine), and user
// counters read as they stand.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

struct Ratio {
    std::string name;
    std::string numerator;   // benchmark names as the console shows them, without "_median"
    std::string denominator; // empty: numerator's counter called name
};

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                benchmark::BenchmarkName name = run.run_name;
                name.repetitions.clear();
                medians_.insert_or_assign(name.str(), run);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the figures whose benchmarks ran; the others are left out.
    void PrintRatios(const std::vector<Ratio>& ratios) const {
        for (const Ratio& ratio : ratios) {
            const auto numerator = medians_.find(ratio.numerator);
            if (numerator == medians_.end()) {
                continue;
            }
            if (ratio.denominator.empty()) {
                const auto counter = numerator->second.counters.find(ratio.name);
                if (counter != numerator->second.counters.end()) {
                    std::printf("ratio %s = %.1f\n", ratio.name.c_str(), counter->second.value);
                }
                continue;
            }
            const auto denominator = medians_.find(ratio.denominator);
            if (denominator != medians_.end()) {
                std::printf("ratio %s = %.2f\n", ratio.name.c_str(),
                            Seconds(numerator->second) / Seconds(denominator->second));
            }
        }
        std::fflush(stdout);
    }

private:
    static double Seconds(const Run& run) {
        return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    std::map<std::string, Run> medians_;
};

// The whole of a benchmark program's main: every benchmark, then the ratios. The
// repetitions of all benchmarks run in random order, so that a burst of load on a shared
// machine spreads over the benchmarks instead of landing on one side of a ratio (a flag
// on the command line still decides).
inline int RunAndReport(int argc, char** argv, const std::vector<Ratio>& ratios) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(ratios);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
