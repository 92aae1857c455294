#pragma once
// ponzo-report run as a program, in a process of its own.
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

extern char** environ;

namespace ponzo::report::testing_support {

using ponzo::testing_support::ReadFile;
using ponzo::testing_support::RunResult;

// The program's output goes through files in `folder`; `env` is added to this
// process's environment, which the program inherits. `program`: another build of it.
inline RunResult RunReport(const std::vector<std::string>& args, const std::filesystem::path& folder,
                           const std::vector<std::string>& env = {}, const char* program = PONZO_REPORT_PATH) {
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    return ponzo::testing_support::RunProgram(program, args, folder, all);
}

}  // namespace ponzo::report::testing_support
