// The trial recorder, without a window: a grey level typed into the background
// field is one trial, a by-hand next trial that cannot read its fields ends nothing,
// a trial's time counts from its first picture, and rows that cannot be written at
// the close go to a rescue file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "data/rows.h"
#include "platform/files.h"
#include "session/recorder.h"
#include "../data/rows_by_column.h"
#include "read_file.h"
#include "temp_folder.h"

namespace ponzo::session {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = TrialRecorder::Clock;
using data::Column;

using testing_files::ReadFile;

// A data file's rows, each field under its column.
std::vector<std::map<Column, std::string>> Rows(const std::string& text) { return testing_files::RowsByColumn(text); }

class Recorder : public ::testing::Test {
public:  // the cases of a table reach in too
    void SetUp() override {
        temp.emplace("ponzo-recorder");
        folder = temp->Path();
    }
    // The files are closed before their folder goes: Windows removes no open file.
    void TearDown() override {
        recorder.reset();
        session.reset();
        temp.reset();
    }

    void Start(std::optional<std::string> table = std::nullopt, int repetitions = 1) {
        SessionSetup setup;
        setup.participant = "P";
        if (table) setup.conditionsFile = ConditionsFile{"t.tsv", *table};
        setup.repetitions = repetitions;
        setup.folder = (folder / "data").string();
        FileCalls calls = FileCalls::System();
        calls.write = [this, real = calls.write](platform::Handle file, const void* data, std::size_t size) -> std::ptrdiff_t {
            if (diskFull) {
                platform::SetLastError(platform::kDiskFull);
                return -1;
            }
            return real(file, data, size);
        };
        session.emplace(Session::Start(setup, {}, {"2026-12-15T00:00:00.000+00:00", "20261215_000000"}, "test", calls));
        recorder.emplace(*session);
    }

    // A next trial as the window runs it; readable: whether it gets past reading the
    // bar length and rows. The bars are at 100 after it, as a next trial sets them.
    void NextTrial(std::optional<EndedBy> by, Clock::time_point at, bool readable = true) {
        if (recorder->NextTrialAsked(by, bars, at) != NextTrial::Run) return;
        if (readable) {
            recorder->NextTrialReadFields(bars, at);
            bars = {100, 100};
        }
        if (recorder->Beginning()) recorder->TrialBegun(parameters, bars, at);
    }
    // Typing one character into the background field: a next trial.
    void Type(const std::string& text, Clock::time_point at) {
        parameters[static_cast<std::size_t>(Parameter::BackgroundGrey)] = text;
        NextTrial(EndedBy::Background, at);
    }
    void Step(int bar) {
        (bar == 0 ? bars.upper : bars.lower) += 1;
        recorder->SpinnerChanged(bar);
    }
    std::vector<std::map<Column, std::string>> Written() { return Rows(ReadFile(session->File().Path())); }

    std::optional<testing_files::TempDir> temp;
    fs::path folder;
    std::optional<Session> session;
    std::optional<TrialRecorder> recorder;
    TrialParameters parameters{"0", "100", "0", "255", "100", "170", "250"};
    Bars bars{100, 100};
    bool diskFull = false;
    const Clock::time_point t0 = Clock::now();
};

// Typing 128: the changes at 1 and 12 come within the pause, so they are one trial
// with 128; the trial before them ends at the first change. What ends the typing:
// a pause, the field left (Enter or another control), or work on the new trial.
TEST_F(Recorder, ABackgroundTypedIsOneTrialOfItsFinalText) {
    const struct {
        const char* what;
        std::function<void(Recorder&, Clock::time_point&)> between;  // after 128, before 6
        bool settled;
    } cases[] = {
        {"typed on at once", [](Recorder&, Clock::time_point& t) { t += 300ms; }, false},
        {"typed on just within the pause",
         [](Recorder&, Clock::time_point& t) { t += TrialRecorder::kTypingPause - 1ms; }, false},
        {"a pause", [](Recorder&, Clock::time_point& t) { t += TrialRecorder::kTypingPause; }, true},
        {"the field left", [](Recorder& r, Clock::time_point&) { r.recorder->BackgroundSettled(); }, true},
        {"a step", [](Recorder& r, Clock::time_point&) { r.Step(1); }, true},
        {"the values shown", [](Recorder& r, Clock::time_point&) { r.recorder->ValuesShown(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Start();
        parameters[static_cast<std::size_t>(Parameter::BackgroundGrey)] = "255";
        Clock::time_point t = t0;
        NextTrial(std::nullopt, t);
        Step(0);
        Type("1", t += 2s);
        ASSERT_EQ(Written().size(), 1u) << "the trial before the typing ends at its first change";
        Type("12", t += 200ms);
        Type("128", t += 200ms);
        EXPECT_EQ(Written().size(), 1u);
        c.between(*this, t);
        Type("6", t);
        NextTrial(EndedBy::Button, t += 3s);

        const auto rows = Written();
        ASSERT_EQ(rows.size(), c.settled ? 3u : 2u);
        EXPECT_EQ(rows[0].at(Column::BackgroundGrey), "255");
        EXPECT_EQ(rows[0].at(Column::EndedBy), "background");
        EXPECT_EQ(rows[0].at(Column::UpperSetting), "101");
        EXPECT_EQ(rows[0].at(Column::UpperSteps), "1");
        if (c.settled) {
            EXPECT_EQ(rows[1].at(Column::BackgroundGrey), "128");
            EXPECT_EQ(rows[1].at(Column::EndedBy), "background");
            EXPECT_EQ(rows[1].at(Column::UpperStart), "100");
        }
        // The trial of the final text starts with its own picture: the bars as the
        // last change set them, no steps, its time from then.
        EXPECT_EQ(rows.back().at(Column::BackgroundGrey), "6");
        EXPECT_EQ(rows.back().at(Column::EndedBy), "button");
        EXPECT_EQ(rows.back().at(Column::UpperSteps), "0");
        EXPECT_EQ(rows.back().at(Column::Revealed), "0");
        EXPECT_EQ(rows.back().at(Column::DurationMs), "3000");
        for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].at(Column::Trial), std::to_string(k + 1));
    }
}

// By hand, a next trial that cannot read the bar length or rows changes nothing:
// the trial goes on, its steps keep counting, and it ends at the next that can.
TEST_F(Recorder, ByHandANextTrialThatCannotReadItsFieldsEndsNothing) {
    Start();
    NextTrial(std::nullopt, t0);
    Step(0);
    NextTrial(EndedBy::Button, t0 + 1s, false);
    Step(0);
    EXPECT_TRUE(Written().empty());
    NextTrial(EndedBy::Kind, t0 + 2s);
    const auto rows = Written();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(Column::UpperSteps), "2");
    EXPECT_EQ(rows[0].at(Column::EndedBy), "kind");
}

// A trial's time runs from the moment both views first painted it; later paintings
// (each step repaints) do not move it.
TEST_F(Recorder, ATrialsTimeCountsFromItsFirstPicture) {
    Start();
    NextTrial(std::nullopt, t0);
    recorder->ViewPainted(1, t0 + 40ms);
    recorder->ViewPainted(0, t0 + 70ms);
    recorder->ViewPainted(1, t0 + 500ms);
    NextTrial(EndedBy::Button, t0 + 1070ms);
    NextTrial(EndedBy::Button, t0 + 1500ms);  // never painted: from its beginning
    const auto rows = Written();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(Column::DurationMs), "1000");
    EXPECT_EQ(rows[1].at(Column::DurationMs), "430");
}

// With a table the last planned trial completes the session; nothing runs after it,
// and the close records nothing more.
TEST_F(Recorder, TheLastPlannedTrialCompletesTheSession) {
    Start("name\tlength\na\t80\n", 2);
    NextTrial(std::nullopt, t0);
    NextTrial(EndedBy::Button, t0 + 1s);
    EXPECT_EQ(recorder->NextTrialAsked(EndedBy::Button, bars, t0 + 2s), NextTrial::Complete);
    EXPECT_EQ(recorder->NextTrialAsked(EndedBy::Button, bars, t0 + 3s), NextTrial::Refuse);
    EXPECT_TRUE(recorder->WindowClosing(bars, t0 + 4s).written);
    EXPECT_EQ(Written().size(), 2u);
}

// Rows still unwritten at the close: the whole file goes to a new file in the first
// rescue folder where one can be made, named after the data file.
TEST_F(Recorder, RowsUnwrittenAtTheCloseGoToARescueFile) {
    Start();
    NextTrial(std::nullopt, t0);
    diskFull = true;
    NextTrial(EndedBy::Button, t0 + 1s);
    EXPECT_TRUE(recorder->TakeWriteFailure());
    EXPECT_FALSE(recorder->TakeWriteFailure());
    const fs::path rescue = folder / "rescue";
    fs::create_directory(rescue);
    const Closing closing = recorder->WindowClosing(bars, t0 + 2s, {(folder / "missing").string(), rescue.string()});
    EXPECT_FALSE(closing.written);
    EXPECT_NE(closing.error.find(platform::ErrorText(platform::kDiskFull)), std::string::npos) << closing.error;
    ASSERT_EQ(fs::path(closing.rescuePath).parent_path(), rescue);
    EXPECT_TRUE(fs::path(closing.rescuePath).filename().string().starts_with("P_s1_20261215_000000_unsaved_"));
    const auto rows = Rows(ReadFile(closing.rescuePath));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(Column::EndedBy), "button");
    EXPECT_EQ(rows[1].at(Column::EndedBy), "closed");
    EXPECT_TRUE(recorder->WindowClosing(bars, t0 + 3s).written) << "a second close does nothing";

    // No folder takes it: nothing is named, the rows went to the standard error stream.
    TearDown();
    SetUp();
    diskFull = false;
    Start();
    NextTrial(std::nullopt, t0);
    diskFull = true;
    testing::internal::CaptureStderr();
    const Closing none = recorder->WindowClosing(bars, t0 + 1s, {(folder / "missing").string()});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(none.written);
    EXPECT_EQ(none.rescuePath, "");
    EXPECT_NE(err.find("ponzo: rows not written:\nP,1,1,"), std::string::npos) << err;
}

}  // namespace
}  // namespace ponzo::session
