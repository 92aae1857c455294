// The forced-choice procedure's cost: a session's start (the grids, the table of
// Phi and the first choice for every track) and one answer (the posterior updated
// and the track's next stimulus chosen), each call timed on its own so that the
// 99th percentile is a percentile of single answers. No toolkit; the same code the
// windows and the browser run.
//   forced_choice_bench [Google Benchmark's options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "forced_choice/run.h"
#include "forced_choice/simulated_observer.h"

namespace ponzo::forced_choice {
namespace {

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

Settings EightTracks(int minD, int maxD) { return Settings{minD, maxD, std::vector<int>(8, 40), 1}; }

// A session of 4 conditions x 2 bars, 40 trials each: ready for its first trial.
void Start(benchmark::State& state, int minD, int maxD) {
    for (auto _ : state) {
        Procedure procedure(EightTracks(minD, maxD));
        benchmark::DoNotOptimize(procedure.Next());
    }
}
BENCHMARK_CAPTURE(Start, default_range, -30, 30)->Name("start/8_tracks/range_-30..30")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Start, widest_range, -199, 200)->Name("start/8_tracks/range_-199..200")->Unit(benchmark::kMillisecond);

// One answer after another through whole sessions of a simulated observer, each
// answer timed alone; a finished session is followed by a new one, untimed.
void Answer(benchmark::State& state, int minD, int maxD) {
    std::unique_ptr<Procedure> procedure;
    SimulatedObserver observer({{4, 3, 0.02}, {-2, 3, 0.02}, {7, 5, 0}, {0, 2, 0.05},
                                {-8, 4, 0.01}, {1, 1.5, 0}, {12, 6, 0.03}, {-3, 2.5, 0.02}},
                               7);
    std::vector<double> times;
    for (auto _ : state) {
        if (!procedure || procedure->Finished()) procedure = std::make_unique<Procedure>(EightTracks(minD, maxD));
        const Trial trial = procedure->Next();
        const bool longer = observer.Answer(trial.track, trial.d);
        const auto begin = std::chrono::steady_clock::now();
        procedure->Answer(longer);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
    }
    state.counters["p50_ms"] = Percentile(times, 0.5);
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
}
BENCHMARK_CAPTURE(Answer, default_range, -30, 30)
    ->Name("answer/range_-30..30")
    ->UseManualTime()
    ->Iterations(640)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Answer, widest_range, -199, 200)
    ->Name("answer/range_-199..200")
    ->UseManualTime()
    ->Iterations(320)
    ->Unit(benchmark::kMillisecond);

// The memory a session holds: the shared grids and table, and one posterior per track.
void Memory(benchmark::State& state, int minD, int maxD) {
    const Procedure procedure(EightTracks(minD, maxD));
    for (auto _ : state) benchmark::DoNotOptimize(procedure.GridsUsed().Bytes());
    state.counters["grids_KiB"] = static_cast<double>(procedure.GridsUsed().Bytes()) / 1024;
    state.counters["track_KiB"] = static_cast<double>(Grids::kPoints * sizeof(double)) / 1024;
}
BENCHMARK_CAPTURE(Memory, default_range, -30, 30)->Name("memory/range_-30..30")->Iterations(1);
BENCHMARK_CAPTURE(Memory, widest_range, -199, 200)->Name("memory/range_-199..200")->Iterations(1);

}  // namespace
}  // namespace ponzo::forced_choice

BENCHMARK_MAIN();
