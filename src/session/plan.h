#pragma once
// The trial plan: which condition each trial shows, and how far each comparison bar
// starts from the test length. Everything random comes from SplitMix64 and our own
// mapping to ranges (core/split_mix64.h), so a seed gives the same plan with any
// compiler, standard library and machine.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/convert.h"
#include "core/split_mix64.h"

namespace ponzo::session {

// Seeds are 0 to 2^53 - 1, so they survive a JSON number (a double) unchanged.
inline constexpr std::uint64_t kMaxSeed = (std::uint64_t{1} << 53) - 1;

using ::ponzo::SplitMix64;

enum class Order { Sequential, Random, FullRandom };

std::optional<Order> ParseOrder(std::string_view text);
const char* OrderName(Order order);

// "same": both comparison bars start at the test length. "balanced:MIN..MAX": each
// bar starts longer on half of a condition's repetitions and shorter on the other
// half, by MIN to MAX pixels.
struct StartRule {
    bool balanced = false;
    int min = 0;
    int max = 0;
    friend bool operator==(const StartRule&, const StartRule&) = default;
};

inline constexpr int kMaxStartOffset = 10000;

// The rule, or nothing for a text that is none: MIN and MAX are decimal, 1 <= MIN <=
// MAX <= kMaxStartOffset.
std::optional<StartRule> ParseStartRule(std::string_view text);
std::string StartRuleText(const StartRule& rule);

struct PlannedTrial {
    int trial = 0;           // 1-based
    int repetition = 0;      // 1-based: the how-many-th time its condition comes
    std::size_t condition = 0;  // index into the conditions table
    int upperOffset = 0;     // start value = test length + offset
    int lowerOffset = 0;
    friend bool operator==(const PlannedTrial&, const PlannedTrial&) = default;
};

// A comparison bar's start value: the test length plus the planned offset, wrapping
// past the 32-bit range as a spinner step does, so a test length near the limit
// still gives a value the spinner can hold.
inline std::int32_t StartValue(std::int32_t length, int offset) { return SteppedSpinnerValue(length, offset); }

inline constexpr int kMaxRepetitions = 1000;

// conditions > 0, 1 <= repetitions <= kMaxRepetitions.
// Sequential: the table in order, repetitions times. Random: each repetition a new
// shuffle of the table. FullRandom: all trials shuffled together. The generator is
// drawn in this order: the order; then, for each condition in table order, the signs
// of its upper and then its lower offsets (a shuffled half and half, an odd
// repetition's sign drawn); then each trial's upper and lower offset size.
std::vector<PlannedTrial> MakePlan(std::size_t conditions, int repetitions, Order order, const StartRule& rule,
                                   std::uint64_t seed);

}  // namespace ponzo::session
