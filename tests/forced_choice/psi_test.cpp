// One track's grids, posterior and choice of the next stimulus.
#include <gtest/gtest.h>

#include <cmath>

#include "forced_choice/psi.h"

namespace ponzo::forced_choice {
namespace {

TEST(Grids, SpanTheRangeWithTheStatedSizes) {
    const auto grids = Grids::Make(-30, 30);
    ASSERT_EQ(grids->Mu().size(), std::size_t{kMuPoints});
    ASSERT_EQ(grids->Sigma().size(), std::size_t{kSigmaPoints});
    ASSERT_EQ(grids->Lapse().size(), std::size_t{kLapsePoints});
    EXPECT_EQ(grids->Candidates(), 61);
    EXPECT_EQ(grids->Mu().front(), -30);
    EXPECT_EQ(grids->Mu()[31], 1);  // whole pixels where the range has 60 steps
    EXPECT_EQ(grids->Mu().back(), 30);
    EXPECT_EQ(grids->Sigma().front(), kSigmaMin);
    EXPECT_EQ(grids->Sigma().back(), 30);  // half the range's width
    EXPECT_EQ(grids->Lapse().front(), 0);
    EXPECT_EQ(grids->Lapse().back(), kLapseMax);
    // Log-spaced: every step the same ratio.
    const double ratio = grids->Sigma()[1] / grids->Sigma()[0];
    for (int j = 1; j < kSigmaPoints; ++j) EXPECT_NEAR(grids->Sigma()[j] / grids->Sigma()[j - 1], ratio, 1e-12);
    // A narrow range keeps a sigma grid that rises.
    EXPECT_EQ(Grids::Make(0, 1)->Sigma().back(), kSigmaMaxAtLeast);
    // The table dominates the memory: candidates x mu x sigma doubles.
    EXPECT_GE(grids->Bytes(), 61 * Grids::kCells * sizeof(double));
    EXPECT_LT(grids->Bytes(), 61 * Grids::kCells * sizeof(double) + 4096);
}

TEST(Track, AnAnswerMovesTheEstimateItsWay) {
    const auto grids = Grids::Make(-30, 30);
    Track longer(grids), shorter(grids);
    EXPECT_NEAR(longer.Mu().mean, 0, 1e-12);
    longer.Update(5, true);
    shorter.Update(5, false);
    // "Longer" at d = 5: the PSE is likely below 5, so the mean falls; "shorter" raises it.
    EXPECT_LT(longer.Mu().mean, 0);
    EXPECT_GT(shorter.Mu().mean, 5);
    double sum = 0;
    for (const double p : longer.Posterior()) sum += p;
    EXPECT_NEAR(sum, 1, 1e-12);
    EXPECT_THROW(longer.Update(31, true), std::out_of_range);
    EXPECT_THROW(longer.Update(-31, true), std::out_of_range);
}

TEST(Track, TheFirstTrialIsTheMiddleOfASymmetricRange) {
    // A flat prior over a symmetric range: d = 0 splits the PSEs in half.
    EXPECT_EQ(Track(Grids::Make(-30, 30)).NextD(), 0);
    EXPECT_EQ(Track(Grids::Make(-10, 30)).NextD(), 10);
}

TEST(Track, OfTwoTiedStimuliTheLowerIsShown) {
    // Answers mirrored about 0 leave a posterior mirrored about 0, so d and -d tie
    // up to rounding; whichever way the rounding falls, the lower one is chosen.
    const auto grids = Grids::Make(-30, 30);
    Track track(grids);
    track.Update(-1, false);
    track.Update(1, true);
    const std::vector<double> e = track.ExpectedEntropies();
    const int chosen = track.NextD();
    ASSERT_LT(chosen, 0) << "the best stimulus is no longer a pair";
    const std::size_t low = static_cast<std::size_t>(chosen + 30), high = static_cast<std::size_t>(-chosen + 30);
    EXPECT_NEAR(e[low], e[high], kTieTolerance);
    for (std::size_t k = 0; k < e.size(); ++k) EXPECT_GE(e[k], e[low] - kTieTolerance) << "d = " << static_cast<int>(k) - 30;
}

TEST(Track, ExpectedEntropyIsBelowTheCurrentOne) {
    // Any trial is expected to teach something, none to teach everything.
    const auto grids = Grids::Make(-30, 30);
    const Track track(grids);
    const double now = std::log(static_cast<double>(Grids::kCells));  // flat over (mu, sigma)
    for (const double e : track.ExpectedEntropies()) {
        EXPECT_LT(e, now + 1e-9);
        EXPECT_GT(e, now - std::log(2.0) - 1e-9);  // one binary answer gives at most one bit
    }
}

}  // namespace
}  // namespace ponzo::forced_choice
