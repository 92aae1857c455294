// Prints the simulated observers' forced-choice sessions of
// tests/forced_choice/replay_table.cpp, trial by trial, byte for byte the same on
// every target: forced_choice_replay [FILE]. A FILE is written in binary, so that
// Windows keeps its line ends as they are; standard output may not.
#include <cstdio>
#include <string>

#include "../forced_choice/replay_table.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: forced_choice_replay [FILE]\n", stderr);
        return 2;
    }
    const std::string text = ponzo::forced_choice::ReplayTable();
    std::FILE* out = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        std::perror("forced_choice_replay");
        return 1;
    }
    if (out != stdout) std::fclose(out);
    return 0;
}
