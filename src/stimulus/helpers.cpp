#include "stimulus/helpers.h"

#include "stimulus/canvas.h"

namespace ponzo {

std::int32_t RoundHalf(std::int32_t n) {
    const std::int64_t v = n;
    if (v % 2 == 0) return static_cast<std::int32_t>(v / 2);
    const std::int64_t below = v >= 0 ? v / 2 : -((-v + 1) / 2);  // floor(v / 2)
    return static_cast<std::int32_t>(below % 2 == 0 ? below : below + 1);
}

TColor GreyColor(std::int32_t g) {
    // Unsigned arithmetic wraps by definition, as the 32-bit product must.
    return static_cast<TColor>(static_cast<std::uint32_t>(g) * 65793u);
}

void DrawCenteredBar(Canvas& canvas, std::int32_t len, std::int32_t y) {
    // |r| <= 2^30, so 200 - r and x0 + len both stay inside 32 bits.
    const std::int32_t x0 = 200 - RoundHalf(len);
    canvas.MoveTo(x0, y);
    canvas.LineTo(x0 + len, y);
}

}  // namespace ponzo
