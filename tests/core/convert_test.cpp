// Integer conversion of the parameter fields and the spinner texts.
#include "core/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/errors.h"

namespace ponzo {
namespace {

// Holds the integer parser and the spinner conversions to two tables, one of texts that must be
// read and one of texts that must be refused. Each row runs through every test of its fixture, so
// the throwing parser, the optional-returning one and the spinner reader are all held to the same
// grammar. They differ only in how they report a refusal: an exception naming the text, an empty
// optional, or zero. The last tests fix the message, the exception's base classes and the way from
// number to text and back.
struct Accepted {
    const char* name;
    std::string text;
    std::int32_t value;
};

// The quotes make leading and trailing blanks visible in a failure, and those are often the whole
// point of a row.
void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class AcceptedTextTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTextTest, ParseIntegerGivesValue) {
    const Accepted& c = GetParam();
    EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST_P(AcceptedTextTest, TryParseIntegerGivesValue) {
    const Accepted& c = GetParam();
    const auto v = TryParseInteger(c.text);
    // This has to be an ASSERT: it leaves the test before the next line dereferences an empty
    // optional.
    ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*v, c.value);
}

TEST_P(AcceptedTextTest, SpinnerValueGivesValue) {
    const Accepted& c = GetParam();
    EXPECT_EQ(SpinnerValue(c.text), c.value) << '"' << c.text << '"';
}

// Leading zeros do not make a number octal, so "010" is 10. A sign goes with decimal digits only.
// Hexadecimal gives the 32-bit pattern, not a magnitude: $80000000 is INT32_MIN and $FFFFFFFF is
// -1. The limit of eight hex digits is counted after leading zeros, which is why $00000000FFFFFFFF
// is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Convert, AcceptedTextTest,
    ::testing::Values(
        // Decimal.
        Accepted{"Zero", "0", 0}, Accepted{"One", "1", 1}, Accepted{"Hundred", "100", 100},
        Accepted{"Plus", "+7", 7}, Accepted{"Minus", "-7", -7}, Accepted{"MinusZero", "-0", 0},
        Accepted{"PlusZero", "+0", 0}, Accepted{"LeadingZerosDecimal", "010", 10},
        Accepted{"LeadingZerosNegative", "-0099", -99}, Accepted{"ManyZeros", "000000000000000000000", 0},
        Accepted{"ManyZerosThenMax", "00000000000002147483647", INT32_MAX},
        Accepted{"Max", "2147483647", INT32_MAX}, Accepted{"PlusMax", "+2147483647", INT32_MAX},
        Accepted{"Min", "-2147483648", INT32_MIN}, Accepted{"MinPlusOne", "-2147483647", -2147483647},
        Accepted{"OneBlank", " 12", 12}, Accepted{"ManyBlanks", "        -12", -12},
        Accepted{"BlanksThenPlus", "  +5", 5},
        // Hexadecimal.
        Accepted{"DollarHex", "$FF", 255}, Accepted{"DollarHexLower", "$ff", 255},
        Accepted{"DollarHexMixed", "$aBcD", 0xABCD}, Accepted{"LowerX", "x10", 16}, Accepted{"UpperX", "X1f", 31},
        Accepted{"ZeroLowerX", "0x1A", 26}, Accepted{"ZeroUpperX", "0X1a", 26}, Accepted{"HexZero", "$0", 0},
        Accepted{"HexZeroX", "0x0", 0}, Accepted{"HexAllOnes", "$FFFFFFFF", -1},
        Accepted{"HexMin", "$80000000", INT32_MIN}, Accepted{"HexMax", "$7FFFFFFF", INT32_MAX},
        Accepted{"HexEightDigits", "0x12345678", 0x12345678},
        Accepted{"HexLeadingZerosDontCount", "$00000000FFFFFFFF", -1},
        Accepted{"HexManyZeros", "0x000000000000", 0}, Accepted{"HexLeadingZerosThenEight", "x0080000000", INT32_MIN},
        Accepted{"BlanksThenHex", "   $10", 16}, Accepted{"BlanksThenZeroX", " 0xff", 255}),
    [](const ::testing::TestParamInfo<Accepted>& p) { return std::string(p.param.name); });

struct Rejected {
    const char* name;
    std::string text;
};

void PrintTo(const Rejected& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RejectedTextTest : public ::testing::TestWithParam<Rejected> {};

// The message must quote the text exactly as given, blanks and control characters included, and
// not just the part where parsing stopped. An exception of another type is not caught here and
// fails the test.
TEST_P(RejectedTextTest, ParseIntegerThrowsNamingTheWholeText) {
    const std::string& text = GetParam().text;
    try {
        const std::int32_t v = ParseInteger(text);
        FAIL() << '"' << text << "\" was accepted as " << v;
    } catch (const EConvertError& e) {
        const std::string message = e.what();
        // For the empty text find returns 0, so this check passes whatever the message says; the
        // exact comparison below covers that row.
        EXPECT_NE(message.find(text), std::string::npos) << "message does not name the text";
        EXPECT_EQ(message, "'" + text + "' は整数ではありません");
        EXPECT_EQ(e.Message(), message);
    }
}

TEST_P(RejectedTextTest, TryParseIntegerGivesNothing) {
    const std::string& text = GetParam().text;
    EXPECT_FALSE(TryParseInteger(text).has_value()) << '"' << text << '"';
}

TEST_P(RejectedTextTest, SpinnerValueGivesZeroWithoutThrowing) {
    const std::string& text = GetParam().text;
    // Starting from -1 shows that the zero came from SpinnerValue. Had the call thrown, v would
    // still be -1 and the last check would fail as well.
    std::int32_t v = -1;
    EXPECT_NO_THROW(v = SpinnerValue(text));
    EXPECT_EQ(v, 0) << '"' << text << '"';
}

// Builds the message without parsing, so a wrong text here points at the helper, and a failure in
// the exception test alone points at the parser.
TEST_P(RejectedTextTest, MessageHelperKeepsTextUnchanged) {
    const std::string& text = GetParam().text;
    EXPECT_EQ(NotAnIntegerMessage(text), "'" + text + "' は整数ではありません");
}

// Blanks may only lead: after the number, inside it, or after a sign or prefix they refuse the
// text, and tabs and line ends are refused everywhere. The range rows lie one step outside the
// limits, such as 2147483648 and -2147483649. 0x00123456789 fails because nine digits remain once
// its two zeros are dropped, and 000002147483648 shows that zeros do not hide an overflow in
// decimal either.
INSTANTIATE_TEST_SUITE_P(
    Convert, RejectedTextTest,
    ::testing::Values(
        Rejected{"Empty", ""}, Rejected{"OneBlank", " "}, Rejected{"Blanks", "    "}, Rejected{"PlusAlone", "+"},
        Rejected{"MinusAlone", "-"}, Rejected{"DollarAlone", "$"}, Rejected{"LowerXAlone", "x"},
        Rejected{"UpperXAlone", "X"}, Rejected{"ZeroXAlone", "0x"}, Rejected{"ZeroUpperXAlone", "0X"},
        Rejected{"BlanksThenSign", "  -"}, Rejected{"BlanksThenDollar", "  $"},
        Rejected{"TrailingBlank", "12 "}, Rejected{"BlanksAround", " 12 "}, Rejected{"BlankInside", "1 2"},
        Rejected{"BlankAfterMinus", "- 1"}, Rejected{"BlankAfterPlus", "+ 1"}, Rejected{"BlankAfterDollar", "$ 1"},
        Rejected{"BlankAfterZeroX", "0x 1"}, Rejected{"TrailingBlankHex", "$1F "},
        Rejected{"LeadingTab", "\t1"}, Rejected{"TrailingTab", "1\t"}, Rejected{"LeadingNewline", "\n1"},
        Rejected{"TrailingNewline", "1\n"}, Rejected{"DecimalPoint", "12.5"}, Rejected{"TrailingPoint", "1."}, Rejected{"LeadingPoint", ".5"},
        Rejected{"Exponent", "1e3"}, Rejected{"ThousandsSeparator", "1,000"},
        Rejected{"FullWidthDigits", "１００"}, Rejected{"FullWidthMinus", "－1"}, Rejected{"Letters", "abc"},
        Rejected{"DigitThenLetter", "1a"}, Rejected{"HexWithoutPrefix", "FF"}, Rejected{"DoubleMinus", "--1"},
        Rejected{"PlusMinus", "+-1"}, Rejected{"MinusDollar", "-$1"}, Rejected{"PlusZeroX", "+0x1"},
        Rejected{"MinusZeroX", "-0x1"}, Rejected{"MinusX", "-x1"}, Rejected{"DollarMinus", "$-1"},
        Rejected{"ZeroXPlus", "0x+1"}, Rejected{"DoubleDollar", "$$1"}, Rejected{"ZeroXX", "0xx1"},
        Rejected{"ZeroZeroX", "00x1"}, Rejected{"Binary", "0b1"}, Rejected{"HexBadDigit", "$1G"},
        Rejected{"ZeroXBadDigit", "0xg"}, Rejected{"NineHexDigits", "$100000000"},
        Rejected{"NineHexDigitsAfterZeros", "0x00123456789"}, Rejected{"AboveMax", "2147483648"},
        Rejected{"PlusAboveMax", "+2147483648"}, Rejected{"BelowMin", "-2147483649"},
        Rejected{"Huge", "99999999999999999999"}, Rejected{"HugeNegative", "-99999999999999999999"},
        Rejected{"AboveMaxAfterZeros", "000002147483648"}),
    [](const ::testing::TestParamInfo<Rejected>& p) { return std::string(p.param.name); });

TEST(ConvertMessage, ExactTextOfTheDocumentedExample) {
    try {
        ParseInteger(" 12 ");
        FAIL() << "\" 12 \" was accepted";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "' 12 ' は整数ではありません");
    }
}

// Callers may catch either base class, so both have to remain bases of the conversion error.
TEST(ConvertMessage, ErrorIsAPonzoException) {
    EXPECT_THROW(ParseInteger("abc"), Exception);
    EXPECT_THROW(ParseInteger("abc"), std::runtime_error);
}

TEST(SpinnerText, PlainDecimal) {
    EXPECT_EQ(SpinnerText(0), "0");
    EXPECT_EQ(SpinnerText(100), "100");
    EXPECT_EQ(SpinnerText(-5), "-5");
    EXPECT_EQ(SpinnerText(INT32_MAX), "2147483647");
    // INT32_MIN has no positive counterpart in 32 bits, so code that negates first and then writes
    // the digits would overflow on it.
    EXPECT_EQ(SpinnerText(INT32_MIN), "-2147483648");
}

// Whatever SpinnerText writes must be accepted by both readers. The lowest value is the hard one:
// its digits, 2147483648, are above INT32_MAX and fit only together with the minus sign.
TEST(SpinnerText, ReadsBackAsTheSameValue) {
    for (std::int32_t v : {INT32_MIN, -100, -1, 0, 1, 99, 100, 101, INT32_MAX}) {
        EXPECT_EQ(SpinnerValue(SpinnerText(v)), v);
        EXPECT_EQ(ParseInteger(SpinnerText(v)), v);
    }
}

}  // namespace
}  // namespace ponzo
