#pragma once
// Colour values: signed 32-bit. 0 to 0x00FFFFFF is RGB with red in the lowest byte,
// negative values are system colours, the rest name no RGB colour.
#include <cstdint>

namespace ponzo {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clNone = 0x1FFFFFFF;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The RGB colour painted for a colour value: clNone paints white, other values with
// a non-zero top byte their low 24 bits, system colours the classic default table
// (an index without an entry gives black).
Rgb ResolveColor(TColor color);

}  // namespace ponzo
