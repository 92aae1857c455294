#include "core/split_mix64.h"

namespace ponzo {

std::uint64_t SplitMix64::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

std::uint64_t SplitMix64::Below(std::uint64_t n) {
    // 2^64 mod n values at the bottom would make the low results more likely.
    const std::uint64_t threshold = (0 - n) % n;
    for (;;) {
        const std::uint64_t x = Next();
        if (x >= threshold) return x % n;
    }
}

}  // namespace ponzo
