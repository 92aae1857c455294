#pragma once
// A forced-choice session's procedure: one psi-marginal track per condition and
// bar, interleaved in a seeded order, until every track has its trials. Its whole
// state follows from its settings and the answers so far, so a resumed session
// replays the answers of its data file and shows exactly the trial that the
// uninterrupted session would have shown.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "forced_choice/psi.h"

namespace ponzo::forced_choice {

enum class Bar { Upper, Lower };
const char* BarName(Bar bar);  // "upper", "lower"

// Track 2c is condition c's upper bar, 2c + 1 its lower bar.
inline std::size_t TrackOf(std::size_t condition, Bar bar) { return 2 * condition + (bar == Bar::Lower ? 1 : 0); }
inline std::size_t ConditionOf(std::size_t track) { return track / 2; }
inline Bar BarOf(std::size_t track) { return track % 2 ? Bar::Lower : Bar::Upper; }

struct Settings {
    int minD = -30;
    int maxD = 30;
    std::vector<int> trials;  // per track, each at least 1
    std::uint64_t seed = 0;
};

struct Trial {
    int number = 0;         // 1-based, across all tracks
    std::size_t track = 0;
    int d = 0;              // comparison - test length, pixels
    friend bool operator==(const Trial&, const Trial&) = default;
};

// One answered trial as a data file keeps it.
struct Answered {
    std::size_t track = 0;
    int d = 0;
    bool longer = false;
};

// The order in which the tracks take their trials: track t appears trials[t]
// times, all shuffled together by SplitMix64 from the seed (Fisher-Yates from the
// back, as a session's full-random plan is).
std::vector<std::size_t> TrackOrder(const std::vector<int>& trials, std::uint64_t seed);

// Raised by Replay for answers that this procedure could not have asked for.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Procedure {
public:
    // Raises std::invalid_argument for settings no option lets through (an empty
    // or inverted range, no tracks, a track without trials).
    explicit Procedure(const Settings& settings);

    // A run with the given answers taken in turn. Raises ReplayError, naming the
    // trial, when an answer's track or d is not the one this run would have shown
    // then, or when there are more answers than trials.
    static Procedure Replay(const Settings& settings, std::span<const Answered> answers);

    bool Finished() const { return answered_ == order_.size(); }
    int TotalTrials() const { return static_cast<int>(order_.size()); }
    int AnsweredTrials() const { return static_cast<int>(answered_); }
    // The trial to show now. Both raise std::logic_error once Finished().
    Trial Next() const;
    // The answer to Next(): "longer" (true) or "shorter".
    void Answer(bool longer);

    std::size_t Tracks() const { return tracks_.size(); }
    const Track& TrackAt(std::size_t track) const { return tracks_[track]; }
    const Grids& GridsUsed() const { return *grids_; }
    const std::vector<std::size_t>& Order() const { return order_; }

private:
    std::shared_ptr<const Grids> grids_;
    std::vector<Track> tracks_;
    std::vector<int> nextD_;  // each track's next d, worked out when its posterior last changed
    std::vector<int> left_;   // trials each track has still to come
    std::vector<std::size_t> order_;
    std::size_t answered_ = 0;
};

}  // namespace ponzo::forced_choice
