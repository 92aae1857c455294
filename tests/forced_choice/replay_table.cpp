/*
 * Plays fixed simulated observers through complete forced-choice runs and returns the trials as
 * one tab-separated text. Each run alternates between the procedure choosing a stimulus and the
 * observer answering it, and a row is added once the answer has updated that track's estimates.
 * Seeds and settings are constants here, so editing them changes the text.
 */
#include "replay_table.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "forced_choice/run.h"
#include "forced_choice/simulated_observer.h"

namespace ponzo::forced_choice {
namespace {

struct Observer {
    std::uint64_t seed;
    int minD, maxD;
    std::vector<TrueFunction> tracks;  // two conditions, upper and lower bar each
};

const Observer kObservers[] = {
    {1, -30, 30, {{4, 3, 0.02}, {-2, 3, 0.02}, {7.5, 5, 0}, {0, 1.5, 0.05}}},
    {20270103, -30, 30, {{-6, 8, 0.04}, {1, 2, 0}, {12, 4, 0.1}, {-0.5, 0.7, 0.01}}},
    {9007199254740991, -12, 40, {{15, 6, 0.03}, {3, 2.5, 0}, {28, 10, 0.06}, {-4, 3, 0.02}}},
};
constexpr int kTrialsPerTrack = 12;

// Shortest text that reads back as the same double: the same on every target.
std::string Number(double x) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 suffice.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    // to_chars writes no terminating null, so the end pointer sets the length.
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ReplayTable() {
    std::string out = "observer\ttrial\ttrack\td\tanswer\tmu_mean\tmu_sd\tsigma_mean\tsigma_sd\n";
    for (std::size_t o = 0; o < std::size(kObservers); ++o) {
        const Observer& observer = kObservers[o];
        // One count per track: four tracks of 12 give 48 rows per observer.
        Procedure run(Settings{observer.minD, observer.maxD, std::vector<int>(observer.tracks.size(), kTrialsPerTrack),
                         observer.seed});
        // The XOR gives the answers a different seed from the procedure's: seed 1 becomes
        // 0x5DEECE66C.
        SimulatedObserver answers(observer.tracks, observer.seed ^ 0x5DEECE66Du);
        while (!run.Finished()) {
            const Trial trial = run.Next();
            const bool longer = answers.Answer(trial.track, trial.d);
            run.Answer(longer);
            const Track& track = run.TrackAt(trial.track);
            const Estimate mu = track.Mu(), sigma = track.Sigma();
            out += std::to_string(o + 1) + '\t' + std::to_string(trial.number) + '\t' + std::to_string(trial.track) +
                   '\t' + std::to_string(trial.d) + '\t' + (longer ? "longer" : "shorter") + '\t' + Number(mu.mean) +
                   '\t' + Number(mu.sd) + '\t' + Number(sigma.mean) + '\t' + Number(sigma.sd) + '\n';
        }
    }
    return out;
}

}  // namespace ponzo::forced_choice
