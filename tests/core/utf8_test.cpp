// The plain UTF-8 check (the WebAssembly build's) gives simdjson's answers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/utf8.h"

namespace ponzo {
namespace {

// Compares two UTF-8 checks, first on named cases with known answers, then on short byte strings
// generated in loops. The cases settle what the right answer is, while the loops only require that
// both checks agree, since no expected value is stored for them.
struct Utf8Case {
    const char* what;
    // A std::string, not a plain pointer, so that a case can hold a zero byte.
    std::string bytes;
    bool utf8;
};

// The refused rows sit just beside accepted ones. E0 9F BF would decode to U+07FF, which fits in
// two bytes, so three are overlong; E0 A0 80 is U+0800, the first that needs three. The literal
// before "a" is split because the hex escape would otherwise take the letter as another digit.
const Utf8Case kCases[] = {
    {"empty", "", true},
    {"ASCII with NUL", std::string("a\0b", 3), true},
    {"two bytes, lowest", "\xC2\x80", true},
    {"overlong two bytes", "\xC1\xBF", false},
    {"overlong NUL", "\xC0\x80", false},
    {"Japanese", "\xE6\x9D\xA1\xE4\xBB\xB6", true},
    {"three bytes, lowest", "\xE0\xA0\x80", true},
    {"overlong three bytes", "\xE0\x9F\xBF", false},
    {"last before surrogates", "\xED\x9F\xBF", true},
    {"high surrogate", "\xED\xA0\x80", false},
    {"low surrogate", "\xED\xBF\xBF", false},
    {"after surrogates", "\xEE\x80\x80", true},
    {"four bytes, lowest", "\xF0\x90\x80\x80", true},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    {"F5 lead", "\xF5\x80\x80\x80", false},
    {"FF byte", "\xFF", false},
    {"lone continuation", "\x80", false},
    {"cut two bytes", "\xC3", false},
    {"cut three bytes", "x\xE3\x81", false},
    {"cut four bytes", "\xF0\x9F\x98", false},
    {"continuation missing mid-text", "\xE3\x81" "a", false},
    {"Latin-1 e acute", "caf\xE9", false},
    {"Shift JIS", "\x8F\xF0\x8C\x8F", false},
    {"BOM", "\xEF\xBB\xBF" "name", true},
    {"emoji then ASCII", "\xF0\x9F\x98\x80 ok", true},
    {"five-byte form", "\xF8\x88\x80\x80\x80", false},
};

TEST(Utf8, PortableCheckAgreesWithSimdjson) {
    for (const Utf8Case& c : kCases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.what;
        EXPECT_EQ(IsUtf8Portable(c.bytes), c.utf8) << c.what;
    }
}

// Every one- and two-byte string, and every three-byte string from the lead bytes
// E0 to F4, in both checks: the boundaries lie there.
TEST(Utf8, PortableCheckAgreesOnAllShortStrings) {
    std::string s;
    for (int a = 0; a < 256; ++a) {
        // An ASSERT in these loops stops at the first disagreement instead of reporting thousands.
        s.assign(1, static_cast<char>(a));
        ASSERT_EQ(IsUtf8Portable(s), IsUtf8(s)) << a;
        for (int b = 0; b < 256; ++b) {
            s.assign({static_cast<char>(a), static_cast<char>(b)});
            ASSERT_EQ(IsUtf8Portable(s), IsUtf8(s)) << a << ' ' << b;
        }
    }
    // The second and third bytes run from 0x70 to 0xCF: the continuation bytes 0x80 to 0xBF with
    // 16 values on either side, so both edges are crossed without trying all 256.
    for (int a = 0xE0; a <= 0xF4; ++a)
        for (int b = 0x70; b < 0xD0; ++b)
            for (int c = 0x70; c < 0xD0; ++c) {
                s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                ASSERT_EQ(IsUtf8Portable(s), IsUtf8(s)) << a << ' ' << b << ' ' << c;
                // With leads F0 to F4 this completes a four-byte form, such as F0 90 80 80 for
                // U+10000. After a complete three-byte character it is a stray continuation byte
                // instead.
                s.push_back('\x80');
                ASSERT_EQ(IsUtf8Portable(s), IsUtf8(s)) << a << ' ' << b << ' ' << c << " 80";
            }
}

}  // namespace
}  // namespace ponzo
