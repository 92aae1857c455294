#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/render.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    ponzo::platform::UseBinaryStandardStreams();
    const std::vector<std::string> given = ponzo::platform::Utf8Arguments(argc, argv);
    const std::vector<std::string_view> args(given.begin() + (argc > 0 ? 1 : 0), given.end());
    int status = ponzo::cli::RunRender(args, std::cout, std::cerr);
    // Help or version sent nowhere (a full disk, a closed pipe) is a failure too.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0) status = ponzo::cli::kExitWriteFailed;
    return status;
}
