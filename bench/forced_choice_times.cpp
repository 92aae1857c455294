// The forced-choice procedure's start and answers timed without Google Benchmark,
// for targets that have none: built as WebAssembly by bench/forced_choice_wasm.sh
// and run by Node's WASI (V8, the engine of Chromium), beside the native figures
// of forced_choice_bench. Prints one line per figure: median, 99th percentile and
// largest, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "forced_choice/run.h"
#include "forced_choice/simulated_observer.h"

namespace {

using namespace ponzo::forced_choice;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Print(const char* name, std::vector<double> t) {
    std::sort(t.begin(), t.end());
    const auto at = [&](double p) { return t[static_cast<std::size_t>(p * static_cast<double>(t.size() - 1) + 0.5)]; };
    std::printf("%-36s median %7.3f ms  p99 %7.3f ms  max %7.3f ms  (%zu)\n", name, at(0.5), at(0.99), t.back(),
                t.size());
}

void Figures(const char* startName, const char* answerName, int minD, int maxD, int sessions) {
    std::vector<double> starts, answers;
    for (int s = 0; s < sessions; ++s) {
        const Settings settings{minD, maxD, std::vector<int>(8, 40), static_cast<std::uint64_t>(s)};
        const auto a = Clock::now();
        Procedure procedure(settings);
        starts.push_back(Ms(a, Clock::now()));
        SimulatedObserver observer({{4, 3, 0.02}, {-2, 3, 0.02}, {7, 5, 0}, {0, 2, 0.05},
                                    {-8, 4, 0.01}, {1, 1.5, 0}, {12, 6, 0.03}, {-3, 2.5, 0.02}},
                                   static_cast<std::uint64_t>(s) + 100);
        while (!procedure.Finished()) {
            const Trial trial = procedure.Next();
            const bool longer = observer.Answer(trial.track, trial.d);
            const auto b = Clock::now();
            procedure.Answer(longer);
            answers.push_back(Ms(b, Clock::now()));
        }
    }
    Print(startName, starts);
    Print(answerName, answers);
}

}  // namespace

int main() {
    Figures("start, 8 tracks, range -30..30", "answer, range -30..30", -30, 30, 3);
    Figures("start, 8 tracks, range -199..200", "answer, range -199..200", -199, 200, 1);
    return 0;
}
