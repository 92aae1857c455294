// The trial plan: a seed gives one plan everywhere, each condition comes exactly N
// times, and start offsets are balanced per condition and within their range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "session/plan.h"

namespace ponzo::session {
namespace {

TEST(SplitMix64, GivesTheReferenceSequence) {
    // The first outputs for seed 1234567, as the published reference code gives them.
    SplitMix64 random(1234567);
    EXPECT_EQ(random.Next(), 6457827717110365317u);
    EXPECT_EQ(random.Next(), 3203168211198807973u);
    EXPECT_EQ(random.Next(), 9817491932198370423u);
}

TEST(SplitMix64, BelowStaysInRangeAndReachesEveryValue) {
    SplitMix64 random(7);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto x = random.Below(7);
        ASSERT_LT(x, 7u);
        seen.insert(x);
    }
    EXPECT_EQ(seen.size(), 7u);
}

TEST(MakePlan, OneSeedOneFixedPlan) {
    // Worked out by a separate reading of the documented drawing order (a short
    // Python model of SplitMix64, rejection mapping and Fisher-Yates), so a change of
    // generator, mapping or order of draws cannot pass unseen: a session's JSON must
    // come out of its seed again on any build.
    const std::vector<PlannedTrial> expected = {
        {1, 1, 0, -20, -19}, {2, 1, 2, 11, -12}, {3, 1, 1, 17, -7},
        {4, 2, 1, -10, 18},  {5, 2, 2, -12, 5},  {6, 2, 0, 13, 14},
    };
    EXPECT_EQ(MakePlan(3, 2, Order::Random, StartRule{true, 5, 20}, 42), expected);
    EXPECT_NE(MakePlan(3, 2, Order::Random, StartRule{true, 5, 20}, 43), expected);
}

struct OrderCase {
    Order order;
    int conditions, repetitions;
};

class MakePlanOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MakePlanOrder, EachConditionExactlyNTimesNumberedInTurn) {
    const auto [order, conditions, repetitions] = GetParam();
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{99}, kMaxSeed}) {
        const auto plan = MakePlan(conditions, repetitions, order, StartRule{}, seed);
        ASSERT_EQ(plan.size(), static_cast<std::size_t>(conditions * repetitions));
        std::map<std::size_t, int> count;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            EXPECT_EQ(plan[k].trial, static_cast<int>(k + 1));
            EXPECT_EQ(plan[k].repetition, ++count[plan[k].condition]);
            EXPECT_EQ(plan[k].upperOffset, 0);
            EXPECT_EQ(plan[k].lowerOffset, 0);
            // Sequential and random run whole repetitions one after the other.
            if (order != Order::FullRandom) {
                EXPECT_EQ(plan[k].repetition, static_cast<int>(k / conditions) + 1);
                if (order == Order::Sequential) {
                    EXPECT_EQ(plan[k].condition, k % conditions);
                }
            }
        }
        for (int c = 0; c < conditions; ++c) EXPECT_EQ(count[c], repetitions);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, MakePlanOrder,
                         ::testing::Values(OrderCase{Order::Sequential, 3, 4}, OrderCase{Order::Random, 5, 3},
                                           OrderCase{Order::FullRandom, 4, 5}, OrderCase{Order::Random, 1, 1}));

TEST(MakePlan, RandomOrdersDifferBetweenRepetitions) {
    const auto plan = MakePlan(6, 4, Order::Random, StartRule{}, 5);
    std::set<std::vector<std::size_t>> blocks;
    for (int r = 0; r < 4; ++r) {
        std::vector<std::size_t> block;
        for (int k = 0; k < 6; ++k) block.push_back(plan[r * 6 + k].condition);
        blocks.insert(block);
    }
    EXPECT_GT(blocks.size(), 1u);
}

TEST(MakePlan, BalancedOffsetsHalfLongerHalfShorterWithinTheirRange) {
    for (int repetitions : {1, 2, 5, 8}) {
        for (std::uint64_t seed = 0; seed < 20; ++seed) {
            const auto plan = MakePlan(3, repetitions, Order::FullRandom, StartRule{true, 3, 9}, seed);
            std::map<std::size_t, int> upperSum, lowerSum;
            for (const auto& t : plan) {
                for (int offset : {t.upperOffset, t.lowerOffset}) {
                    EXPECT_GE(std::abs(offset), 3);
                    EXPECT_LE(std::abs(offset), 9);
                }
                upperSum[t.condition] += t.upperOffset > 0 ? 1 : -1;
                lowerSum[t.condition] += t.lowerOffset > 0 ? 1 : -1;
            }
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(std::abs(upperSum[c]), repetitions % 2) << "seed " << seed;
                EXPECT_EQ(std::abs(lowerSum[c]), repetitions % 2) << "seed " << seed;
            }
        }
    }
}

TEST(MakePlan, UpperAndLowerSignsAreDrawnApart) {
    const auto plan = MakePlan(1, 40, Order::Sequential, StartRule{true, 1, 1}, 11);
    int same = 0;
    for (const auto& t : plan) same += (t.upperOffset > 0) == (t.lowerOffset > 0);
    EXPECT_GT(same, 0);
    EXPECT_LT(same, 40);
}

TEST(ParseStartRule, AcceptsSameAndOrderedRanges) {
    EXPECT_EQ(ParseStartRule("same"), StartRule{});
    EXPECT_EQ(ParseStartRule("balanced:5..20"), (StartRule{true, 5, 20}));
    EXPECT_EQ(ParseStartRule("balanced:7..7"), (StartRule{true, 7, 7}));
    for (const char* bad : {"", "balanced", "balanced:5", "balanced:20..5", "balanced:0..5", "balanced:-1..5",
                            "balanced:+1..5", "balanced:1..10001", "balanced: 1..5", "Same"})
        EXPECT_EQ(ParseStartRule(bad), std::nullopt) << bad;
    EXPECT_EQ(StartRuleText(StartRule{true, 5, 20}), "balanced:5..20");
}

}  // namespace
}  // namespace ponzo::session
