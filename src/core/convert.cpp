/*
 * Turns the text of a parameter field into a 32-bit integer, and a spinner's value back into text.
 * TryParseInteger skips leading spaces and picks the hexadecimal or the decimal reader by prefix.
 * ParseInteger and SpinnerValue both rest on it and differ in what a failure gives: an exception
 * or 0.
 */
#include "core/convert.h"

#include "core/errors.h"

namespace ponzo {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        // Leading zeros do not count, so $0000000001 is 1, while a ninth significant digit fails
        // before value can outgrow 32 bits.
        if (significant > 0 || d != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
    }
    // Eight digits fill 32 bits; $FFFFFFFF is -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A sign with nothing after it ends here.
    if (text.empty()) return std::nullopt;
    // The negative side reaches one further: -2147483648 passes, 2147483648 does not.
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (!IsDecimalDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) return std::nullopt;  // also keeps the sum from overflowing
    }
    // Negated in 64 bits, since the magnitude 2147483648 does not fit a signed 32-bit integer.
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                        : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::int32_t> TryParseInteger(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    text.remove_prefix(start);
    if (text.empty()) return std::nullopt;
    // Only an unsigned text can take a prefix: "-$10" goes on to ParseDecimal, which refuses the
    // $.
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X')
        return ParseHex(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2));
    return ParseDecimal(text);
}

std::string NotAnIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' は整数ではありません";
}

std::int32_t ParseInteger(std::string_view text) {
    if (const auto value = TryParseInteger(text)) return *value;
    throw EConvertError(NotAnIntegerMessage(text), std::string(text));
}

std::int32_t SpinnerValue(std::string_view text) { return TryParseInteger(text).value_or(0); }

std::string SpinnerText(std::int32_t value) { return std::to_string(value); }

std::int32_t SteppedSpinnerValue(std::int32_t value, std::int32_t delta) {
    // Added as unsigned because signed overflow is undefined: 2147483647 plus 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
}

}  // namespace ponzo
