#include "core/color.h"

#include <array>
#include <optional>

namespace ponzo {
namespace {

// The classic default system colours, by index (scroll bar, desktop, captions, ...).
// Negative grey levels are the only way to reach them.
constexpr std::array<std::optional<Rgb>, 31> kSystemColors = {{
    Rgb{192, 192, 192},  // 0 scroll bar
    Rgb{0, 128, 128},    // 1 desktop
    Rgb{0, 0, 128},      // 2 active caption
    Rgb{128, 128, 128},  // 3 inactive caption
    Rgb{192, 192, 192},  // 4 menu
    Rgb{255, 255, 255},  // 5 window
    Rgb{0, 0, 0},        // 6 window frame
    Rgb{0, 0, 0},        // 7 menu text
    Rgb{0, 0, 0},        // 8 window text
    Rgb{255, 255, 255},  // 9 caption text
    Rgb{192, 192, 192},  // 10 active border
    Rgb{192, 192, 192},  // 11 inactive border
    Rgb{128, 128, 128},  // 12 application workspace
    Rgb{0, 0, 128},      // 13 highlight
    Rgb{255, 255, 255},  // 14 highlight text
    Rgb{192, 192, 192},  // 15 button face
    Rgb{128, 128, 128},  // 16 button shadow
    Rgb{128, 128, 128},  // 17 grey text
    Rgb{0, 0, 0},        // 18 button text
    Rgb{192, 192, 192},  // 19 inactive caption text
    Rgb{255, 255, 255},  // 20 button highlight
    Rgb{0, 0, 0},        // 21 3-D dark shadow
    Rgb{223, 223, 223},  // 22 3-D light
    Rgb{0, 0, 0},        // 23 tooltip text
    Rgb{255, 255, 225},  // 24 tooltip background
    std::nullopt,        // 25 unused
    Rgb{0, 0, 255},      // 26 hot-tracked item
    Rgb{16, 132, 208},   // 27 active caption gradient
    Rgb{181, 181, 181},  // 28 inactive caption gradient
    Rgb{0, 0, 128},      // 29 menu highlight
    Rgb{192, 192, 192},  // 30 menu bar
}};

Rgb FromLow24(std::uint32_t value) {
    return Rgb{static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
               static_cast<std::uint8_t>((value >> 16) & 0xFF)};
}

}  // namespace

Rgb ResolveColor(TColor color) {
    if (color == clNone) return Rgb{255, 255, 255};
    const auto bits = static_cast<std::uint32_t>(color);
    if (color < 0) {
        const std::size_t index = bits & 0xFF;
        if (index < kSystemColors.size() && kSystemColors[index]) return *kSystemColors[index];
        return Rgb{0, 0, 0};
    }
    return FromLow24(bits);
}

}  // namespace ponzo
