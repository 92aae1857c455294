// The data file on disk: one write and one fsync per row, and rows
// kept (never lost, never doubled) through failed writes and a removed folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include "session/data_file.h"
#include "read_file.h"
#include "temp_folder.h"

namespace ponzo::session {
namespace {

namespace fs = std::filesystem;

using testing_files::ReadFile;

using TempFolder = testing_files::TempDir;

// Counts the calls, and fails them on demand.
struct FaultyCalls {
    int writes = 0, fsyncs = 0, truncates = 0;
    int failWrites = 0;      // how many writes fail next
    bool shortWrite = false; // a failing write stores half the row first
    int failFsyncs = 0;      // how many fsyncs fail next (after doing their work)
    int failTruncates = 0;   // how many ftruncates fail next (doing nothing)
    int errorCode = platform::kDiskFull;

    FileCalls Calls() {
        FileCalls real = FileCalls::System();
        return {[this, real](platform::Handle file, const void* data, std::size_t size) -> std::ptrdiff_t {
                    ++writes;
                    if (failWrites > 0) {
                        --failWrites;
                        if (shortWrite) return real.write(file, data, size / 2);
                        platform::SetLastError(errorCode);
                        return -1;
                    }
                    return real.write(file, data, size);
                },
                [this, real](platform::Handle file) {
                    ++fsyncs;
                    const bool synced = real.sync(file);
                    if (failFsyncs > 0) {
                        --failFsyncs;
                        platform::SetLastError(platform::kDeviceError);
                        return false;
                    }
                    return synced;
                },
                [this, real](platform::Handle file, std::uint64_t size) {
                    ++truncates;
                    if (failTruncates > 0) {
                        --failTruncates;
                        platform::SetLastError(platform::kDeviceError);
                        return false;
                    }
                    return real.truncate(file, size);
                }};
    }
};

TEST(DataFile, EachRowIsOneWriteAndOneFsync) {
    TempFolder folder;
    FaultyCalls calls;
    const std::string path = folder / "p.csv";
    DataFile file = DataFile::Create(path, "h\n", calls.Calls());
    calls.writes = calls.fsyncs = 0;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(file.Add("row" + std::to_string(i) + ",x\n"));
    EXPECT_EQ(calls.writes, 5);
    EXPECT_EQ(calls.fsyncs, 5);
    EXPECT_EQ(ReadFile(path), "h\nrow0,x\nrow1,x\nrow2,x\nrow3,x\nrow4,x\n");
}

TEST(DataFile, NeverReplacesAFile) {
    TempFolder folder;
    const std::string path = folder / "p.csv";
    std::ofstream(path, std::ios::binary) << "precious\n";
    EXPECT_THROW(DataFile::Create(path, "h\n"), FileError);
    EXPECT_EQ(ReadFile(path), "precious\n");
}

// Two processes resuming one session would both append and each cut the other's
// rows: the file is taken for as long as one DataFile holds it.
TEST(DataFile, AFileInUseIsRefusedAndLeftAsItIs) {
    TempFolder folder;
    const std::string path = folder / "p.csv";
    const auto refused = [&](const std::string& existing) {
        try {
            DataFile::Append(path, existing);
            return std::string("accepted");
        } catch (const FileError& e) {
            return std::string(e.what());
        }
    };
    const std::string inUse = "cannot open '" + path + "': the file is in use by another ponzo";
    {
        DataFile created = DataFile::Create(path, "h\n");
        EXPECT_EQ(refused("h\n"), inUse);
    }
    std::optional<DataFile> first;
    first.emplace(DataFile::Append(path, "h\n"));
    ASSERT_TRUE(first->Add("1\n"));
    EXPECT_EQ(refused("h\n"), inUse) << "the second must not cut the first's row";
    EXPECT_EQ(ReadFile(path), "h\n1\n");
    ASSERT_TRUE(first->Add("2\n"));

    // Made again after it was removed, the new file is taken as well.
    if (platform::kIsWindows) GTEST_SKIP() << "Windows does not remove a file while it is open";
    fs::remove(path);
    ASSERT_TRUE(first->Add("3\n"));
    EXPECT_EQ(refused("h\n1\n2\n3\n"), inUse);

    first.reset();
    DataFile again = DataFile::Append(path, "h\n1\n2\n3\n");
    EXPECT_TRUE(again.Add("4\n"));
    EXPECT_EQ(ReadFile(path), "h\n1\n2\n3\n4\n");
}

struct Fault {
    const char* label;
    int failWrites;
    bool shortWrite;
    int error;
    int failFsyncs;
    int failTruncates;
    int failedCalls;  // the Add and Flush calls that fail before all is written
    bool cutAtOnce;   // the failed row is taken back before the first call returns
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.label; }

class DataFileFault : public ::testing::TestWithParam<Fault> {};

TEST_P(DataFileFault, KeepsTheRowsAndWritesEachOnceWhenItCan) {
    const Fault& fault = GetParam();
    TempFolder folder;
    FaultyCalls calls;
    calls.shortWrite = fault.shortWrite;
    calls.errorCode = fault.error;
    const std::string path = folder / "p.csv";
    DataFile file = DataFile::Create(path, "h\n", calls.Calls());
    ASSERT_TRUE(file.Add("1\n"));
    calls.failWrites = fault.failWrites;
    calls.failFsyncs = fault.failFsyncs;
    calls.failTruncates = fault.failTruncates;
    EXPECT_FALSE(file.Add("2,two\n"));
    EXPECT_NE(file.Error().find(path), std::string::npos) << file.Error();
    EXPECT_EQ(file.Pending(), 1u);
    if (fault.cutAtOnce) {
        EXPECT_EQ(ReadFile(path), "h\n1\n") << "a failed row leaves nothing behind";
    }
    const bool third = file.Add("3\n");
    EXPECT_EQ(third, fault.failedCalls == 1);
    EXPECT_EQ(file.Pending(), third ? 0u : 2u);
    int failed = third ? 1 : 2;
    while (file.Pending() > 0 && failed < 10) {
        const std::size_t before = file.Pending();
        if (file.Flush()) break;
        ++failed;
        EXPECT_EQ(file.Pending(), before) << "a failed flush drops nothing";
    }
    EXPECT_EQ(failed, fault.failedCalls);
    EXPECT_EQ(file.Pending(), 0u);
    EXPECT_TRUE(file.Error().empty());
    EXPECT_EQ(ReadFile(path), "h\n1\n2,two\n3\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DataFileFault,
    ::testing::Values(Fault{"DiskFull", 3, false, platform::kDiskFull, 0, 0, 3, true},
                      Fault{"HalfARowThenFull", 3, true, platform::kDiskFull, 0, 0, 3, true},
                      Fault{"InputOutputError", 3, false, platform::kDeviceError, 0, 0, 3, true},
                      // Whether the row reached the disk is unknown: it is taken back and written again.
                      Fault{"FsyncFailsOnce", 0, false, 0, 1, 0, 1, true},
                      // Half a row stays until the next call cuts it off, then the row goes out whole.
                      Fault{"FtruncateFailsThenWorks", 1, true, platform::kDiskFull, 0, 1, 1, false},
                      Fault{"FtruncateFailsTwice", 1, true, platform::kDiskFull, 0, 2, 2, false},
                      // The unsynced row stays in the file until it can be cut: never twice.
                      Fault{"FsyncAndItsCutFail", 0, false, 0, 1, 1, 1, false}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(DataFile, AFolderRemovedUnderneathIsMadeAgainWithEveryRow) {
    if (platform::kIsWindows) GTEST_SKIP() << "Windows does not remove a folder while a file in it is open";
    TempFolder top;
    const std::string folder = top / "data";
    fs::create_directories(folder);
    const std::string path = folder + "/p.csv";
    DataFile file = DataFile::Create(path, "h\n");
    int remade = 0;
    file.onRemade = [&] { ++remade; };
    ASSERT_TRUE(file.Add("1\n"));
    fs::remove_all(folder);
    ASSERT_TRUE(file.Add("2\n"));
    EXPECT_EQ(remade, 1);
    EXPECT_EQ(ReadFile(path), "h\n1\n2\n");
}

TEST(DataFile, AFolderThatCannotBeMadeAgainKeepsTheRowsUntilItCan) {
    if (platform::kIsWindows) GTEST_SKIP() << "Windows does not remove a folder while a file in it is open";
    TempFolder top;
    const std::string folder = top / "data";
    fs::create_directories(folder);
    const std::string path = folder + "/p.csv";
    DataFile file = DataFile::Create(path, "h\n");
    ASSERT_TRUE(file.Add("1\n"));
    fs::remove_all(folder);
    std::ofstream(folder, std::ios::binary) << "a file where the folder was";
    EXPECT_FALSE(file.Add("2\n"));
    EXPECT_FALSE(file.Error().empty());
    EXPECT_EQ(file.Pending(), 1u);
    fs::remove(folder);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(ReadFile(path), "h\n1\n2\n");
}

}  // namespace
}  // namespace ponzo::session
