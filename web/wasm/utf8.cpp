// simdjson has no WebAssembly build: the browser takes the plain check, which the
// desktop's tests hold to simdjson's answers.
#include "core/utf8.h"

namespace ponzo {

bool IsUtf8(std::string_view text) { return IsUtf8Portable(text); }

}  // namespace ponzo
