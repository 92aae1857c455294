/*
 * Delegates the check to simdjson, which accepts an empty text.
 */
#include "core/utf8.h"

#include <simdjson.h>

namespace ponzo {

bool IsUtf8(std::string_view text) { return simdjson::validate_utf8(text); }

}  // namespace ponzo
