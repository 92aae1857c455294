/*
 * Holds back cout and cerr in string buffers until Finish or the destructor puts the real buffers
 * back; a null out_ marks that as done.
 */
#include "window/streams_to_box.h"

#include <iostream>
#include <utility>

namespace ponzo {

StreamsToBox::StreamsToBox(Box box)
    : box_(std::move(box)), out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}

// Otherwise the global streams would keep pointing at string buffers that are about to be
// destroyed.
StreamsToBox::~StreamsToBox() { Restore(); }

void StreamsToBox::Finish(const std::optional<int>& exitStatus) {
    if (!out_) return;
    Restore();
    const std::string out = outText_.str(), err = errText_.str();
    std::cout << out << std::flush;
    std::cerr << err << std::flush;
    if (!exitStatus || (out.empty() && err.empty())) return;
    const bool error = *exitStatus != 0;
    box_(error ? err + out : out + err, error);
}

void StreamsToBox::Restore() {
    if (!out_) return;
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
    out_ = err_ = nullptr;
}

}  // namespace ponzo
