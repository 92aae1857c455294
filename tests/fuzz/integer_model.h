/*
 * Turns a text into a 32-bit value, or into nullopt when the syntax or the range is wrong. Leading
 * spaces are dropped, then a prefix decides between hexadecimal digits, read as a bit pattern, and
 * a decimal number with an optional sign. Both branches check the characters and the number of
 * digits before the standard conversions run, so those cannot throw.
 */
#pragma once
// A plain second reading of the parameter-field syntax, written apart from the
// program's converter so that the fuzzer can compare the two on any text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ponzo::fuzz {

inline bool ModelIsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool ModelIsHex(char c) {
    return ModelIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline std::optional<std::int32_t> ModelParse(std::string_view text) {
    std::string s(text);
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    s.erase(0, first);

    std::size_t prefix = 0;  // of a hexadecimal number
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X')
        prefix = 1;
    else if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
        prefix = 2;
    if (prefix > 0) {
        const std::string hex = s.substr(prefix);
        if (hex.empty()) return std::nullopt;
        for (char c : hex)
            if (!ModelIsHex(c)) return std::nullopt;
        const auto nonZero = hex.find_first_not_of('0');
        const std::string significant = nonZero == std::string::npos ? "" : hex.substr(nonZero);
        // Leading zeros do not count towards the 8 digits that fill 32 bits: $00000000F is 15, and
        // $FFFFFFFF becomes -1.
        if (significant.size() > 8) return std::nullopt;
        const unsigned long bits = significant.empty() ? 0 : std::stoul(significant, nullptr, 16);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (!ModelIsDigit(c)) return std::nullopt;
    const auto nonZero = s.find_first_not_of('0');
    const std::string digits = nonZero == std::string::npos ? "0" : s.substr(nonZero);
    // Ten digits always fit a long long. The range is tested after the sign is applied, so
    // -2147483648 passes and 2147483648 does not.
    if (digits.size() > 10) return std::nullopt;
    long long value = std::stoll(digits);
    if (negative) value = -value;
    if (value < -2147483648LL || value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace ponzo::fuzz
