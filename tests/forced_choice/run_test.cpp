// The forced-choice procedure with simulated observers: it finds their points of
// subjective equality, its intervals hold them as often as they claim, its trials
// are the committed ones on every target, and a run rebuilt from its answers is the
// run that took them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "forced_choice/run.h"
#include "forced_choice/simulated_observer.h"
#include "forced_choice_golden.h"
#include "replay_table.h"

namespace ponzo::forced_choice {
namespace {

// Runs every trial of `run` with `observer`, keeping the answers as a data file would.
std::vector<Answered> RunToEnd(Procedure& run, SimulatedObserver& observer) {
    std::vector<Answered> answers;
    while (!run.Finished()) {
        const Trial t = run.Next();
        answers.push_back({t.track, t.d, observer.Answer(t.track, t.d)});
        run.Answer(answers.back().longer);
    }
    return answers;
}

struct ConvergenceCase {
    const char* name;
    TrueFunction truth;
    int minD, maxD;
    int trials;
    std::uint64_t seed;
    double tolerance;  // pixels between the posterior mean of mu and the true mu
};

class Converges : public testing::TestWithParam<ConvergenceCase> {};

TEST_P(Converges, ThePosteriorMeanFindsTheTrueMu) {
    const ConvergenceCase& c = GetParam();
    Procedure run(Settings{c.minD, c.maxD, {c.trials}, c.seed});
    SimulatedObserver observer({c.truth}, c.seed + 1);
    RunToEnd(run, observer);
    const Estimate mu = run.TrackAt(0).Mu(), sigma = run.TrackAt(0).Sigma();
    EXPECT_NEAR(mu.mean, c.truth.mu, c.tolerance) << "posterior SD " << mu.sd;
    // The posterior knows roughly how well it knows: the error within 3 SDs.
    EXPECT_LE(std::fabs(mu.mean - c.truth.mu), 3 * mu.sd + 0.5);
    // The spread within a factor of 2.5 either way.
    EXPECT_GT(sigma.mean, c.truth.sigma / 2.5) << sigma.mean;
    EXPECT_LT(sigma.mean, c.truth.sigma * 2.5) << sigma.mean;
}

// Tolerances are about three standard errors of the PSE for the observer's
// spread and number of trials.
INSTANTIATE_TEST_SUITE_P(
    Observers, Converges,
    testing::Values(ConvergenceCase{"NoIllusionSharp", {0, 1.5, 0}, -30, 30, 40, 11, 1.5},
                    ConvergenceCase{"IllusionLonger", {6.5, 3, 0.02}, -30, 30, 40, 12, 2.5},
                    ConvergenceCase{"IllusionShorter", {-9, 4, 0.05}, -30, 30, 80, 13, 2.5},
                    ConvergenceCase{"Blurry", {3, 10, 0.02}, -30, 30, 150, 14, 4},
                    ConvergenceCase{"Lapsing", {-4, 2.5, 0.1}, -30, 30, 80, 15, 2},
                    ConvergenceCase{"NearTheRangeEnd", {24, 3, 0}, -30, 30, 60, 16, 2.5},
                    ConvergenceCase{"WideRange", {40, 12, 0.03}, -100, 150, 150, 17, 8},
                    ConvergenceCase{"NarrowRange", {1.2, 1, 0.01}, -5, 5, 60, 18, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Calibration, The95PercentIntervalHoldsTheTrueMuAsOftenAsItShould) {
    // Observers drawn from a seeded stream: mu in -15..15, sigma 1..8, lapse 0..0.05;
    // 40 trials each, as a session's default.
    SplitMix64 draw(20270103);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (static_cast<double>(draw.Next() >> 11) * 0x1p-53);
    };
    constexpr int kRuns = 200;
    int held = 0;
    for (int k = 0; k < kRuns; ++k) {
        const TrueFunction truth{uniform(-15, 15), uniform(1, 8), uniform(0, 0.05)};
        Procedure run(Settings{-30, 30, {40}, static_cast<std::uint64_t>(k)});
        SimulatedObserver observer({truth}, draw.Next());
        RunToEnd(run, observer);
        const auto [low, high] = run.TrackAt(0).MuInterval(0.95);
        if (low <= truth.mu && truth.mu <= high) ++held;
    }
    RecordProperty("held", held);
    EXPECT_GE(held, kRuns * 90 / 100);
    EXPECT_LE(held, kRuns * 98 / 100);
}

TEST(Golden, TheTrialsAreTheCommittedOnes) {
    // The same text on Linux, under Wine and in the browser's build: every stimulus
    // and every posterior to the last bit.
    const std::string ours = ReplayTable();
    std::istringstream a(ours), b(kForcedChoiceGolden);
    std::string lineA, lineB;
    for (int line = 1; std::getline(b, lineB); ++line) {
        ASSERT_TRUE(std::getline(a, lineA)) << "ends before line " << line;
        ASSERT_EQ(lineA, lineB) << "line " << line;
    }
    EXPECT_FALSE(std::getline(a, lineA)) << "goes on past the committed lines: " << lineA;
    EXPECT_EQ(ours, kForcedChoiceGolden);
}

Settings TwoConditions(std::uint64_t seed) { return Settings{-30, 30, {6, 5, 7, 4}, seed}; }

TEST(Replay, RebuiltAfterEveryTrialItIsTheLiveRun) {
    // As a resume after a kill at each trial: the rebuilt run shows the same next
    // trial and holds the same posteriors, bit for bit.
    Procedure live(TwoConditions(77));
    SimulatedObserver observer({{3, 2, 0.02}, {-5, 4, 0}, {0, 1, 0.05}, {10, 6, 0.01}}, 78);
    std::vector<Answered> answers;
    for (;;) {
        const Procedure rebuilt = Procedure::Replay(TwoConditions(77), answers);
        ASSERT_EQ(rebuilt.AnsweredTrials(), live.AnsweredTrials());
        ASSERT_EQ(rebuilt.Finished(), live.Finished());
        for (std::size_t t = 0; t < live.Tracks(); ++t)
            ASSERT_EQ(rebuilt.TrackAt(t).Posterior(), live.TrackAt(t).Posterior()) << "track " << t;
        if (live.Finished()) break;
        ASSERT_EQ(rebuilt.Next(), live.Next());
        const Trial t = live.Next();
        answers.push_back({t.track, t.d, observer.Answer(t.track, t.d)});
        live.Answer(answers.back().longer);
    }
    EXPECT_EQ(live.AnsweredTrials(), 22);
    EXPECT_THROW(live.Next(), std::logic_error);
    EXPECT_THROW(live.Answer(true), std::logic_error);
}

TEST(Replay, RefusesAnswersTheRunCouldNotHaveAsked) {
    Procedure live(TwoConditions(5));
    SimulatedObserver observer({{0, 3, 0}, {0, 3, 0}, {0, 3, 0}, {0, 3, 0}}, 6);
    const std::vector<Answered> good = RunToEnd(live, observer);
    struct Case {
        const char* name;
        std::size_t trial;  // 0-based, the answer changed
        int trackShift, dShift;
        const char* message;
    };
    for (const Case& c : {Case{"OtherD", 3, 0, 1, "trial 4 shows track "},
                          Case{"OtherTrack", 0, 1, 0, "trial 1 shows track "}}) {
        std::vector<Answered> bad = good;
        bad[c.trial].track = (bad[c.trial].track + c.trackShift) % 4;
        bad[c.trial].d += c.dShift;
        try {
            Procedure::Replay(TwoConditions(5), bad);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ReplayError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
        }
    }
    std::vector<Answered> more = good;
    more.push_back(good.back());
    EXPECT_THROW(
        {
            try {
                Procedure::Replay(TwoConditions(5), more);
            } catch (const ReplayError& e) {
                EXPECT_STREQ(e.what(), "trial 23 is one more than the session's 22");
                throw;
            }
        },
        ReplayError);
    // A different seed is a different order: its answers do not fit.
    EXPECT_THROW(Procedure::Replay(TwoConditions(6), good), ReplayError);
}

TEST(Order, EachTrackTakesItsTrialsInASeededShuffle) {
    const std::vector<int> trials{3, 1, 4, 2};
    const std::vector<std::size_t> order = TrackOrder(trials, 42);
    ASSERT_EQ(order.size(), 10u);
    for (std::size_t t = 0; t < trials.size(); ++t)
        EXPECT_EQ(std::count(order.begin(), order.end(), t), trials[t]) << t;
    EXPECT_EQ(TrackOrder(trials, 42), order);
    EXPECT_NE(TrackOrder(trials, 43), order);
    // The session's generator and shuffle: the expected order worked out by hand
    // from SplitMix64's stream (as the plan's tests do) would only restate them, so
    // the golden table fixes it instead.
}

TEST(Order, TracksAreConditionAndBar) {
    EXPECT_EQ(TrackOf(0, Bar::Upper), 0u);
    EXPECT_EQ(TrackOf(0, Bar::Lower), 1u);
    EXPECT_EQ(TrackOf(3, Bar::Lower), 7u);
    EXPECT_EQ(ConditionOf(7), 3u);
    EXPECT_EQ(BarOf(7), Bar::Lower);
    EXPECT_EQ(BarOf(6), Bar::Upper);
    EXPECT_STREQ(BarName(Bar::Lower), "lower");
}

TEST(ProcedureSettings, RefusesNoOptionLetsThrough) {
    EXPECT_THROW(Procedure(Settings{5, 5, {1}, 0}), std::invalid_argument);
    EXPECT_THROW(Procedure(Settings{-30, 30, {}, 0}), std::invalid_argument);
    EXPECT_THROW(Procedure(Settings{-30, 30, {3, 0}, 0}), std::invalid_argument);
}

}  // namespace
}  // namespace ponzo::forced_choice
