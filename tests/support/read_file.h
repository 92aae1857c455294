#pragma once
// A whole file read back, as text or as bytes, for tests that check what was
// written. Files are read in binary, so that Windows' line ends stay as written.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ponzo::testing_files {

using Bytes = std::vector<std::uint8_t>;

// The file's contents, or nothing when it cannot be opened: a missing file is not
// an empty one. Contents: std::string or a vector of bytes.
template <class Contents = std::string>
std::optional<Contents> TryReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Contents(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's contents; empty when it cannot be read.
template <class Contents = std::string>
Contents ReadFile(const std::filesystem::path& path) {
    return TryReadFile<Contents>(path).value_or(Contents{});
}

inline Bytes ReadBytes(const std::filesystem::path& path) { return ReadFile<Bytes>(path); }

}  // namespace ponzo::testing_files
