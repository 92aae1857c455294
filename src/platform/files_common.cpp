// The parts of the file calls that are the same on every system, written over the
// system's own calls.
#include <algorithm>
#include <stdexcept>

#include "platform/files.h"

namespace ponzo::platform {

std::function<std::size_t(char*, std::size_t)> ReadingSource(Handle file) {
    return [file](char* buffer, std::size_t size) -> std::size_t {
        const std::ptrdiff_t n = ReadSome(file, buffer, size);
        if (n < 0) throw std::runtime_error(ErrorText(LastError()));
        return static_cast<std::size_t>(n);
    };
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& why) {
    const OpenFile file(OpenToRead(path));
    if (!file.IsOpen()) {
        why = ErrorText(LastError());
        return std::nullopt;
    }
    auto tooLarge = [&] {
        why = "larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
        return std::nullopt;
    };
    // A file on disk is read straight into a string of its size, with no copy and
    // no growing; its size is only a hint, as the file may change while it is read.
    // A pipe or device says 0 and is read in pieces.
    const std::uint64_t expected = SizeOnDisk(file.Get());
    if (expected > maxBytes) return tooLarge();
    std::string text;
    text.resize(std::max<std::size_t>(static_cast<std::size_t>(expected) + 1, 65536));
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        const std::ptrdiff_t n = ReadSome(file.Get(), text.data() + used, text.size() - used);
        if (n < 0) {
            why = ErrorText(LastError());
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > maxBytes) return tooLarge();
    }
    text.resize(used);
    return text;
}

}  // namespace ponzo::platform
