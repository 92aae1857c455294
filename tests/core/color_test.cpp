// The RGB colour painted for a colour value.
#include "core/color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace ponzo {

// Checks ResolveColor against a table of colour values and the RGB each must paint, then against
// the 256 greys. Each table row becomes one test through the parameterised fixture, which compares
// the resolved colour with the row's expected one. The two PrintTo overloads make a failure show
// hex values. GoogleTest finds them by argument-dependent lookup, so each has to stay in the
// namespace of the type it prints.
void PrintTo(const Rgb& c, std::ostream* os) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    *os << text;
}

namespace {

struct ColorCase {
    const char* name;
    TColor color;
    Rgb expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
    // The text takes ten characters and a terminating zero, so 16 bytes are enough. The cast to
    // unsigned prints a negative colour as its bit pattern: -1 appears as 0xFFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(c.color));
    *os << text;
}

// TColor is signed, and a constant such as 0x80000000 would be a narrowing error inside the braces
// of a ColorCase. The explicit cast keeps the bits and gives the negative value.
constexpr TColor Bits(std::uint32_t v) { return static_cast<TColor>(v); }

class ResolveColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ResolveColorTest, PaintsExpectedRgb) {
    EXPECT_EQ(ResolveColor(GetParam().color), GetParam().expected);
}

// Some rows are computed: Grey256 is 256 * 0x010101 = 0x01010100, whose low 24 bits give red 0,
// green 1, blue 1. GreyMinusOne is -0x010101 = 0xFFFEFEFF, whose lowest byte 255 has no system
// colour and so paints black.
INSTANTIATE_TEST_SUITE_P(
    Color, ResolveColorTest,
    ::testing::Values(
        // RGB values, red in the lowest byte.
        ColorCase{"Black", clBlack, Rgb{0, 0, 0}}, ColorCase{"White", clWhite, Rgb{255, 255, 255}},
        ColorCase{"RedLowestByte", 0x0000FF, Rgb{255, 0, 0}}, ColorCase{"GreenMiddleByte", 0x00FF00, Rgb{0, 255, 0}},
        ColorCase{"BlueThirdByte", clBlue, Rgb{0, 0, 255}}, ColorCase{"Mixed", 0x123456, Rgb{0x56, 0x34, 0x12}},
        ColorCase{"Silver", clSilver, Rgb{192, 192, 192}}, ColorCase{"Teal", clTeal, Rgb{0, 128, 128}},
        ColorCase{"Grey128", 0x808080, Rgb{128, 128, 128}},
        // clNone paints white, other values with a top byte their low 24 bits.
        ColorCase{"None", clNone, Rgb{255, 255, 255}}, ColorCase{"TopByteOne", 0x01123456, Rgb{0x56, 0x34, 0x12}},
        ColorCase{"TopByteOneLowZero", 0x01000000, Rgb{0, 0, 0}}, ColorCase{"Grey256", 0x01010100, Rgb{0, 1, 1}},
        ColorCase{"NearlyNone", 0x1FFFFFFE, Rgb{0xFE, 0xFF, 0xFF}}, ColorCase{"TopByte1FBlack", 0x1F000000, Rgb{0, 0, 0}},
        ColorCase{"TopByte7F", 0x7F00FF00, Rgb{0, 255, 0}}, ColorCase{"MaxPositive", 0x7FFFFFFF, Rgb{255, 255, 255}},
        // Negative values: system colours by the lowest byte.
        ColorCase{"SysScrollBar", Bits(0x80000000), Rgb{192, 192, 192}},
        ColorCase{"SysDesktop", Bits(0x80000001), Rgb{0, 128, 128}},
        ColorCase{"SysWindow", Bits(0x80000005), Rgb{255, 255, 255}},
        ColorCase{"SysWindowText", Bits(0x80000008), Rgb{0, 0, 0}},
        ColorCase{"SysButtonFace", Bits(0x8000000F), Rgb{192, 192, 192}},
        ColorCase{"SysButtonFaceOtherHighBytes", Bits(0xFF12340F), Rgb{192, 192, 192}},
        ColorCase{"SysWindowAllOnesAbove", Bits(0xFFFFFF05), Rgb{255, 255, 255}},
        ColorCase{"SysInfoBackground", Bits(0x80000018), Rgb{255, 255, 225}},
        ColorCase{"SysUnusedIndex25", Bits(0x80000019), Rgb{0, 0, 0}},
        ColorCase{"SysMenuBar", Bits(0x8000001E), Rgb{192, 192, 192}},
        ColorCase{"SysIndex31NoEntry", Bits(0x8000001F), Rgb{0, 0, 0}},
        ColorCase{"SysIndex255MinusOne", -1, Rgb{0, 0, 0}},
        ColorCase{"SysIndexFromLowestByteOnly", Bits(0x80000105), Rgb{255, 255, 255}},
        ColorCase{"GreyMinusOne", -65793, Rgb{0, 0, 0}}),
    [](const ::testing::TestParamInfo<ColorCase>& p) { return std::string(p.param.name); });

TEST(Color, EveryGreyLevelIsItsOwnGrey) {
    // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and the
    // loop would not end.
    for (std::uint32_t g = 0; g <= 255; ++g) {
        const auto v = static_cast<std::uint8_t>(g);
        // The product copies g into all three bytes, so 128 gives 0x808080. The parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        EXPECT_EQ(ResolveColor(static_cast<TColor>(g * 0x010101u)), (Rgb{v, v, v})) << g;
    }
}

}  // namespace
}  // namespace ponzo
