// Builds without simdjson (the browser, Windows) take the plain check, which the
// tests hold to simdjson's answers on Linux.
#include "core/utf8.h"

namespace ponzo {

bool IsUtf8(std::string_view text) { return IsUtf8Portable(text); }

}  // namespace ponzo
