/*
 * Saves a dump only when it differs from the last successfully saved one.
 */
#include "window/dump_file.h"

#include "platform/files.h"

namespace ponzo {

void DumpFile::Offer(std::string now) {
    if (now == last_) return;
    if (platform::SaveReplacing(path_, now) == platform::SaveResult::Saved) last_ = std::move(now);
}

}  // namespace ponzo
