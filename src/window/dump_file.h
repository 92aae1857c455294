#pragma once
// For tests: a file that holds the window's latest dump (its controls, places,
// texts and focus), written only when the dump changed, so that a test polling it
// reads each state once and never a half-written file.
#include <string>
#include <utility>

namespace ponzo {

class DumpFile {
public:
    explicit DumpFile(std::string path) : path_(std::move(path)) {}

    // Writes now in place of the file's contents when it differs from what was last
    // written; a write that failed is tried again at the next offer.
    void Offer(std::string now);

private:
    std::string path_;
    std::string last_;
};

}  // namespace ponzo
