/*
 * Builds one shuffled trial order and one posterior per track, then steps through them answer by
 * answer. The constructor works out the first d; after that Next only reads state, while Answer
 * updates the track that is due, advances the shared position and prepares that track's following
 * d. Replay drives the same three with recorded answers, so it ends in the state a live run would
 * have reached.
 */
#include "forced_choice/run.h"

#include "core/split_mix64.h"

namespace ponzo::forced_choice {

const char* BarName(Bar bar) { return bar == Bar::Upper ? "upper" : "lower"; }

std::vector<std::size_t> TrackOrder(const std::vector<int>& trials, std::uint64_t seed) {
    std::vector<std::size_t> order;
    // Trials {2, 1} give 0, 0, 1 before the shuffle, so each track keeps its count whatever the
    // seed.
    for (std::size_t t = 0; t < trials.size(); ++t) order.insert(order.end(), static_cast<std::size_t>(trials[t]), t);
    SplitMix64 random(seed);
    Shuffle(order, random);
    return order;
}

Procedure::Procedure(const Settings& settings) {
    if (settings.minD >= settings.maxD) throw std::invalid_argument("the range of d is empty");
    if (settings.trials.empty()) throw std::invalid_argument("a forced-choice run needs a track");
    for (const int n : settings.trials)
        if (n < 1) throw std::invalid_argument("every track needs a trial");
    grids_ = Grids::Make(settings.minD, settings.maxD);
    // Every track starts from the same flat prior, so its first choice is the same.
    const Track prior(grids_);
    tracks_.assign(settings.trials.size(), prior);
    // NextD scans every candidate over the whole grid, so it runs once here and the result is
    // copied to each track.
    nextD_.assign(settings.trials.size(), prior.NextD());
    left_ = settings.trials;
    order_ = TrackOrder(settings.trials, settings.seed);
}

Procedure Procedure::Replay(const Settings& settings, std::span<const Answered> answers) {
    Procedure run(settings);
    for (const Answered& a : answers) {
        if (run.Finished())
            throw ReplayError("trial " + std::to_string(run.answered_ + 1) + " is one more than the session's " +
                              std::to_string(run.order_.size()));
        const Trial next = run.Next();
        // Checked before Answer, which takes only the reply and would credit it to the track and d
        // due now.
        if (a.track != next.track || a.d != next.d)
            throw ReplayError("trial " + std::to_string(next.number) + " shows track " + std::to_string(a.track) +
                              " at d = " + std::to_string(a.d) + ", where this session shows track " +
                              std::to_string(next.track) + " at d = " + std::to_string(next.d));
        run.Answer(a.longer);
    }
    return run;
}

Trial Procedure::Next() const {
    if (Finished()) throw std::logic_error("the forced-choice session has no trial left");
    const std::size_t track = order_[answered_];
    return Trial{static_cast<int>(answered_ + 1), track, nextD_[track]};
}

void Procedure::Answer(bool longer) {
    if (Finished()) throw std::logic_error("the forced-choice session has no trial left to answer");
    const std::size_t track = order_[answered_];
    // The posterior must take the d that was shown, so this comes before nextD_ is replaced.
    tracks_[track].Update(nextD_[track], longer);
    ++answered_;
    // A track's last answer needs no next stimulus.
    if (--left_[track] > 0) nextD_[track] = tracks_[track].NextD();
}

}  // namespace ponzo::forced_choice
