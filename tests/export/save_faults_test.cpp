// Save faults through each way a stimulus file gets written: the window's save
// button, the ponzo-render program and, for the faults no other test covers, the
// save itself. A failed save names its fault and leaves every file as it was.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/form.h"
#include "core/errors.h"
#include "export/bmp.h"
#include "export/save.h"
#include "file_helpers.h"
#include "stimulus/figures.h"
#include "window/guard.h"

extern char** environ;

namespace ponzo {
namespace {

namespace fs = std::filesystem;
using namespace testing_files;

const std::string kWriteMessage = "ストリームへの書き込みエラー";

// An old file's contents: anything but a BMP, so a partial overwrite would show.
Bytes OldContents() {
    Bytes b(1000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 7);
    return b;
}

Bytes Encode(const Raster& raster) {
    auto file = std::make_unique<BmpFile>();
    EncodeBmp(raster, *file);
    return Bytes(file->begin(), file->end());
}

// The start-up test stimulus, which the window and ponzo-render both save by default.
const Bytes& DefaultTestFile() {
    static const Bytes bytes = [] {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        PaintTestStimulus(canvas, 100, 170, 250, TestStimulusFields{});
        return Encode(*raster);
    }();
    return bytes;
}


// Every entry below a folder: kind, permission bits, and contents or link target.
using Snapshot = std::map<std::string, std::string>;

Snapshot Snap(const std::string& dir) {
    Snapshot s;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        std::string entry = std::to_string(st.st_mode) + ":";
        if (S_ISLNK(st.st_mode)) entry += fs::read_symlink(e.path()).string();
        if (S_ISREG(st.st_mode)) {
            const Bytes b = ReadBytes(e.path());
            entry.append(b.begin(), b.end());
        }
        s[fs::relative(e.path(), dir).string()] = entry;
    }
    return s;
}

std::string Names(const Snapshot& s) {
    std::string names;
    for (const auto& [name, entry] : s) names += " " + name;
    return names;
}

// Something made for one case and undone afterwards, such as a mount.
class Undo {
public:
    explicit Undo(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~Undo() { undo_(); }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    std::function<void()> undo_;
};
using Undos = std::vector<std::unique_ptr<Undo>>;

void Unmount(const std::string& at) { umount2(at.c_str(), MNT_DETACH); }

// A tmpfs of the given size on a new folder; as root only.
void MakeSmallDisk(const std::string& at, const char* size, Undos& undos, std::string& skip) {
    auto disk = std::make_shared<SmallDisk>(at, size);
    if (!disk->Mounted()) skip = disk->Reason();
    undos.push_back(std::make_unique<Undo>([disk] {}));  // unmounted with the last of the case's undos
}

// A read-only folder holding old.bmp: mounted read-only over itself as root, for
// whom folder permissions do not count, otherwise with its write bits taken away.
void MakeReadOnlyFolder(const std::string& folder, Undos& undos, std::string& skip) {
    fs::create_directory(folder);
    WriteBytes(folder + "/old.bmp", OldContents());
    if (geteuid() != 0) {
        chmod(folder.c_str(), 0555);
        undos.push_back(std::make_unique<Undo>([folder] { chmod(folder.c_str(), 0755); }));
        return;
    }
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        skip = std::string("bind mount failed: ") + std::strerror(errno);
        return;
    }
    undos.push_back(std::make_unique<Undo>([folder] { Unmount(folder); }));
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        skip = std::string("read-only remount failed: ") + std::strerror(errno);
}

// ---------------------------------------------------------------------------
// The table.

enum class Expect { Saved, CreateError, WriteError };

struct Case {
    const TempDir& dir;
    std::string skip;                           // set when the case cannot be made here
    Undos undos;                                 // after the check
    std::string savedTo;                         // a file that must hold the new bytes
};

struct Fault {
    const char* name;
    std::function<std::string(Case&)> prepare;  // returns the path to type
    Expect expect;
};

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"MissingFolder", [](Case& s) { return s.dir / "missing/stimulus.bmp"; }, Expect::CreateError},
        {"EmptyPath", [](Case&) { return std::string(); }, Expect::CreateError},
        {"FolderAsPath",
         [](Case& s) {
             fs::create_directory(s.dir / "sub");
             return s.dir / "sub";
         },
         Expect::CreateError},
        {"ReadOnlyFile",
         [](Case& s) {
             WriteBytes(s.dir / "old.bmp", OldContents());
             chmod((s.dir / "old.bmp").c_str(), 0444);
             return s.dir / "old.bmp";
         },
         Expect::CreateError},
        {"ReadOnlyFolderOldFile",
         [](Case& s) {
             MakeReadOnlyFolder(s.dir / "ro", s.undos, s.skip);
             return s.dir / "ro/old.bmp";
         },
         Expect::CreateError},
        {"ReadOnlyFolderNewFile",
         [](Case& s) {
             MakeReadOnlyFolder(s.dir / "ro", s.undos, s.skip);
             return s.dir / "ro/new.bmp";
         },
         Expect::CreateError},
        {"FullDisk",
         [](Case& s) {
             MakeSmallDisk(s.dir / "small", "256k", s.undos, s.skip);
             WriteBytes(s.dir / "small/old.bmp", OldContents());
             return s.dir / "small/old.bmp";
         },
         Expect::WriteError},
        {"DevFull", [](Case&) { return std::string("/dev/full"); }, Expect::WriteError},
        {"DevNull", [](Case&) { return std::string("/dev/null"); }, Expect::Saved},
        {"SymbolicLink",
         [](Case& s) {
             WriteBytes(s.dir / "target.bmp", OldContents());
             fs::create_symlink("target.bmp", s.dir / "link.bmp");
             s.savedTo = s.dir / "target.bmp";
             return s.dir / "link.bmp";
         },
         Expect::Saved},
    };
    return faults;
}

// ---------------------------------------------------------------------------
// The ways a file is saved. Each returns the text shown for a failure, or
// nothing when the save succeeded.

enum class Way { Save, Window, Render };

struct RecordingBox : ErrorBox {
    std::vector<std::string> texts;
    void Show(const std::string&, const std::string& text) override { texts.push_back(text); }
};

// The window, built once: its save button writes Image1 to the path in Edit3.
class Window {
public:
    static Window& Get() {
        if (!instance) instance.reset(new Window);
        return *instance;
    }
    // Widgets must go before the application object does.
    static void Destroy() { instance.reset(); }
    std::optional<std::string> Save(const std::string& typed) {
        box_.texts.clear();
        static_cast<QLineEdit*>(form_->Control("Edit3"))->setText(QString::fromStdString(typed));
        QTest::mouseClick(static_cast<QPushButton*>(form_->Control("Button3")), Qt::LeftButton);
        if (box_.texts.empty()) return std::nullopt;
        EXPECT_EQ(box_.texts.size(), 1u);
        return box_.texts.front();
    }
    const Raster& Image1() const { return form_->TestRaster(); }

private:
    Window() {
        InstallErrorBox(&box_, "ponzo");
        form_ = std::make_unique<Form1>();
        form_->RunFormCreate();
        form_->show();
    }
    static inline std::unique_ptr<Window> instance;
    RecordingBox box_;
    std::unique_ptr<Form1> form_;
};

std::optional<std::string> SaveWithRender(const std::string& typed, const TempDir& dir) {
    const std::string errPath = dir / "render-stderr";
    std::vector<std::string> args = {PONZO_RENDER_PATH, "--test", typed};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PONZO_RENDER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "cannot run ponzo-render";
    int status = 0;
    waitpid(pid, &status, 0);
    const Bytes err = ReadBytes(errPath);
    fs::remove(errPath);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0) {
        EXPECT_TRUE(err.empty());
        return std::nullopt;
    }
    EXPECT_EQ(code, 1) << "a failed write exits with 1";
    std::string text(err.begin(), err.end());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::optional<std::string> SaveDirectly(const std::string& typed, Expect expect) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    PaintTestStimulus(canvas, 100, 170, 250, TestStimulusFields{});
    try {
        SaveBmp(*raster, typed);
    } catch (const EFCreateError& e) {
        EXPECT_EQ(expect, Expect::CreateError) << "EFCreateError";
        return e.Message();
    } catch (const EWriteError& e) {
        EXPECT_EQ(expect, Expect::WriteError) << "EWriteError";
        return e.Message();
    }
    return std::nullopt;
}

struct Row {
    Way way;
    const Fault* fault;
};

const char* WayName(Way way) {
    switch (way) {
        case Way::Save: return "Save";
        case Way::Window: return "Window";
        case Way::Render: return "Render";
    }
    return "?";
}

void PrintTo(const Row& row, std::ostream* os) { *os << WayName(row.way) << " " << row.fault->name; }

class SaveFaults : public ::testing::TestWithParam<Row> {};

TEST_P(SaveFaults, FailsWithItsMessageAndKeepsOldFiles) {
    const Row& row = GetParam();
    TempDir dir;
    Case setup{dir, {}, {}, {}};
    const std::string typed = row.fault->prepare(setup);
    if (!setup.skip.empty()) GTEST_SKIP() << setup.skip;
    const Snapshot before = Snap(dir.Path());

    std::optional<std::string> shown;
    switch (row.way) {
        case Way::Save: shown = SaveDirectly(typed, row.fault->expect); break;
        case Way::Window: shown = Window::Get().Save(typed); break;
        case Way::Render: shown = SaveWithRender(typed, dir); break;
    }
    // The window and ponzo-render show the message as a sentence.
    const std::string stop = row.way == Way::Save ? "" : ".";
    switch (row.fault->expect) {
        case Expect::Saved: EXPECT_EQ(shown, std::nullopt); break;
        case Expect::CreateError: EXPECT_EQ(shown, CreateMessage(typed) + stop); break;
        case Expect::WriteError: EXPECT_EQ(shown, kWriteMessage + stop); break;
    }

    const Snapshot after = Snap(dir.Path());
    if (row.fault->expect != Expect::Saved) {
        EXPECT_TRUE(after == before) << "files changed: before" << Names(before) << ", after" << Names(after);
        return;
    }
    if (setup.savedTo.empty()) return;
    EXPECT_TRUE(ReadBytes(setup.savedTo) == DefaultTestFile()) << setup.savedTo << " lacks the new file";
    if (row.way == Way::Window) {
        EXPECT_TRUE(Encode(Window::Get().Image1()) == DefaultTestFile());
    }
    // Nothing but the saved file changed: the link is still the same link.
    Snapshot expected = before;
    expected.erase(fs::relative(setup.savedTo, dir.Path()).string());
    Snapshot got = after;
    got.erase(fs::relative(setup.savedTo, dir.Path()).string());
    EXPECT_TRUE(got == expected) << "before" << Names(before) << ", after" << Names(after);
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const Fault& f : Faults()) {
        const std::string name = f.name;
        rows.push_back({Way::Window, &f});
        // An empty --test is refused as a usage error before anything is painted.
        if (name != "EmptyPath") rows.push_back({Way::Render, &f});
        // The save's own tests cover the rest.
        if (name.starts_with("ReadOnlyFolder") || name == "DevNull") rows.push_back({Way::Save, &f});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFaults, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& p) {
                             return std::string(WayName(p.param.way)) + "_" + p.param.fault->name;
                         });

// ---------------------------------------------------------------------------
// A reader that opens the file again and again while it is replaced 1000 times
// sees a whole old or a whole new file every time, never a partial one.

TEST(SaveWhileReading, TheReaderOnlyEverSeesAWholeFile) {
    TempDir dir;
    const std::string path = dir / "stimulus.bmp";
    auto first = std::make_unique<Raster>();
    auto second = std::make_unique<Raster>();
    {
        Canvas a(*first);
        PaintTestStimulus(a, 100, 170, 250, TestStimulusFields{});
        Canvas b(*second);
        TestStimulusFields solid;
        solid.kind = kKindSolidLine;
        PaintTestStimulus(b, 140, 60, 340, solid);
    }
    const Bytes firstFile = Encode(*first), secondFile = Encode(*second);
    ASSERT_EQ(firstFile.size(), 480054u);
    ASSERT_FALSE(firstFile == secondFile);
    SaveBmp(*first, path);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, partial{0};
    std::string firstBad;
    std::thread reader([&] {
        Bytes buffer;
        while (!done.load()) {
            buffer = ReadBytes(path);
            ++reads;
            if (buffer != firstFile && buffer != secondFile && partial++ == 0)
                firstBad = "a read of " + std::to_string(buffer.size()) + " bytes matching neither file";
        }
    });
    for (int i = 0; i < 1000; ++i) {
        try {
            SaveBmp(i % 2 == 0 ? *second : *first, path);
        } catch (const Exception& e) {
            ADD_FAILURE() << "save " << i << ": " << e.Message();
            break;
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(partial.load(), 0) << firstBad;
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(ReadBytes(path) == firstFile) << "the last save, the 1000th, wins";
    EXPECT_EQ(Names(Snap(dir.Path())), " stimulus.bmp") << "no temporary file is left";
    std::printf("%d reads during 1000 saves\n", reads.load());
}

// The window goes once the last test has run, while the application is still there.
class WindowEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Window::Destroy(); }
};
[[maybe_unused]] ::testing::Environment* const kWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

}  // namespace
}  // namespace ponzo
