/*
 * Checks text for well-formed UTF-8 in one forward walk, sequence by sequence, stopping at the
 * first bad byte; empty text passes.
 */
#include "core/utf8.h"

#include <cstddef>
#include <cstdint>

namespace ponzo {

bool IsUtf8Portable(std::string_view text) {
    // Where char is signed, 0xC3 would read as negative and pass for ASCII below; the cast
    // prevents that.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range is what rules out overlong forms, surrogates and
        // code points past U+10FFFF.
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // A stray continuation byte (0x80 to 0xBF), or a lead that no well-formed sequence
            // has: 0xC0, 0xC1, 0xF5 and up.
            return false;
        }
        // E0 80 80 fails here, as 0x80 is below 0xA0.
        if (i + 1 >= text.size() || byte(i + 1) < low || byte(i + 1) > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (!continuation(i + k)) return false;
        i += length;
    }
    return true;
}

}  // namespace ponzo
