/*
 * Builds the text expected when a file cannot be created, and puts known bytes on disk for a case
 * to start from.
 */
#pragma once
// File helpers shared by the save tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "read_file.h"
#include "temp_folder.h"

namespace ponzo::testing_files {

inline std::string CreateMessage(const std::string& typed) { return "ファイル " + typed + " を作成できません"; }

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE needs a void function and leaves only this one, so the caller carries on after a
    // failure.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

}  // namespace ponzo::testing_files
