#pragma once
// An observer with a known psychometric function per track, answering from its
// own SplitMix64 stream: for the tests, the replay tool and the benchmarks, which
// must give the same answers on every target.
#include <cstdint>
#include <vector>

#include "core/split_mix64.h"

namespace ponzo::forced_choice {

struct TrueFunction {
    double mu = 0;      // pixels
    double sigma = 1;   // pixels
    double lapse = 0;   // 0 to 1
};

// lambda / 2 + (1 - lambda) Phi((d - mu) / sigma), in the procedure's own arithmetic.
double LongerProbability(const TrueFunction& f, int d);

class SimulatedObserver {
public:
    // One function per track.
    SimulatedObserver(std::vector<TrueFunction> tracks, std::uint64_t seed);
    // "Longer" with the track's probability at d: a uniform draw of 53 bits below it.
    bool Answer(std::size_t track, int d);
    const TrueFunction& TrackFunction(std::size_t track) const { return tracks_[track]; }

private:
    std::vector<TrueFunction> tracks_;
    SplitMix64 random_;
};

}  // namespace ponzo::forced_choice
