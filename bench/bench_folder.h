#pragma once
#include <string>

namespace ponzo::bench {

// The folder the file benchmarks write to: a fresh one in a tmpfs, so that the
// figures are of the program's work and not of a disk.
const std::string& BenchFolder();

}  // namespace ponzo::bench
