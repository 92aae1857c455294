#pragma once
// Reading the integer parameter fields. Texts are UTF-8, as the window holds them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ponzo {

// The value of the text, or nothing when it is no integer in the accepted syntax:
// leading spaces (not tabs), then either an optionally signed decimal number in the
// 32-bit range, or one of the prefixes $ x X 0x 0X and at most eight significant
// hexadecimal digits read as two's complement. Nothing may follow the number.
std::optional<std::int32_t> TryParseInteger(std::string_view text);

// As TryParseInteger, but a text that is no integer raises EConvertError naming it.
std::int32_t ParseInteger(std::string_view text);

// The message of the conversion error for a text, the text kept unchanged.
std::string NotAnIntegerMessage(std::string_view text);

// A spinner's value: its text read as an integer, 0 when the text is none.
std::int32_t SpinnerValue(std::string_view text);

// The text a spinner shows for a value: plain decimal, minus sign for negatives.
std::string SpinnerText(std::int32_t value);

// A spinner's value after a step by delta. The spinners have no bounds: past the
// 32-bit range the value wraps around instead of failing.
std::int32_t SteppedSpinnerValue(std::int32_t value, std::int32_t delta);

}  // namespace ponzo
