/*
 * Answers questions about the window's look with plain values worked out from constants; nothing
 * here draws or keeps state.
 */
#include "window/look.h"

namespace ponzo {
namespace {

// CloseGlyphPixel indexes this by row, then column, checking only against kGlyphSize, so there
// must be 18 rows of 18 letters; a shorter row would be read past its end.
constexpr std::array<const char*, kGlyphSize> kGlyph = {
    ".......kkk........",
    "......klllk.......",
    "......klllk.......",
    "......klllk.......",
    ".......kkk........",
    "....kkkkkkkkkk....",
    "....kbbkkggggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kbbbbkgggk....",
    "....kkkkkkkkkk....",
};

constexpr int kItemLeft = 10;
constexpr int kFirstItemTop = 28;
constexpr int kItemPitch = 30;
constexpr int kItemHeight = 26;

}  // namespace

std::optional<Rgb> TextColor(FontKind kind) {
    switch (kind) {
        case FontKind::Blue: return Rgb{0, 0, 255};
        case FontKind::Teal: return Rgb{0, 128, 128};
        case FontKind::Large: return Rgb{0, 0, 0};
        default: return std::nullopt;
    }
}

std::span<const char* const> CloseGlyphRows() { return kGlyph; }

std::optional<Rgb> CloseGlyphPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kGlyphSize || y >= kGlyphSize) return std::nullopt;
    const char letter = kGlyph[static_cast<std::size_t>(y)][x];
    for (const GlyphInk& ink : kGlyphInks)
        if (ink.letter == letter) return ink.color;
    // The dot ends here, as does a letter that has no ink in kGlyphInks.
    return std::nullopt;
}

// Item 1 in a frame 120 wide gets left 10, top 28 + 30 = 58, width 120 - 20 = 100 and height 26,
// which leaves 4 pixels between items.
ItemPlace KindItemPlace(int index, int groupWidth) {
    return {kItemLeft, kFirstItemTop + kItemPitch * index, groupWidth - 2 * kItemLeft, kItemHeight};
}

}  // namespace ponzo
