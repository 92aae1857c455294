// Saving the stimulus file to a typed path: mapping, replacing, failures.
#include "export/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "export/bmp.h"
#include "platform/files.h"
#include "stimulus/figures.h"
#include "file_helpers.h"

namespace ponzo {
namespace {

namespace fs = std::filesystem;
using namespace testing_files;

// ---------------------------------------------------------------------------
// Helpers.


Bytes Pattern(std::size_t size, std::uint8_t seed) {
    // The step of 7 wraps modulo 256, so the bytes repeat only after 256 positions and a shifted
    // or cut copy does not compare equal. With seed 3 the bytes run 3, 10, 17, and so on; at i =
    // 37 the sum is 262, stored as 6.
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// The path itself (a link, not what it names), as the file system has it.
fs::file_status StatusOf(const std::string& path) {
    // The error_code overload keeps a missing path from throwing: the caller gets a status of type
    // not_found instead. Its permission bits mean nothing then, so callers must check that the
    // path exists before relying on ModeOf.
    std::error_code ec;
    return fs::symlink_status(path, ec);
}

// Permission bits; Windows has only read-only or not, which they show.
unsigned ModeOf(const std::string& path) { return static_cast<unsigned>(StatusOf(path).permissions() & fs::perms::mask); }

// Replaces the whole set of bits, whatever the umask was when the file was made. It follows links,
// unlike StatusOf, and throws if the change fails.
void SetMode(const std::string& path, unsigned mode) {
    fs::permissions(path, static_cast<fs::perms>(mode), fs::perm_options::replace);
}

// Everything in a folder: relative path -> kind, permission bits, contents or link.
struct Entry {
    char kind;  // 'f' file, 'd' folder, 'l' link, '?' other
    unsigned mode;
    // File bytes for 'f', the link's target text for 'l', and empty for 'd' and '?'.
    Bytes contents;
    // Compares kind, mode and contents, so two Snapshots are equal only if names, types,
    // permissions and data all agree.
    friend bool operator==(const Entry&, const Entry&) = default;
};
using Snapshot = std::map<std::string, Entry>;

// Walks the tree without descending into linked folders, which is the iterator's default. The
// walk's order is unspecified, but the map sorts by relative path, so the result can be compared
// and printed reliably.
Snapshot Snap(const std::string& dir) {
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string p = e.path().string();
        const fs::file_status status = StatusOf(p);
        Entry entry{'?', ModeOf(p), {}};
        // The status describes the link itself, so a link is recorded by its text and its target
        // is not opened. That matters for a link to a device such as /dev/full, which must not be
        // read here.
        if (fs::is_symlink(status)) {
            entry.kind = 'l';
            const std::string target = fs::read_symlink(p).string();
            entry.contents.assign(target.begin(), target.end());
        } else if (fs::is_directory(status)) {
            entry.kind = 'd';
        } else if (fs::is_regular_file(status)) {
            entry.kind = 'f';
            entry.contents = ReadBytes(p);
        }
        // lexically_relative works on the text alone. fs::relative would resolve links first and
        // file the entry under its target's name.
        s[e.path().lexically_relative(dir).string()] = entry;  // links by their own name
    }
    return s;
}

// Puts one space before every name, in the map's sorted order, so a folder holding one.bmp and
// ro.bmp gives " one.bmp ro.bmp". Expected strings in the tests need that leading space.
std::string Names(const Snapshot& s) {
    std::string names;
    for (const auto& [name, entry] : s) names += " " + name;
    return names.empty() ? " (empty)" : names;
}

// Names in a folder (not below) that start like the save's temporary files.
std::vector<std::string> StrayTemporaries(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // rfind with start position 0 can match only at the beginning, so this is a prefix test; a
        // name with the text further in is not counted.
        if (name.rfind(".ponzo-save-", 0) == 0) v.push_back(name);
    }
    return v;
}

enum class Outcome { Saved, CreateError, WriteError, OtherError };

struct SaveResult {
    Outcome outcome;
    std::string message;
};

// Turns exceptions into values, so a test can compare kind and message and still run its own
// cleanup afterwards. The first matching handler wins, so the general std::exception handler has
// to stay last.
SaveResult TrySave(const Raster& raster, const std::string& typed) {
    try {
        SaveBmp(raster, typed);
        return {Outcome::Saved, ""};
    } catch (const EFCreateError& e) {
        return {Outcome::CreateError, e.what()};
    } catch (const EWriteError& e) {
        return {Outcome::WriteError, e.what()};
    } catch (const std::exception& e) {
        return {Outcome::OtherError, e.what()};
    }
}

const char* Describe(Outcome o) {
    switch (o) {
        case Outcome::Saved: return "saved";
        case Outcome::CreateError: return "EFCreateError";
        case Outcome::WriteError: return "EWriteError";
        case Outcome::OtherError: return "other error";
    }
    return "?";
}

// Compared as a whole string in the failure tests, so any change of wording in the program's
// message fails them.
const std::string kWriteMessage = "ストリームへの書き込みエラー";

// Two different pictures and their file bytes.
class SaveTest : public ::testing::Test {
protected:
    // The two pictures are painted with different settings so that their file bytes can tell which
    // save landed last. Encoding must follow the painting, as the encoded files are the expected
    // contents for the tests.
    void SetUp() override {
        Canvas a(*first_);
        PaintTestStimulus(a, 100, 170, 250, TestStimulusFields{});
        Canvas b(*second_);
        TestStimulusFields solid;
        solid.kind = kKindSolidLine;
        solid.inducerGrey = "128";
        PaintTestStimulus(b, 103, 20, 380, solid);
        EncodeBmp(*first_, *firstFile_);
        EncodeBmp(*second_, *secondFile_);
    }

    // Copies into the same type that ReadBytes results are compared with.
    static Bytes AsBytes(const BmpFile& f) { return Bytes(f.begin(), f.end()); }
    Bytes FirstBytes() const { return AsBytes(*firstFile_); }
    Bytes SecondBytes() const { return AsBytes(*secondFile_); }

    // The check is non-fatal: after a failed save the test goes on, so code after the call, such
    // as restoring the umask, still runs.
    void ExpectSaved(const std::string& typed, const Raster& raster) {
        const SaveResult r = TrySave(raster, typed);
        EXPECT_EQ(r.outcome, Outcome::Saved) << Describe(r.outcome) << ": " << r.message;
    }

    // GoogleTest builds a new fixture object for every test, so each one starts with its own
    // folder.
    TempDir dir_;
    std::unique_ptr<Raster> first_ = std::make_unique<Raster>();
    std::unique_ptr<Raster> second_ = std::make_unique<Raster>();
    std::unique_ptr<BmpFile> firstFile_ = std::make_unique<BmpFile>();
    std::unique_ptr<BmpFile> secondFile_ = std::make_unique<BmpFile>();
};

// ---------------------------------------------------------------------------
// MapTypedPath.

struct MapCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    std::string typed;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the typed path in its output in
// place of the struct's raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class MapTypedPathTest : public ::testing::TestWithParam<MapCase> {};

// The home folder is passed in as an argument, so these cases depend neither on HOME nor on the
// platform the test runs on.
TEST_P(MapTypedPathTest, MapsWindowsFormIntoHomeOnly) {
    EXPECT_EQ(MapTypedPath(GetParam().typed, "/home/u"), GetParam().expected);
}

// The mapped form is a letter, a colon and a backslash. "D:\a\b.bmp" loses "D:\", its other
// backslash becomes a slash, and the rest goes under the home: "/home/u/a/b.bmp". Inputs lacking
// one of the three parts, such as "c:/x", "c:" or "1:\x.bmp", come back unchanged, backslashes
// included.
INSTANTIATE_TEST_SUITE_P(
    Save, MapTypedPathTest,
    ::testing::Values(MapCase{"DefaultPath", "c:\\stimulus.bmp", "/home/u/stimulus.bmp"},
                      MapCase{"UpperDriveSubfolder", "D:\\a\\b.bmp", "/home/u/a/b.bmp"},
                      MapCase{"RelativeName", "stimulus.bmp", "stimulus.bmp"},
                      MapCase{"RelativeSubfolder", "out/stimulus.bmp", "out/stimulus.bmp"},
                      MapCase{"DriveForwardSlash", "c:/x", "c:/x"}, MapCase{"DriveOnly", "c:", "c:"},
                      MapCase{"Absolute", "/tmp/x", "/tmp/x"}, MapCase{"Empty", "", ""},
                      MapCase{"BackslashWithoutDrive", "a\\b.bmp", "a\\b.bmp"},
                      MapCase{"DigitDrive", "1:\\x.bmp", "1:\\x.bmp"},
                      MapCase{"UncPath", "\\\\server\\x.bmp", "\\\\server\\x.bmp"}),
    [](const ::testing::TestParamInfo<MapCase>& p) { return std::string(p.param.name); });

const char* const kDrivePathIsReal = "on Windows c:\\ is a real drive, used as typed";
const char* const kNoSymlinks = "symbolic links need a privilege on Windows";

// Sets HOME for one test and puts it back afterwards.
class HomeOverride {
public:
    explicit HomeOverride(const std::string& home) {
        // Copies the text into a string before HOME is changed, because the pointer from getenv
        // may not stay valid once the environment is modified.
        if (const char* old = std::getenv("HOME")) old_ = old;
        SetEnvironment("HOME", home);
    }
    // Runs however the test ends, including an early return from a fatal assertion, so the changed
    // HOME does not reach later tests in the same process.
    ~HomeOverride() { SetEnvironment("HOME", old_); }

private:
    // Empty when HOME was not set at all, which is kept apart from HOME set to an empty string.
    std::optional<std::string> old_;
};

// Covers the one-argument overload, which takes the home folder from the environment; the override
// must therefore exist before the call.
TEST(MapTypedPathHome, UsesTheHomeFolder) {
    if (platform::kIsWindows) GTEST_SKIP() << kDrivePathIsReal;
    HomeOverride home("/home/someone");
    EXPECT_EQ(MapTypedPath("c:\\stimulus.bmp"), "/home/someone/stimulus.bmp");
    EXPECT_EQ(MapTypedPath("/tmp/x"), "/tmp/x");
}

// ---------------------------------------------------------------------------
// Failures: each in a fresh folder; the folder must look exactly as before.

enum class Expect { CreateErrorNamingTyped, CreateErrorEmptyPath, WriteError };

struct FailCase {
    const char* name;
    // Prepares the folder and returns the path to type.
    std::function<std::string(const TempDir&)> prepare;
    Expect expect;
    // Points HOME at the test folder, so a path like c:\nowhere\stimulus.bmp maps inside the
    // folder whose snapshots are compared.
    bool homeIsTheFolder = false;  // for paths typed in Windows form
    const char* notOnWindows = nullptr;  // why the case cannot be made there
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class SaveFailureTest : public ::testing::TestWithParam<FailCase> {};

// The order matters: prepare fills the folder, the first snapshot records it, and only then is the
// save tried. Anything the save creates, removes, rewrites or changes the mode of shows up as a
// difference. The raster is left unpainted, since no picture is expected to arrive.
TEST_P(SaveFailureTest, RaisesAndLeavesFolderUnchanged) {
    const FailCase& c = GetParam();
    if (platform::kIsWindows && c.notOnWindows) GTEST_SKIP() << c.notOnWindows;
    TempDir dir;
    const std::string typed = c.prepare(dir);
    const Snapshot before = Snap(dir.Path());
    auto raster = std::make_unique<Raster>();

    // The optional lets the override last to the end of the test, yet exist only for cases that
    // need it. Declared after dir, it is destroyed first, so HOME is restored before the folder
    // object goes.
    std::optional<HomeOverride> home;
    if (c.homeIsTheFolder) home.emplace(dir.Path());
    const SaveResult r = TrySave(*raster, typed);
    switch (c.expect) {
        case Expect::CreateErrorNamingTyped:
            EXPECT_EQ(r.outcome, Outcome::CreateError) << Describe(r.outcome) << ": " << r.message;
            // The message must carry the path as typed, not as mapped: for c:\nowhere\stimulus.bmp
            // it names that text and not the place under the home folder.
            EXPECT_EQ(r.message, CreateMessage(typed));
            break;
        case Expect::CreateErrorEmptyPath:
            EXPECT_EQ(r.outcome, Outcome::CreateError) << Describe(r.outcome) << ": " << r.message;
            // An empty path leaves the two spaces around it side by side, so the double space in
            // this literal is intended.
            EXPECT_EQ(r.message, "ファイル  を作成できません");
            break;
        case Expect::WriteError:
            EXPECT_EQ(r.outcome, Outcome::WriteError) << Describe(r.outcome) << ": " << r.message;
            EXPECT_EQ(r.message, kWriteMessage);
            break;
    }
    const Snapshot after = Snap(dir.Path());
    EXPECT_TRUE(after == before) << "folder changed: before" << Names(before) << ", after" << Names(after);
    // A leftover would already break the snapshot comparison; this check prints its name by
    // itself.
    EXPECT_EQ(StrayTemporaries(dir.Path()), std::vector<std::string>{});
}

// Writes first and sets the mode afterwards, because a file already at 0444 or 0 could refuse the
// write. Returns the path so that a case can hand it straight back as the one to type.
std::string OldFile(const TempDir& d, const std::string& name, unsigned mode) {
    WriteBytes(d / name, Pattern(1000, 3));
    SetMode(d / name, mode);
    return d / name;
}

INSTANTIATE_TEST_SUITE_P(
    Save, SaveFailureTest,
    ::testing::Values(
        FailCase{"MissingFolder", [](const TempDir& d) { return d / "missing/stimulus.bmp"; },
                 Expect::CreateErrorNamingTyped},
        FailCase{"EmptyPath", [](const TempDir&) { return std::string(); }, Expect::CreateErrorEmptyPath},
        FailCase{"FolderAsPath",
                 [](const TempDir& d) {
                     fs::create_directory(d / "sub");
                     return d / "sub";
                 },
                 Expect::CreateErrorNamingTyped},
        FailCase{"FolderWithSlash",
                 [](const TempDir& d) {
                     fs::create_directory(d / "sub");
                     // The folder exists, but the trailing slash is part of the typed text and so
                     // of the expected message.
                     return d / "sub/";
                 },
                 Expect::CreateErrorNamingTyped},
        FailCase{"FileAsFolder",
                 [](const TempDir& d) {
                     OldFile(d, "plain", 0644);
                     // Here a regular file stands where the path needs a folder.
                     return d / "plain/stimulus.bmp";
                 },
                 Expect::CreateErrorNamingTyped},
        FailCase{"ReadOnlyFile", [](const TempDir& d) { return OldFile(d, "old.bmp", 0444); },
                 Expect::CreateErrorNamingTyped},
        FailCase{"NoPermissionBitsFile", [](const TempDir& d) { return OldFile(d, "old.bmp", 0); },
                 Expect::CreateErrorNamingTyped},
        FailCase{"LinkToReadOnlyFile",
                 [](const TempDir& d) {
                     OldFile(d, "old.bmp", 0444);
                     // A relative link target is resolved from the link's own folder, so "old.bmp"
                     // means the read-only file beside it. The refusal must come from the target's
                     // mode, not the link's.
                     fs::create_symlink("old.bmp", d / "link.bmp");
                     return d / "link.bmp";
                 },
                 Expect::CreateErrorNamingTyped, false, kNoSymlinks},
        FailCase{"DevFull", [](const TempDir&) { return std::string("/dev/full"); }, Expect::WriteError, false,
                 "Windows has no device that is always full"},
        FailCase{"LinkToDevFull",
                 [](const TempDir& d) {
                     // The device can be opened but refuses data for lack of space, so the case
                     // expects a write error and not a create error. The link must survive the
                     // failed save.
                     fs::create_symlink("/dev/full", d / "full.bmp");
                     return d / "full.bmp";
                 },
                 Expect::WriteError, false, "Windows has no device that is always full"},
        FailCase{"MissingFolderInWindowsForm", [](const TempDir&) { return std::string("c:\\nowhere\\stimulus.bmp"); },
                 Expect::CreateErrorNamingTyped, true}),
    [](const ::testing::TestParamInfo<FailCase>& p) { return std::string(p.param.name); });

// A disk too small for the file: a 200 kB tmpfs mounted in the folder.
TEST(SaveFullDisk, WriteErrorAndNothingLeftBehind) {
    TempDir dir;
    // Declared after dir so that it is destroyed before it, as the small disk is mounted inside
    // that folder.
    SmallDisk disk(dir / "small", "200k");
    // Mounting may be impossible where the test runs; the test is then skipped with the reason and
    // does not fail.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string small = dir / "small";
    const Bytes old = Pattern(1000, 5);
    WriteBytes(small + "/old.bmp", old);
    const Snapshot before = Snap(small);
    auto raster = std::make_unique<Raster>();

    // A picture file takes 480054 bytes and the disk holds 204800, so the save must run out of
    // space partway. The old file has to keep its 1000 bytes, which rules out truncating it before
    // the new data is complete.
    SaveResult r = TrySave(*raster, small + "/old.bmp");
    EXPECT_EQ(r.outcome, Outcome::WriteError) << Describe(r.outcome) << ": " << r.message;
    EXPECT_EQ(r.message, kWriteMessage);
    EXPECT_EQ(ReadBytes(small + "/old.bmp"), old);

    // The same failure with no earlier file: the snapshot below must not show a partial new.bmp.
    r = TrySave(*raster, small + "/new.bmp");
    EXPECT_EQ(r.outcome, Outcome::WriteError) << Describe(r.outcome) << ": " << r.message;
    EXPECT_EQ(r.message, kWriteMessage);

    const Snapshot after = Snap(small);
    EXPECT_TRUE(after == before) << "before" << Names(before) << ", after" << Names(after);
    EXPECT_EQ(StrayTemporaries(small), std::vector<std::string>{});

    // The space of the failed attempts is given back: a small file still fits.
    WriteBytes(small + "/fits.bin", Pattern(150 * 1024, 1));
    // 150 * 1024 is 153600 of the disk's 204800 bytes. With old.bmp also there, roughly 50 kB
    // remain, so a larger leftover from either failed save would keep this file from fitting, even
    // one no longer visible by name.
    EXPECT_EQ(ReadBytes(small + "/fits.bin").size(), 150u * 1024);
}

// ---------------------------------------------------------------------------
// Success.

// One save that succeeds: what the folder holds first, the path typed, and the
// file that then holds the picture's bytes (the typed one, or a link's target).
struct SavedCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string typed;    // in the folder
    std::string holder;   // in the folder
    // In the form Names gives: sorted, with a space before each entry, and with folders listed as
    // well as files, as in " sub sub/target.bmp".
    std::string names;    // everything in the folder afterwards
    const char* notOnWindows = nullptr;  // why the case cannot be made there
};

void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because SaveTest already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class SavedTest : public SaveTest, public ::testing::WithParamInterface<SavedCase> {};

// The bytes land whole in the file, a link stays the same link, a file that was
// there keeps its mode (a new one gets the ordinary mode, not the temporary
// file's), and no temporary file is left.
TEST_P(SavedTest, HoldsTheBmpBytes) {
    const SavedCase& c = GetParam();
    if (platform::kIsWindows && c.notOnWindows) GTEST_SKIP() << c.notOnWindows;
    c.prepare(dir_);
    const std::string typed = dir_ / c.typed, holder = dir_ / c.holder;
    // Link text, existence and mode are recorded after prepare and before the save, since the save
    // may change all three.
    const bool link = fs::is_symlink(StatusOf(typed));
    const std::string linkText = link ? fs::read_symlink(typed).string() : "";
    const bool existed = fs::exists(StatusOf(holder));
    // Meaningless when the holder does not exist yet; the mode check below uses it only if existed
    // is true.
    const unsigned oldMode = ModeOf(holder);
    // Fixes the mask so that a new file's mode is predictable: 0666 without the 022 bits is 0644.
    // umask returns the previous mask, which is put back right after the save, as it applies to
    // the whole process.
    const auto mask = umask(022);
    ExpectSaved(typed, *first_);
    umask(mask);
    const auto bytes = TryReadFile<Bytes>(holder);
    // Fatal, because the checks below dereference the optional.
    ASSERT_TRUE(bytes.has_value());
    // Checked apart from the contents so that a wrong length is printed; the comparison below
    // reports only true or false.
    EXPECT_EQ(bytes->size(), 480054u);
    EXPECT_TRUE(*bytes == FirstBytes());
    EXPECT_TRUE(fs::is_regular_file(StatusOf(holder)));
    // Windows' files all show 0666 (not read-only) here, old or new.
    const unsigned newFileMode = platform::kIsWindows ? 0666u : 0644u;
    EXPECT_EQ(ModeOf(holder), existed ? oldMode : newFileMode) << std::oct << ModeOf(holder);
    if (link) {
        // A save that renamed a new file over the typed name would leave a regular file here in
        // place of the link.
        EXPECT_TRUE(fs::is_symlink(StatusOf(typed)));
        EXPECT_EQ(fs::read_symlink(typed).string(), linkText);
    }
    EXPECT_EQ(Names(Snap(dir_.Path())), c.names);
    // StrayTemporaries looks at a single folder, so every subfolder is searched too: a link's
    // target may lie in one, as sub/target.bmp does.
    for (const auto& e : fs::recursive_directory_iterator(dir_.Path()))
        if (e.is_directory()) {
            EXPECT_EQ(StrayTemporaries(e.path().string()), std::vector<std::string>{});
        }
    EXPECT_EQ(StrayTemporaries(dir_.Path()), std::vector<std::string>{});
}

// An old file of the given size and mode.
std::function<void(const TempDir&)> Old(const std::string& name, std::size_t size, unsigned mode = 0644) {
    // Captures by copy, because the function runs long after Old has returned and its parameters
    // are gone.
    return [=](const TempDir& d) {
        WriteBytes(d / name, Pattern(size, 1));
        SetMode(d / name, mode);
    };
}

// For cases that start from an empty folder.
const auto kNothing = [](const TempDir&) {};

// The old sizes lie on both sides of the 480054 bytes written. Over 1000000 bytes, a save that did
// not drop the old contents would leave a tail; over 10 bytes, the file has to grow.
INSTANTIATE_TEST_SUITE_P(
    Save, SavedTest,
    ::testing::Values(
        SavedCase{"NewFile", kNothing, "stimulus.bmp", "stimulus.bmp", " stimulus.bmp"},
        SavedCase{"LongerOldFileReplacedWhole", Old("stimulus.bmp", 1000000), "stimulus.bmp", "stimulus.bmp",
                  " stimulus.bmp"},
        SavedCase{"ShorterOldFileReplaced", Old("stimulus.bmp", 10), "stimulus.bmp", "stimulus.bmp", " stimulus.bmp"},
        // Any extension gets BMP bytes.
        SavedCase{"ExtensionPng", kNothing, "picture.png", "picture.png", " picture.png"},
        SavedCase{"NoExtension", kNothing, "noextension", "noextension", " noextension"},
        SavedCase{"ExtensionTxt", kNothing, "data.txt", "data.txt", " data.txt"},
        SavedCase{"ExtensionUpperCase", kNothing, "UPPER.BMP", "UPPER.BMP", " UPPER.BMP"},
        // A replaced file keeps its mode.
        SavedCase{"Mode600", Old("m.bmp", 100, 0600), "m.bmp", "m.bmp", " m.bmp"},
        SavedCase{"Mode640", Old("m.bmp", 100, 0640), "m.bmp", "m.bmp", " m.bmp"},
        SavedCase{"Mode604", Old("m.bmp", 100, 0604), "m.bmp", "m.bmp", " m.bmp"},
        SavedCase{"Mode755", Old("m.bmp", 100, 0755), "m.bmp", "m.bmp", " m.bmp"},
        // A symbolic link stays a link and its target gets the bytes.
        SavedCase{"SymbolicLink",
                  [](const TempDir& d) {
                      WriteBytes(d / "target.bmp", Pattern(700, 2));
                      fs::create_symlink("target.bmp", d / "link.bmp");
                  },
                  "link.bmp", "target.bmp", " link.bmp target.bmp", kNoSymlinks},
        SavedCase{"SymbolicLinksIntoOtherFoldersAndChains",
                  [](const TempDir& d) {
                      fs::create_directory(d / "sub");
                      WriteBytes(d / "sub/target.bmp", Pattern(700, 2));
                      fs::create_symlink("sub/target.bmp", d / "relative.bmp");
                      // Typing absolute.bmp leads to relative.bmp and from there to
                      // sub/target.bmp. A save that followed just one link would replace
                      // relative.bmp and leave the old 700 bytes in the target.
                      fs::create_symlink(d / "relative.bmp", d / "absolute.bmp");
                  },
                  "absolute.bmp", "sub/target.bmp", " absolute.bmp relative.bmp sub sub/target.bmp", kNoSymlinks}),
    [](const ::testing::TestParamInfo<SavedCase>& p) { return std::string(p.param.name); });

TEST_F(SaveTest, SavingTwiceReplaces) {
    ExpectSaved(dir_ / "stimulus.bmp", *first_);
    // Uses the other picture, so a second save that did nothing would be noticed.
    ExpectSaved(dir_ / "stimulus.bmp", *second_);
    EXPECT_TRUE(ReadBytes(dir_ / "stimulus.bmp") == SecondBytes());
    EXPECT_EQ(StrayTemporaries(dir_.Path()), std::vector<std::string>{});
}

TEST(SaveDevice, DevFullIsWrittenInPlaceNotReplaced) {
    if (platform::kIsWindows) GTEST_SKIP() << "Windows has no device that is always full";
    auto raster = std::make_unique<Raster>();
    EXPECT_THROW(SaveBmp(*raster, "/dev/full"), EWriteError);
    // Renaming a new file over the device would turn it into a regular file, which this rules out.
    EXPECT_TRUE(fs::is_character_file(StatusOf("/dev/full")));
    EXPECT_EQ(StrayTemporaries("/dev"), std::vector<std::string>{});
}

// Windows' null device takes the bytes where it is: nothing is made beside it.
TEST_F(SaveTest, NulIsWrittenInPlaceOnWindows) {
    if (!platform::kIsWindows) GTEST_SKIP() << "NUL is a device name on Windows only";
    const fs::path old = fs::current_path();
    // A bare name is looked up in the working folder, so moving there makes any file created by
    // mistake appear in the snapshot below.
    fs::current_path(dir_.Path());
    const SaveResult r = TrySave(*first_, "NUL");
    // TrySave has caught the save's standard exceptions, so this line is reached even when the
    // save fails. The working folder belongs to the whole process and must be restored before dir_
    // is cleaned up.
    fs::current_path(old);
    EXPECT_EQ(r.outcome, Outcome::Saved) << r.message;
    EXPECT_EQ(Names(Snap(dir_.Path())), " (empty)");
}

TEST_F(SaveTest, RelativePathIsInTheWorkingFolder) {
    const fs::path old = fs::current_path();
    // Saving under a bare file name means the path has no folder part, so the save must cope with
    // that and still work in the current folder.
    fs::current_path(dir_.Path());
    const SaveResult r = TrySave(*first_, "relative.bmp");
    fs::current_path(old);
    EXPECT_EQ(r.outcome, Outcome::Saved) << r.message;
    EXPECT_TRUE(ReadBytes(dir_ / "relative.bmp") == FirstBytes());
    EXPECT_EQ(StrayTemporaries(dir_.Path()), std::vector<std::string>{});
}

TEST_F(SaveTest, WindowsFormPathGoesToHome) {
    if (platform::kIsWindows) GTEST_SKIP() << kDrivePathIsReal;
    HomeOverride home(dir_.Path());
    ExpectSaved("c:\\stimulus.bmp", *first_);
    EXPECT_TRUE(ReadBytes(dir_ / "stimulus.bmp") == FirstBytes());
    // Made by hand, since saving does not create missing folders. The second path uses another
    // drive letter and still lands in the same home.
    fs::create_directory(dir_ / "a");
    ExpectSaved("D:\\a\\b.bmp", *second_);
    EXPECT_TRUE(ReadBytes(dir_ / "a/b.bmp") == SecondBytes());
}

// Mixes both outcomes in one folder: a failed save must not disturb later ones, and the final
// listing shows that neither the missing folder nor two.bmp was created.
TEST_F(SaveTest, NoTemporaryLeftAfterMixedSuccessAndFailure) {
    ExpectSaved(dir_ / "one.bmp", *first_);
    EXPECT_THROW(SaveBmp(*first_, dir_ / "missing/two.bmp"), EFCreateError);
    WriteBytes(dir_ / "ro.bmp", Pattern(10, 1));
    SetMode(dir_ / "ro.bmp", 0444);
    EXPECT_THROW(SaveBmp(*first_, dir_ / "ro.bmp"), EFCreateError);
    ExpectSaved(dir_ / "one.bmp", *second_);
    EXPECT_EQ(StrayTemporaries(dir_.Path()), std::vector<std::string>{});
    EXPECT_EQ(Names(Snap(dir_.Path())), " one.bmp ro.bmp");
}

}  // namespace
}  // namespace ponzo
