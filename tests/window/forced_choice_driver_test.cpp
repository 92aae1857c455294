// A forced-choice session driven on a window that only records what it is asked to
// do: each trial's stimulus, the answer keys, the rows, the caption, the end, and a
// session resumed after a cut going on as the unbroken one, without a toolkit.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "read_file.h"
#include "recording_port.h"
#include "temp_folder.h"
#include "data/csv.h"
#include "data/rows.h"
#include "forced_choice/simulated_observer.h"
#include "stimulus/canvas.h"
#include "window/forced_choice_driver.h"
#include "window/guard.h"
#include "window/session_start.h"
#include "window/texts.h"

namespace ponzo {
namespace {

using forced_choice::Bar;
using Clock = ForcedChoiceDriver::Clock;

// A front end that records each call of the driver's and paints as a window would.
class RecordingWindow : public testing_window::RecordingPort {
public:
    explicit RecordingWindow(session::Session& session) : driver(session, *this, [this] { return now; }) {
        driver.Start();
    }
    // The window puts the trial on the screen: both views paint.
    void Paint() {
        driver.ViewPainted(0);
        driver.ViewPainted(1);
    }
    bool KeyPressed(const KeyPress& key) { return driver.KeyPressed(key); }
    bool Finished() const { return driver.Finished(); }

    std::vector<ChoiceStimulus> shown;
    std::map<std::string, std::string> fields;  // by control name
    int kind = -1;
    bool closed = false;
    Clock::time_point now{};
    Raster rasters[2];
    Canvas canvases[2]{Canvas(rasters[0]), Canvas(rasters[1])};

private:
    void ShowTrial(const ChoiceStimulus& s) override {
        shown.push_back(s);
        PaintChoiceStimulus(canvases[0], canvases[1], s);
    }
    void CloseWindow() override { closed = true; }
    void SetFieldSilently(const Component& field, const std::string& text) override { fields[field.name] = text; }
    void SetKindSilently(int index) override { kind = index; }
    void SetReadOnly(const Component&) override {}

public:
    ForcedChoiceDriver driver;
};


constexpr const char* kTable = "name\tlength\tkind\tupper_row\tlower_row\nshort\t80\t1\t150\t260\nlong\t140\t0\t170\t250\n";
constexpr int kTrials = 3;  // per track: 12 trials

class ForcedChoiceDriverTest : public ::testing::Test {
protected:
    void SetUp() override { InstallErrorBox(&box, "ponzo"); }
    void TearDown() override {
        window.reset();
        InstallErrorBox(nullptr, "");
        SetWindowLanguage(Language::Japanese);
    }
    session::SessionSetup Setup(const std::string& folder) const {
        session::SessionSetup setup;
        setup.participant = "P07";
        setup.conditionsFile = session::ConditionsFile{"t.tsv", kTable};
        setup.seed = 21;
        setup.procedure.procedure = session::ProcedureKind::ForcedChoice;
        setup.procedure.trials = kTrials;
        setup.procedure.range = {-20, 20};
        setup.folder = temp.Path() + "/" + folder;
        return setup;
    }
    void Begin(const std::string& folder = "data") {
        window.reset();
        session = std::make_unique<session::Session>(session::Session::Start(
            Setup(folder), {}, {"2026-12-15T00:00:00.000+00:00", "20261215_000000"}, "test"));
        window = std::make_unique<RecordingWindow>(*session);
    }
    void Resume(const std::string& path) {
        window.reset();
        session.reset();
        session = std::make_unique<session::Session>(session::Session::Resume(path, nullptr));
        window = std::make_unique<RecordingWindow>(*session);
    }
    // Answers as an observer who sees every comparison bar 4 pixels longer than it is,
    // through the keys, each answer 300 ms after the trial's first frame; until the
    // end, or `count` answers.
    void Observe(int count = -1) {
        for (int k = 0; (count < 0 || k < count) && !window->Finished(); ++k) {
            window->Paint();
            const ChoiceStimulus& s = window->shown.back();
            window->now += std::chrono::milliseconds(300);
            const bool longer = s.d + 4 > 0;
            ASSERT_TRUE(window->KeyPressed({.key = longer ? Key::Up : Key::Down}));
        }
    }

    // A data file without its local_time column (the last), which only the clock sets.
    static std::string WithoutTimes(const std::string& text) {
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            out += line.substr(0, line.rfind(',')) + '\n';
            at = end + 1;
        }
        return out;
    }

    const testing_files::TempDir temp{"ponzo-fc-driver"};
    testing_window::RecordingBox box;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<RecordingWindow> window;
};

// The comparison's row of a bar: whether any pixel on it differs from the background.
bool RowHasBar(const Raster& raster, int row) {
    const auto background = raster.Pixel(5, row);  // inside the frame, left of any bar
    for (int x = 5; x < Raster::kWidth - 5; ++x)
        if (raster.Pixel(x, row) != background) return true;
    return false;
}

TEST_F(ForcedChoiceDriverTest, AWholeSessionShowsTheProceduresTrialsWritesEachAnswerAndEnds) {
    Begin();
    EXPECT_EQ(window->label, "P07_s1_20261215_000000.csv");
    ASSERT_EQ(window->shown.size(), 1u);
    EXPECT_TRUE(window->caption.ends_with(" — P07 試行 1/12 — ↑ 長い ／ ↓ 短い")) << window->caption;

    forced_choice::Procedure alone(session::ChoiceSettings(session->Info(), 2));
    std::size_t rowsBefore = 0;
    for (int trial = 1; trial <= 4 * kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const forced_choice::Trial next = alone.Next();
        const ChoiceStimulus& s = window->shown.back();
        const bool isShort = forced_choice::ConditionOf(next.track) == 0;
        const int length = isShort ? 80 : 140, upperRow = isShort ? 150 : 170, lowerRow = isShort ? 260 : 250;
        EXPECT_EQ(s.d, next.d);
        EXPECT_EQ(s.bar, forced_choice::BarOf(next.track));
        EXPECT_EQ(s.testLength, length);
        EXPECT_EQ(s.test.kind, isShort ? 1 : 0);
        EXPECT_EQ(s.upperRow, upperRow);
        // The fields show the trial's condition.
        EXPECT_EQ(window->fields["Edit2"], std::to_string(length));
        EXPECT_EQ(window->fields["Edit7"], std::to_string(upperRow));
        EXPECT_EQ(window->kind, isShort ? 1 : 0);
        // Only the asked bar is on the comparison, at the test length plus d.
        const bool upper = s.bar == Bar::Upper;
        EXPECT_EQ(upper ? s.comparison.upperLength : s.comparison.lowerLength, std::to_string(length + next.d));
        const Raster& comparison = window->rasters[1];
        EXPECT_EQ(RowHasBar(comparison, upper ? upperRow : lowerRow), true);
        EXPECT_EQ(RowHasBar(comparison, upper ? lowerRow : upperRow), false);
        EXPECT_TRUE(window->caption.ends_with(" — P07 試行 " + std::to_string(trial) + "/12 — ↑ 長い ／ ↓ 短い")) << window->caption;

        // Nothing counts before the trial has been seen, nor a held key, nor any other key.
        EXPECT_TRUE(window->KeyPressed({.key = Key::Up}));
        EXPECT_FALSE(window->KeyPressed({.key = Key::Left}));
        EXPECT_FALSE(window->KeyPressed({.key = Key::Enter}));
        window->Paint();
        EXPECT_FALSE(window->KeyPressed({.key = Key::Down, .autoRepeat = true}));
        EXPECT_FALSE(window->KeyPressed({.key = Key::Up, .ctrl = true}));
        EXPECT_EQ(session->Recorded(), rowsBefore);
        EXPECT_EQ(window->shown.size(), static_cast<std::size_t>(trial));

        window->now += std::chrono::milliseconds(250 + trial);
        const bool longer = next.d + 4 > 0;
        if (trial % 2) window->KeyPressed({.key = longer ? Key::Up : Key::Down});
        else if (longer) window->driver.AnswerLonger();
        else window->driver.AnswerShorter();
        alone.Answer(longer);
        // The row is on the disk before the next trial shows.
        EXPECT_EQ(session->Recorded(), ++rowsBefore);
        const std::string text = testing_files::ReadFile(session->File().Path());
        data::ChoiceRowReader rows(data::TextSource(text), session->Info().columns);
        std::size_t count = 0;
        data::ChoiceRecord last;
        while (rows.Next()) {
            last = rows.Record();
            ++count;
        }
        EXPECT_EQ(count, rowsBefore);
        EXPECT_EQ(last.d, next.d);
        EXPECT_EQ(last.longer, longer);
        EXPECT_EQ(last.responseMs, 250 + trial);
        EXPECT_EQ(last.comparisonLength, length + next.d);
    }
    EXPECT_TRUE(alone.Finished());
    EXPECT_TRUE(window->Finished());
    EXPECT_EQ(window->shown.size(), static_cast<std::size_t>(4 * kTrials));
    EXPECT_TRUE(box.ended.empty());
    window->KeyPressed({.key = Key::Up});  // after the end: nothing
    window->RunDeferred();
    EXPECT_EQ(box.ended, "セッションが終わりました（12 試行）。\nデータファイル: " + session->File().Path());
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(session->Recorded(), 12u);
    EXPECT_TRUE(box.texts.empty());
}

// The caption names the procedure (not the adjustment's), the progress and the keys.
TEST_F(ForcedChoiceDriverTest, TheCaptionNamesTheProcedureAndTheKeysInBothLanguages) {
    Begin();
    EXPECT_EQ(window->caption, "ヴェルモラ・ポンゾ錯視（強制選択法） ponzo project — P07 試行 1/12 — ↑ 長い ／ ↓ 短い");
    SetWindowLanguage(Language::English);
    Begin("english");
    EXPECT_EQ(window->caption,
              "Vermola-Ponzo illusion (forced choice) ponzo project — P07 trial 1/12 — ↑ longer / ↓ shorter");
}

// A crash cuts the data file in the middle of a row: the resumed window shows the
// trial the unbroken session showed there, and goes on to the same file.
TEST_F(ForcedChoiceDriverTest, AResumedSessionShowsTheNextTrialOfTheUnbrokenOne) {
    Begin("whole");
    Observe();
    const std::string whole = testing_files::ReadFile(session->File().Path());
    std::vector<int> ds;
    for (const ChoiceStimulus& s : window->shown) ds.push_back(s.d);

    for (const int answered : {0, 5, 11}) {
        SCOPED_TRACE("answered " + std::to_string(answered));
        Begin("cut" + std::to_string(answered));
        Observe(answered);
        const std::string path = session->File().Path();
        window.reset();
        session.reset();
        // Half of the next row, as a write cut short by a crash leaves it.
        std::string text = testing_files::ReadFile(path);
        const std::string nextRow = whole.substr(text.size(), whole.find('\n', text.size()) + 1 - text.size());
        std::ofstream(path, std::ios::binary) << text + nextRow.substr(0, nextRow.size() / 2);
        Resume(path);
        EXPECT_EQ(window->shown.back().d, ds[static_cast<std::size_t>(answered)]);
        EXPECT_TRUE(window->caption.ends_with(" — P07 試行 " + std::to_string(answered + 1) + "/12 — ↑ 長い ／ ↓ 短い")) << window->caption;
        Observe();
        EXPECT_EQ(WithoutTimes(testing_files::ReadFile(path)), WithoutTimes(whole));
    }
}

TEST_F(ForcedChoiceDriverTest, ClosingMidTrialWritesNoRowAndTheTrialComesAgain) {
    Begin();
    Observe(2);
    const int d = window->shown.back().d;
    window->Paint();
    window->driver.WindowClosing();
    window->KeyPressed({.key = Key::Up});  // closing: no answer any more
    EXPECT_EQ(session->Recorded(), 2u);
    const std::string path = session->File().Path();
    Resume(path);
    EXPECT_EQ(session->Recorded(), 2u);
    EXPECT_EQ(window->shown.back().d, d);
    EXPECT_TRUE(box.texts.empty());
}

}  // namespace
}  // namespace ponzo
