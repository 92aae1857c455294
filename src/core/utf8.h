#pragma once
// Whether outside text is UTF-8. Texts that go into the session's JSON must be: the
// JSON library refuses invalid bytes or would have them replaced by U+FFFD, and the
// JSON's copy would no longer equal the data file's.
#include <string_view>

namespace ponzo {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// The same rule in plain C++, byte by byte, for builds without simdjson (the
// WebAssembly one); the desktop uses simdjson's faster check, and a test holds the
// two to the same answers.
bool IsUtf8Portable(std::string_view text);

}  // namespace ponzo
