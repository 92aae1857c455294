#pragma once
// Reading a data file from a file descriptor: the one part of reading that makes
// system calls, kept apart so the rest builds where there are no files.
#include "data/csv.h"

namespace ponzo::data {

// A source reading a file descriptor (not closed by it); throws std::runtime_error
// with the system's message on a read error.
CsvReader::Source FileDescriptorSource(int fd);

}  // namespace ponzo::data
