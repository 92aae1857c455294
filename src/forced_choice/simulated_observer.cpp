/*
 * Simulates answers by comparing a seeded uniform draw with the track's probability of "longer".
 */
#include "forced_choice/simulated_observer.h"

#include <utility>

#include "forced_choice/portable_math.h"

namespace ponzo::forced_choice {

double LongerProbability(const TrueFunction& f, int d) {
    return 0.5 * f.lapse + (1.0 - f.lapse) * NormalCdf((d - f.mu) / f.sigma);
}

SimulatedObserver::SimulatedObserver(std::vector<TrueFunction> tracks, std::uint64_t seed)
    : tracks_(std::move(tracks)), random_(seed) {}

bool SimulatedObserver::Answer(std::size_t track, int d) {
    // The top 53 bits fit a double exactly, so u lies in [0, 1): probability 0 never answers
    // "longer", and 1 always does.
    const double u = static_cast<double>(random_.Next() >> 11) * 0x1p-53;
    return u < LongerProbability(tracks_[track], d);
}

}  // namespace ponzo::forced_choice
