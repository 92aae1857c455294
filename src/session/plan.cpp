/*
 * Reads the texts of the order and start options, writes them back, and expands a number of
 * conditions, a repetition count and a seed into the list of trials. MakePlan takes its draws from
 * one generator made from the seed, so the same arguments give the same plan. Resuming a session
 * relies on that: it makes the plan again and compares it with the one kept in the JSON. Adding,
 * dropping or moving a draw changes what the draws after it give.
 */
#include "session/plan.h"

#include <charconv>
#include <utility>

namespace ponzo::session {
namespace {

std::optional<int> Decimal(std::string_view text) {
    int value = 0;
    // Nine digits stay below 2^31, so a text let through here cannot overflow the int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus and stops at the first character that is no digit, so the
    // sign and the end are both checked: "-5" and "12px" give nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    return value;
}

// Each repetition of a condition gets +1 or -1: half each, the odd one drawn.
std::vector<int> Signs(int repetitions, SplitMix64& random) {
    std::vector<int> signs;
    // Five repetitions give 1, 1, -1, -1 and one drawn sign before the shuffle.
    for (int k = 0; k < repetitions / 2; ++k) signs.push_back(1);
    for (int k = 0; k < repetitions / 2; ++k) signs.push_back(-1);
    if (repetitions % 2) signs.push_back(random.Below(2) ? 1 : -1);
    Shuffle(signs, random);
    return signs;
}

}  // namespace

std::optional<Order> ParseOrder(std::string_view text) {
    if (text == "sequential") return Order::Sequential;
    if (text == "random") return Order::Random;
    if (text == "full-random") return Order::FullRandom;
    return std::nullopt;
}

const char* OrderName(Order order) {
    switch (order) {
        case Order::Sequential: return "sequential";
        case Order::Random: return "random";
        case Order::FullRandom: return "full-random";
    }
    return "";
}

std::optional<StartRule> ParseStartRule(std::string_view text) {
    if (text == "same") return StartRule{};
    constexpr std::string_view kBalanced = "balanced:";
    if (!text.starts_with(kBalanced)) return std::nullopt;
    text.remove_prefix(kBalanced.size());
    // "balanced:5..20" gives 5 and 20. In "balanced:5...20" the second part is ".20", which
    // Decimal refuses.
    const auto dots = text.find("..");
    if (dots == std::string_view::npos) return std::nullopt;
    const auto min = Decimal(text.substr(0, dots));
    const auto max = Decimal(text.substr(dots + 2));
    if (!min || !max || *min < 1 || *min > *max || *max > kMaxStartOffset) return std::nullopt;
    return StartRule{true, *min, *max};
}

std::string StartRuleText(const StartRule& rule) {
    if (!rule.balanced) return "same";
    return "balanced:" + std::to_string(rule.min) + ".." + std::to_string(rule.max);
}

std::vector<PlannedTrial> MakePlan(std::size_t conditions, int repetitions, Order order, const StartRule& rule,
                                   std::uint64_t seed) {
    SplitMix64 random(seed);
    std::vector<std::size_t> sequence;
    std::vector<std::size_t> table(conditions);
    for (std::size_t c = 0; c < conditions; ++c) table[c] = c;
    for (int r = 0; r < repetitions; ++r) {
        std::vector<std::size_t> block = table;
        if (order == Order::Random) Shuffle(block, random);
        sequence.insert(sequence.end(), block.begin(), block.end());
    }
    if (order == Order::FullRandom) Shuffle(sequence, random);

    std::vector<std::vector<int>> upperSigns, lowerSigns;
    if (rule.balanced) {
        for (std::size_t c = 0; c < conditions; ++c) {
            upperSigns.push_back(Signs(repetitions, random));
            lowerSigns.push_back(Signs(repetitions, random));
        }
    }

    std::vector<PlannedTrial> plan;
    std::vector<int> seen(conditions, 0);
    // Both ends count: 5..20 has 16 sizes, and the draw is added to 5.
    const auto span = static_cast<std::uint64_t>(rule.max - rule.min + 1);
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        const std::size_t c = sequence[k];
        // The repetition counts how often this condition has come up in the shuffled sequence, so
        // its k-th showing takes its k-th sign, whatever the order.
        PlannedTrial trial{.trial = static_cast<int>(k + 1), .repetition = ++seen[c], .condition = c};
        if (rule.balanced) {
            const auto upperSize = rule.min + static_cast<int>(random.Below(span));
            const auto lowerSize = rule.min + static_cast<int>(random.Below(span));
            trial.upperOffset = upperSigns[c][trial.repetition - 1] * upperSize;
            trial.lowerOffset = lowerSigns[c][trial.repetition - 1] * lowerSize;
        }
        plan.push_back(trial);
    }
    return plan;
}

}  // namespace ponzo::session
