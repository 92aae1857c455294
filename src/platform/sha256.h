#pragma once
// SHA-256 by the system's own library (libmd on Linux, CNG on Windows).
#include <string>
#include <string_view>

namespace ponzo::platform {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace ponzo::platform
