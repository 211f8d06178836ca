// The usual console report, keeping the best time of each benchmark so that
// the program can print its "name: value" lines at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vedomix::bench {

class BestReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the figure lines must start their lines for bench/run.
    BestReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;  // mean, median, deviation
            }
            const double t = run.GetAdjustedRealTime();
            auto [it, inserted] = best.emplace(run.run_name.function_name, t);
            if (!inserted && t < it->second) {
                it->second = t;
            }
        }
    }
    // The best real time of each benchmark by name, in its own unit.
    std::map<std::string, double> best;
};

}  // namespace vedomix::bench
