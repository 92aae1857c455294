#include "core/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ponzo {

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    auto fail = [&](std::string reason) {
        why = std::move(reason);
        ::close(fd);
        return std::nullopt;
    };
    auto tooLarge = [&] { return fail("larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB"); };
    // A regular file is read straight into a string of its size, with no copy and
    // no growing; its size is only a hint, as the file may change while it is read.
    // A pipe or device says 0 and is read in pieces.
    struct stat info {};
    std::size_t expected = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        expected = static_cast<std::size_t>(info.st_size);
    if (expected > maxBytes) return tooLarge();
    std::string text;
    text.resize(std::max<std::size_t>(expected + 1, 65536));
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > maxBytes) return tooLarge();
    }
    ::close(fd);
    text.resize(used);
    return text;
}

}  // namespace ponzo
