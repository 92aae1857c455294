#pragma once
// How the window looks, whichever toolkit draws it: the colours, the face and the
// fonts' heights, where a text's baseline sits, the close button's glyph, and the
// kind group's items inside their frame. Sizes are client pixels at 96 dpi.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/color.h"
#include "window/components.h"

namespace ponzo {

// The window's background and the frames' face.
inline constexpr Rgb kSilver{192, 192, 192};

// A kind's text colour; nothing: the system's window-text colour.
std::optional<Rgb> TextColor(FontKind kind);

// The faces asked for, in order: the classic face under both of its names, then
// IPAPGothic, its metric-compatible stand-in on Linux.
inline constexpr std::array<const char*, 3> kFaces = {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic"};

// A kind's character height in pixels at 96 dpi.
constexpr int FontHeight(FontKind kind) { return kind == FontKind::Large ? kLargeFontHeight : kWindowFontHeight; }

// The classic face's ascent at a character height of `pixels`: 220/256 of it, so
// 16 at 19 and 23 at 27. Its cell is exactly the character height.
constexpr int ClassicAscent(int pixels) { return (pixels * 220 + 128) / 256; }

// The close button's glyph, 18 x 18 pixels, a row of text per pixel row: an open
// door under a green lamp. '.' is transparent; the other letters are kGlyphInks.
inline constexpr int kGlyphSize = 18;
inline constexpr int kGlyphGap = 4;  // between the glyph and the caption
struct GlyphInk {
    char letter;
    Rgb color;
};
inline constexpr std::array<GlyphInk, 4> kGlyphInks = {
    GlyphInk{'k', {0, 0, 0}}, GlyphInk{'g', {128, 128, 128}}, GlyphInk{'b', {128, 64, 0}}, GlyphInk{'l', {0, 200, 0}}};
std::span<const char* const> CloseGlyphRows();
// A pixel of the glyph; nothing where it is transparent.
std::optional<Rgb> CloseGlyphPixel(int x, int y);

// The kind group's items inside its frame: the first at (10, 28), the next a pitch
// lower, each as wide as the frame less 10 on either side.
struct ItemPlace {
    int left, top, width, height;
};
ItemPlace KindItemPlace(int index, int groupWidth);

}  // namespace ponzo
