// The program's start as both windows run it, without a toolkit: the order of its
// steps and where a command line ends it, the participant dialog's OK, start-up's
// messages kept for a box, and the tests' dump file.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "read_file.h"
#include "temp_folder.h"
#include "window/dump_file.h"
#include "window/participant_dialog.h"
#include "window/streams_to_box.h"
#include "window/window_program.h"

namespace ponzo {
namespace {

// A front end that keeps, in turn, every step the program asked of it.
struct StepForm {
    std::vector<std::string>& steps;
    void UpdateViews() { steps.push_back("views"); }
    void AttachSession(session::Session&) { steps.push_back("attach"); }
    void RunFormCreate() { steps.push_back("create"); }
};

struct StepFront : ErrorBox {
    std::vector<std::string> steps;
    std::string boxCaption;

    WindowSteps<StepForm> Steps() {
        WindowSteps<StepForm> front{.box = this};
        front.openDisplay = [this] {
            steps.push_back(WindowLanguage() == Language::English ? "display en" : "display ja");
            return std::string("Trial");
        };
        front.sessionUi.askParticipant = [this](std::string&, int&) {
            steps.push_back("dialog");
            return false;  // cancelled
        };
        front.startupEnded = [this](const std::optional<int>& exitStatus) {
            steps.push_back("ended " + (exitStatus ? std::to_string(*exitStatus) : "-"));
        };
        front.makeForm = [this](const std::string& title) {
            steps.push_back("form " + title);
            return std::make_unique<StepForm>(StepForm{steps});
        };
        front.run = [this](StepForm&) {
            steps.push_back("run");
            Guarded([] {});  // the form's views are repainted after every guarded entry
            ShowErrorBox("x");
            return 3;
        };
        return front;
    }
    void Show(const std::string& caption, const std::string&) override { boxCaption = caption; }
};

TEST(WindowProgram, StepsInTurnAndACommandLineThatEndsItOpensNoDisplay) {
    const testing_files::TempDir data;
    const std::vector<std::string> window = {"display ja", "ended -", "form Trial", "create", "run", "views"};
    std::vector<std::string> english = window, session = window;
    english[0] = "display en";
    session.insert(session.begin() + 3, "attach");
    const struct {
        std::vector<std::string_view> args;
        int exitStatus;
        std::vector<std::string> steps;
    } cases[] = {
        {{"--seed", "-1"}, 2, {"ended 2"}},
        {{"--language", "fr"}, 2, {"ended 2"}},
        {{"--help"}, 0, {"ended 0"}},
        {{"--version"}, 0, {"ended 0"}},
        {{}, 3, window},
        {{"--language", "en"}, 3, english},
        // Without --participant the dialog asks; cancelled, nothing is written.
        {{"--record", "--data", data.Path()}, 0, {"display ja", "dialog", "ended 0"}},
        {{"--record", "--participant", "P1", "--data", data.Path()}, 3, session},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
        std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
        StepFront front;
        const int status = RunWindowProgram(c.args, front.Steps());
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
        SetWindowLanguage(Language::Japanese);
        const std::string line = c.args.empty() ? "(none)" : std::string(c.args[0]);
        EXPECT_EQ(status, c.exitStatus) << line;
        EXPECT_EQ(front.steps, c.steps) << line;
        EXPECT_EQ(front.boxCaption, status == 3 ? "Trial" : "") << line;
        if (c.exitStatus == 2) {
            EXPECT_NE(err.str().find("Try 'ponzo --help'."), std::string::npos) << line << ": no usage message";
        }
    }
    // Only the session with its participant made a data file.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.FsPath()))
        files += entry.path().extension() == ".csv";
    EXPECT_EQ(files, 1);
    InstallErrorBox(nullptr, "");
    SetAfterHandler(nullptr);
}

// What OK sees of a toolkit's dialog, and what it did to it.
struct TypedDialog {
    std::string typed;
    int session;
    std::vector<std::string> problems;
    int accepted = 0;

    ParticipantDialogView View() {
        return {[this] { return typed; }, [this] { return session; },
                [this](const std::string& why) { problems.push_back(why); }, [this] { ++accepted; }};
    }
};

TEST(ParticipantDialog, OkTakesTheTrimmedParticipantOrShowsWhyAndStays) {
    const struct {
        const char* typed;
        int session;
        const char* problem;  // nullptr: taken
        const char* participant;
        int sessionTaken;
    } cases[] = {
        {"P07\u3000", 4, nullptr, "P07", 4},  // an input method's ideographic space is no part of it
        {" P07", 0, nullptr, "P07", 1},       // the number within 1 .. 999999, whatever the field held
        {"P07", 1000000, nullptr, "P07", 999999},
        {"../x", 4, "the participant '../x' starts with '.'", "before", 2},
        {"\u3000", 4, "", "before", 2},  // blanks alone: refused
    };
    for (const auto& c : cases) {
        TypedDialog dialog;
        dialog.typed = c.typed;
        dialog.session = c.session;
        ParticipantChoice choice{"before", 2};
        ParticipantOk(dialog.View(), choice);
        EXPECT_EQ(dialog.accepted, c.problem ? 0 : 1) << c.typed;
        EXPECT_EQ(dialog.problems.size(), c.problem ? 1u : 0u) << c.typed;
        if (c.problem && *c.problem && !dialog.problems.empty()) {
            EXPECT_EQ(dialog.problems[0], c.problem);
        }
        EXPECT_EQ(choice.participant, c.participant) << c.typed;
        EXPECT_EQ(choice.session, c.sessionTaken) << c.typed;
    }
}

// Start-up's text through StreamsToBox, with the real streams stood in for.
struct Shown {
    std::string out, err;            // what reached the real streams
    std::vector<std::string> boxes;  // each box's text, "error: " before a failure's
};

Shown Through(const std::string& out, const std::string& err, std::optional<int> exitStatus) {
    std::ostringstream realOut, realErr;
    std::streambuf* const oldOut = std::cout.rdbuf(realOut.rdbuf());
    std::streambuf* const oldErr = std::cerr.rdbuf(realErr.rdbuf());
    Shown shown;
    {
        StreamsToBox streams(
            [&](const std::string& text, bool error) { shown.boxes.push_back((error ? "error: " : "") + text); });
        std::cout << out;
        std::cerr << err;
        EXPECT_EQ(realOut.str() + realErr.str(), "") << "start-up's text went on before it ended";
        streams.Finish(exitStatus);
        std::cerr << "later";
    }
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    shown.out = realOut.str();
    shown.err = realErr.str();
    return shown;
}

TEST(StreamsToBox, TheTextGoesOnAndABoxShowsItWhenTheProgramEndsThere) {
    const struct {
        const char* out;
        const char* err;
        std::optional<int> exitStatus;
        std::vector<std::string> boxes;
    } cases[] = {
        {"usage\n", "", 0, {"usage\n"}},                   // help
        {"", "ponzo: bad\n", 2, {"error: ponzo: bad\n"}},  // a bad command line
        {"o\n", "e\n", 2, {"error: e\no\n"}},              // a failure's reason first
        {"o\n", "e\n", 0, {"o\ne\n"}},
        {"", "ponzo: recording to 'x'\n", std::nullopt, {}},  // the window opens: no box
        {"", "", 0, {}},                                      // nothing to say: no empty box
    };
    for (const auto& c : cases) {
        const Shown shown = Through(c.out, c.err, c.exitStatus);
        EXPECT_EQ(shown.out, c.out);
        EXPECT_EQ(shown.err, std::string(c.err) + "later");
        EXPECT_EQ(shown.boxes, c.boxes) << c.out << c.err;
    }
}

TEST(DumpFile, WritesOnlyAChangedDumpAndTriesAFailedOneAgain) {
    const testing_files::TempDir folder;
    const std::string path = folder / "sub/dump.txt";
    DumpFile file(path);
    file.Offer("a");  // the folder is not there yet: not written
    std::filesystem::create_directory(folder.FsPath() / "sub");
    file.Offer("a");
    EXPECT_EQ(testing_files::TryReadFile(path), "a");
    std::filesystem::remove(path);
    file.Offer("a");  // unchanged: not written again
    EXPECT_FALSE(std::filesystem::exists(path));
    file.Offer("b");
    EXPECT_EQ(testing_files::TryReadFile(path), "b");
}

}  // namespace
}  // namespace ponzo
