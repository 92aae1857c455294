#pragma once
// What the fuzz targets share: how a broken promise ends the run, and what makes a
// name usable as a file name in a folder of the user's.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ponzo::fuzz {

// Stops the run with `what` and the text it concerns, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// A name a program may join to a folder: not empty, not . or .., no separator and
// no control character.
inline bool UsableName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace ponzo::fuzz
