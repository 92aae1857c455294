/*
 * Turns the times reported during a benchmark run into a Markdown table of chosen figures.
 * ReportRuns files the runs of each batch under their benchmark in samples_, and Finalize reads
 * them back through MedianOf once everything has run. Because ratios are worked out only then, a
 * baseline may run before or after the benchmark it is compared with.
 */
#include "table_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace ponzo::bench {
namespace {

// Run times arrive in the unit their benchmark was registered with, so they must pass through here
// before they can be compared.
double ToMicros(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return value / 1e3;
        case benchmark::kMicrosecond: return value;
        case benchmark::kMillisecond: return value * 1e3;
        case benchmark::kSecond: return value * 1e6;
    }
    return value;
}

// Three significant digits, in ms from 1000 µs up: 16700 gives "16.7 ms" and 250 gives "250 µs".
std::string FormatTime(double micros) {
    char text[32];
    if (micros >= 1000)
        std::snprintf(text, sizeof text, "%.3g ms", micros / 1000);
    else
        std::snprintf(text, sizeof text, "%.3g µs", micros);
    return text;
}

std::string LoadAverage() {
    double load[3] = {0, 0, 0};
    // getloadavg returns how many averages it filled in, or -1, so anything but 3 means the array
    // is incomplete.
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", load[0], load[1], load[2]);
    return text;
}

}  // namespace

TableReporter::TableReporter(std::vector<Figure> figures) : figures_(std::move(figures)) {}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // function_name leaves out suffixes such as /process_time, so it equals the name given
        // with ->Name(). The entry is created even for a failed run, which lets Finalize tell a
        // failure from a benchmark that never ran.
        Samples& s = samples_[run.run_name.function_name];
        if (run.error_occurred) {
            s.error = run.error_message;
            continue;
        }
        const Times t{ToMicros(run.GetAdjustedCPUTime(), run.time_unit),
                      ToMicros(run.GetAdjustedRealTime(), run.time_unit)};
        // Aggregates other than the median, such as the mean or standard deviation, are dropped.
        if (run.run_type == Run::RT_Iteration) {
            s.repetitions.push_back(t);
        } else if (run.aggregate_name == "median") {
            s.hasMedian = true;
            s.median = t;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

// Leaves out untouched when it returns false. One recorded error rejects the benchmark, even if
// other repetitions succeeded.
bool TableReporter::MedianOf(const std::string& name, Times& out) const {
    const auto it = samples_.find(name);
    if (it == samples_.end() || !it->second.error.empty()) return false;
    const Samples& s = it->second;
    if (s.hasMedian) {
        out = s.median;
        return true;
    }
    // Without aggregates (a single repetition, or only iterations shown).
    if (s.repetitions.empty()) return false;
    // Sorts its own copy and needs at least one value: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    // CPU and real time are ranked separately, so the two medians may come from different
    // repetitions.
    std::vector<double> cpu, real;
    for (const Times& t : s.repetitions) {
        cpu.push_back(t.cpu);
        real.push_back(t.real);
    }
    out = {middle(cpu), middle(real)};
    return true;
}

void TableReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& os = GetOutputStream();
    os << "\nCPU: the process's CPU time, Qt's worker threads included. Ratios are of the median\n"
       << "CPU times of the same run; a time target is judged on the median real time.\n"
       << "Load average (1, 5, 15 min) at the end: " << LoadAverage() << "\n\n"
       << "| figure | median CPU | median real | ratio | to | target | holds |\n"
       << "| --- | ---: | ---: | ---: | --- | --- | --- |\n";
    std::map<std::string, std::string> labels;
    // emplace keeps the first label when several figures share a benchmark.
    for (const Figure& f : figures_) labels.emplace(f.benchmark, f.label);
    for (const Figure& f : figures_) {
        Times t;
        if (!MedianOf(f.benchmark, t)) {
            const auto it = samples_.find(f.benchmark);
            if (it != samples_.end() && !it->second.error.empty())
                os << "| " << f.label << " | failed: " << it->second.error << " | | | | | |\n";
            continue;  // filtered out, or not built here
        }
        std::string ratio = "", to = "", target = "", holds = "";
        Times base;
        // A missing, failed or zero-time baseline leaves the ratio cells blank but keeps the row.
        if (!f.baseline.empty() && MedianOf(f.baseline, base) && base.cpu > 0) {
            const double r = t.cpu / base.cpu;
            std::ostringstream text;
            text.precision(r < 10 ? 2 : 3);
            text << std::fixed << r;
            ratio = text.str();
            to = labels.count(f.baseline) ? labels.at(f.baseline) : f.baseline;
            if (f.maxRatio > 0) {
                std::ostringstream goal;
                goal << "≤ " << f.maxRatio;
                target = goal.str();
                // Judged on the unrounded ratio: against a limit of 1.5, 1.503 prints as 1.50 and
                // still gets NO.
                holds = r <= f.maxRatio ? "yes" : "NO";
            }
        }
        // When both targets are set, the time target and its verdict replace those of the ratio.
        if (f.maxMicros > 0) {
            target = "< " + FormatTime(f.maxMicros);
            holds = t.real < f.maxMicros ? "yes" : "NO";
        }
        os << "| " << f.label << " | " << FormatTime(t.cpu) << " | " << FormatTime(t.real) << " | " << ratio
           << " | " << to << " | " << target << " | " << holds << " |\n";
    }
    os.flush();
}

}  // namespace ponzo::bench
