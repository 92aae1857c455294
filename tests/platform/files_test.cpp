// The platform layer as the data file and the saves use it, on Linux and on
// Windows alike: new files never replace old ones, rows go to the end, a cut is
// where the next row goes on, the lock keeps out a second writer (another process
// too) but no reader, saves replace whole or not at all, and names in Japanese
// survive every step, the command line of another process included.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/sha256.h"
#include "run_program.h"
#include "temp_folder.h"

namespace ponzo::platform {
namespace {

namespace fs = std::filesystem;
using testing_files::TempDir;

std::string Read(const std::string& path) {
    std::string why;
    const auto text = ReadSmallFile(path, 1 << 20, why);
    return text ? *text : "<unreadable: " + why + ">";
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(PathFromUtf8(path), std::ios::binary) << bytes;
}

bool Append(const FileCalls& calls, Handle file, const std::string& bytes) {
    return calls.write(file, bytes.data(), bytes.size()) == static_cast<std::ptrdiff_t>(bytes.size());
}

// What another process gets when it tries to take the file for itself: the exit
// status of try_lock (0 taken, 3 in use).
int LockFromAnotherProcess(const TempDir& dir, const std::string& path) {
    const testing_support::RunResult r =
        testing_support::RunProgram(PONZO_TRY_LOCK_PATH, {path}, dir.Path(), testing_support::CurrentEnvironment());
    return r.status;
}

TEST(Files, NewFileAppendCutAndLockAsTheDataFileUsesThem) {
    TempDir dir;
    const std::string path = dir / "データ_01.csv";
    const FileCalls calls = FileCalls::System();
    const Handle file = CreateNew(path, true);
    ASSERT_NE(file, kNoHandle) << ErrorText(LastError());
    ASSERT_EQ(TryLock(file), LockResult::Locked);

    ASSERT_TRUE(Append(calls, file, "h\n1,a\n2,"));
    ASSERT_TRUE(calls.sync(file));
    // A row cut short is taken back, and the next row goes on from there.
    ASSERT_TRUE(calls.truncate(file, 6));
    ASSERT_TRUE(Append(calls, file, "2,b\n"));
    ASSERT_TRUE(calls.sync(file));
    // Readers are never kept out by the writer's lock (Windows locks are mandatory).
    EXPECT_EQ(Read(path), "h\n1,a\n2,b\n");

    // Never a second file of the same name, and the first one untouched.
    EXPECT_EQ(CreateNew(path, true), kNoHandle);
    EXPECT_EQ(Read(path), "h\n1,a\n2,b\n");

    // A second writer, in this process or another, is told the file is in use.
    const Handle second = OpenToAppend(path);
    ASSERT_NE(second, kNoHandle) << ErrorText(LastError());
    EXPECT_EQ(TryLock(second), LockResult::InUse);
    Close(second);
    EXPECT_EQ(LockFromAnotherProcess(dir, path), 3);

    // A file being written keeps its name: Linux lets it go and tells; Windows keeps
    // it while it is open.
    if (kIsWindows) {
        EXPECT_FALSE(RemoveFile(path));
        EXPECT_FALSE(IsRemoved(file));
        Close(file);
    } else {
        EXPECT_FALSE(IsRemoved(file));
        ASSERT_TRUE(RemoveFile(path));
        EXPECT_TRUE(IsRemoved(file));
        Close(file);
        Write(path, "h\n1,a\n2,b\n");
    }

    // Once closed, the file is free again, and appending goes on at its end.
    EXPECT_EQ(LockFromAnotherProcess(dir, path), 0);
    const Handle again = OpenToAppend(path);
    ASSERT_NE(again, kNoHandle);
    EXPECT_EQ(TryLock(again), LockResult::Locked);
    ASSERT_TRUE(Append(calls, again, "3,c\n"));
    Close(again);
    EXPECT_EQ(Read(path), "h\n1,a\n2,b\n3,c\n");
}

TEST(Files, NamesInJapaneseReachTheSystemAndComeBack) {
    TempDir dir;
    const std::string folder = dir / "実験/参加者 01";
    ASSERT_TRUE(MakeFolders(folder)) << ErrorText(LastError());
    ASSERT_EQ(WriteNewFile(folder + "/刺激.bmp", "BM"), SaveResult::Saved) << ErrorText(LastError());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder)))
        names.push_back(Utf8FromPath(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"刺激.bmp"});
    EXPECT_EQ(Read(folder + "/刺激.bmp"), "BM");
    EXPECT_TRUE(MakeFolders(folder)) << "a folder that is there already is fine";
    EXPECT_FALSE(MakeFolders(folder + "/刺激.bmp")) << "a file is not a folder";
}

TEST(Files, MoveReplacingPutsTheNewBytesUnderTheOldName) {
    TempDir dir;
    Write(dir / "old.csv", "old\n");
    Write(dir / "new.tmp", "new\n");
    ASSERT_TRUE(MoveReplacing(dir / "new.tmp", dir / "old.csv")) << ErrorText(LastError());
    EXPECT_EQ(Read(dir / "old.csv"), "new\n");
    EXPECT_FALSE(fs::exists(PathFromUtf8(dir / "new.tmp")));
}

struct SaveCase {
    const char* label;
    std::string (*prepare)(const TempDir&);  // gives the path to save at
    SaveResult expected;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.label; }

class Save : public testing::TestWithParam<SaveCase> {};

// Whatever the outcome, no temporary file is left beside the target, and a file
// that could not be replaced keeps its bytes.
TEST_P(Save, ReplacesWholeOrLeavesEverythingAsItWas) {
    TempDir dir;
    const std::string path = GetParam().prepare(dir);
    const bool existed = fs::is_regular_file(PathFromUtf8(path));
    const std::string before = existed ? Read(path) : "";
    EXPECT_EQ(SaveReplacing(path, "new bytes"), GetParam().expected);
    if (GetParam().expected == SaveResult::Saved) {
        EXPECT_EQ(Read(path), "new bytes");
    } else if (existed) {
        EXPECT_EQ(Read(path), before);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(PathFromUtf8(dir.Path())))
        if (Utf8FromPath(entry.path().filename()).find("ponzo-save") != std::string::npos)
            left.push_back(Utf8FromPath(entry.path()));
    EXPECT_EQ(left, std::vector<std::string>{});
    fs::permissions(PathFromUtf8(dir.Path()), fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(PathFromUtf8(dir.Path())))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Save,
    testing::Values(
        SaveCase{"New", [](const TempDir& d) { return d / "新しい.bmp"; }, SaveResult::Saved},
        SaveCase{"Existing",
                 [](const TempDir& d) {
                     Write(d / "old.bmp", "old bytes, longer than the new ones");
                     return d / "old.bmp";
                 },
                 SaveResult::Saved},
        SaveCase{"Folder",
                 [](const TempDir& d) {
                     fs::create_directory(PathFromUtf8(d / "folder.bmp"));
                     return d / "folder.bmp";
                 },
                 SaveResult::CannotCreate},
        SaveCase{"MissingFolder", [](const TempDir& d) { return d / "none/x.bmp"; }, SaveResult::CannotCreate},
        SaveCase{"TrailingSeparator", [](const TempDir& d) { return d / "x.bmp/"; }, SaveResult::CannotCreate},
        SaveCase{"Empty", [](const TempDir&) { return std::string(); }, SaveResult::CannotCreate},
        SaveCase{"ReadOnly",
                 [](const TempDir& d) {
                     Write(d / "ro.bmp", "kept");
                     fs::permissions(PathFromUtf8(d / "ro.bmp"), fs::perms::owner_write | fs::perms::group_write |
                                                                     fs::perms::others_write,
                                     fs::perm_options::remove);
                     return d / "ro.bmp";
                 },
                 SaveResult::CannotCreate}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(Errors, TheSystemsWordsWithoutTrailingPunctuation) {
    for (const int code : {kDiskFull, kDeviceError}) {
        const std::string text = ErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(text.back(), '\n') << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
    EXPECT_NE(ErrorText(kDiskFull), ErrorText(kDeviceError));
    SetLastError(kDiskFull);
    EXPECT_EQ(LastError(), kDiskFull);
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromEpoch(long long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// The local fields less the offset give back the instant, in winter and in summer;
// the tests run in a zone with daylight-saving time (TZ in tests/CMakeLists.txt).
TEST(LocalTimeOf, FieldsAndOffsetGiveBackTheInstant) {
    std::vector<long> offsets;
    for (const std::time_t instant : {std::time_t{1700000000}, std::time_t{1690000000}, std::time_t{951782400}}) {
        const LocalTime local = ToLocalTime(instant);
        const std::tm& f = local.fields;
        const long long seconds =
            DaysFromEpoch(f.tm_year + 1900, static_cast<unsigned>(f.tm_mon + 1), static_cast<unsigned>(f.tm_mday)) *
                86400 +
            f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec - local.utcOffsetMinutes * 60;
        EXPECT_EQ(seconds, static_cast<long long>(instant));
        EXPECT_EQ(f.tm_yday, DaysFromEpoch(f.tm_year + 1900, static_cast<unsigned>(f.tm_mon + 1),
                                           static_cast<unsigned>(f.tm_mday)) -
                                 DaysFromEpoch(f.tm_year + 1900, 1, 1));
        EXPECT_EQ(f.tm_wday, (DaysFromEpoch(f.tm_year + 1900, static_cast<unsigned>(f.tm_mon + 1),
                                            static_cast<unsigned>(f.tm_mday)) + 4) % 7);
        offsets.push_back(local.utcOffsetMinutes);
    }
    EXPECT_NE(offsets[0], offsets[1]) << "November and July in a zone with summer time";
    EXPECT_FALSE(ToLocalTime(1700000000).fields.tm_isdst);
    EXPECT_TRUE(ToLocalTime(1690000000).fields.tm_isdst);
}

TEST(Paths, FolderOf) {
    EXPECT_EQ(FolderOf("a/b/c.csv"), "a/b");
    EXPECT_EQ(FolderOf("c.csv"), ".");
    EXPECT_EQ(FolderOf("/c.csv"), "/");
    if (kIsWindows) {
        EXPECT_EQ(FolderOf("c:\\stimulus.bmp"), "c:\\");
        EXPECT_EQ(FolderOf("c:\\data\\p.csv"), "c:\\data");
    }
}

}  // namespace
}  // namespace ponzo::platform
