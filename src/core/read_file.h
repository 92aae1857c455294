#pragma once
// Reading a whole small file: a table, or a session's JSON and data file.
#include <cstddef>
#include <optional>
#include <string>

namespace ponzo {

// The file's bytes, or nothing with why set to the system's reason or, past
// maxBytes, "larger than N MiB" (a mistaken /dev/zero must not eat memory).
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& why);

}  // namespace ponzo
