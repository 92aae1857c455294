#pragma once
// Blanks at either end of a typed name: Unicode's White_Space characters (the same as
// Qt's QChar::isSpace), such as the ideographic space a Japanese input method types.
// One rule for every front end, the browser's included (it runs this code too).
#include <string_view>

namespace ponzo {

bool IsUnicodeBlank(char32_t c);

// The text without the blanks at either end; text that is not UTF-8 is cut at its
// ASCII blanks alone.
std::string_view TrimBlanks(std::string_view text);

}  // namespace ponzo
