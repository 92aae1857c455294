#pragma once
// ponzo-render's run: check everything, then paint and write.
#include <ostream>
#include <span>
#include <string_view>

#include "cli/options.h"

namespace ponzo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitBadInput = 2;  // usage, value or table: nothing written

// The whole program for the arguments after its name; returns the exit status.
int RunRender(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace ponzo::cli
