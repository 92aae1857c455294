#pragma once
// Helpers shared by both stimuli, so that equal bar lengths cover the same columns.
#include <cstdint>

#include "core/color.h"

namespace ponzo {

class Canvas;

// n / 2 rounded to the nearest integer, an exact half to the even neighbour.
std::int32_t RoundHalf(std::int32_t n);

// g * 0x010101 in 32-bit two's complement: a grey for 0 to 255, unclamped otherwise.
TColor GreyColor(std::int32_t g);

// A one-pixel bar of length len on row y centred on column 200, with the current pen.
void DrawCenteredBar(Canvas& canvas, std::int32_t len, std::int32_t y);

}  // namespace ponzo
