#pragma once
// Prints Google Benchmark's usual lines and, at the end, one table of the figures
// that matter, each as its median and as a ratio to a baseline from the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ponzo::bench {

struct Figure {
    std::string label;
    std::string benchmark;     // name given with ->Name()
    std::string baseline;      // benchmark it is divided by; empty: none
    double maxRatio = 0;       // target: ratio at most this (0: no ratio target)
    double maxMicros = 0;      // target: median real time below this (0: none)
};

class TableReporter : public benchmark::ConsoleReporter {
public:
    explicit TableReporter(std::vector<Figure> figures);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Times {
        double cpu = 0, real = 0;  // microseconds per iteration
    };
    struct Samples {
        std::vector<Times> repetitions;
        bool hasMedian = false;
        Times median;
        std::string error;
    };
    bool MedianOf(const std::string& name, Times& out) const;

    std::vector<Figure> figures_;
    std::map<std::string, Samples> samples_;
};

}  // namespace ponzo::bench
