/*
 * Adapts read() to the reader's Source: short reads pass through, and 0 means the end.
 */
#include "data/fd_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ponzo::data {

CsvReader::Source FileDescriptorSource(int fd) {
    return [fd](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
            const ssize_t n = read(fd, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            // EINTR means a signal came before any data, so read again.
            if (errno != EINTR) throw std::runtime_error(std::strerror(errno));
        }
    };
}

}  // namespace ponzo::data
