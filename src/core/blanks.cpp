/*
 * Recognises Unicode blanks and cuts them from both ends of a text, decoding whole UTF-8
 * characters so that none is split; the result is a view into the caller's text, which must
 * outlive it.
 */
#include "core/blanks.h"

#include "core/utf8.h"

namespace ponzo {
namespace {

// The code point that starts at `at` in valid UTF-8, and its length.
char32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1) return lead;
    // The shift leaves the lead byte's payload bits. For E3 80 80 the length is 3 and the mask
    // 0x0F, giving 3, then 0xC0, then 0x3000, the ideographic space.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

}  // namespace

bool IsUnicodeBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view TrimBlanks(std::string_view text) {
    if (!IsUtf8Portable(text)) {
        const auto first = text.find_first_not_of(" \t\n\v\f\r");
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
    }
    std::size_t length = 0;
    while (!text.empty() && IsUnicodeBlank(DecodeAt(text, 0, length))) text.remove_prefix(length);
    while (!text.empty()) {
        // Steps back over continuation bytes (10xxxxxx) to the lead byte of the last character.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!IsUnicodeBlank(DecodeAt(text, start, length))) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

}  // namespace ponzo
