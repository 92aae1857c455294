#pragma once
// The one seeded generator of ponzo: Steele, Lea and Flood's SplitMix64 (the
// generator of Java's SplittableRandom), with our own mapping to ranges and our own
// shuffle, so a seed gives the same numbers with any compiler, standard library and
// machine. A session's plan and the forced-choice order both draw from it.
#include <cstdint>
#include <utility>
#include <vector>

namespace ponzo {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // Uniform in 0 .. n - 1 (n > 0), by rejecting the few values that would bias x % n.
    std::uint64_t Below(std::uint64_t n);

private:
    std::uint64_t state_;
};

// Fisher-Yates from the back: the last item swaps with one drawn from all of them,
// and so on towards the front.
template <typename T>
void Shuffle(std::vector<T>& items, SplitMix64& random) {
    for (std::size_t i = items.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(random.Below(i));
        std::swap(items[i - 1], items[j]);
    }
}

}  // namespace ponzo
