// A session driven on a window that only records what it is asked to do: the rules
// both windows follow (the table's values put in silently, read-only fields, the
// data file's label, the caption, the boxes deferred, the end) without a toolkit.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

#include "read_file.h"
#include "recording_port.h"
#include "temp_folder.h"
#include "core/convert.h"
#include "stimulus/canvas.h"
#include "window/guard.h"
#include "window/session_driver.h"
#include "window/texts.h"

namespace ponzo {
namespace {

// The window's controls as plain values.
class Fields : public FormControls {
public:
    // FieldText looks the field up with at(), so reading a field that is not listed here throws
    // std::out_of_range instead of giving an empty text.
    std::map<Field, std::string> fields{{Field::Edit1, "90"}, {Field::Edit2, "100"}, {Field::Edit3, "c:\\s.bmp"},
                                        {Field::Edit5, "0"},  {Field::Edit6, "255"}, {Field::Edit7, "170"},
                                        {Field::Edit8, "250"}};
    // Indexed by the value of the Spinner enumerator, like the rasters and canvases in their
    // accessors by 0 for the test side and 1 for the comparison.
    std::string spinners[2] = {"100", "100"};
    int kind = 0;
    Raster rasters[2];
    // Declared after the rasters because members are built in order of declaration and each canvas
    // is handed its raster.
    Canvas canvases[2]{Canvas(rasters[0]), Canvas(rasters[1])};

    std::string FieldText(Field f) const override { return fields.at(f); }
    std::string SpinnerText(Spinner s) const override { return spinners[static_cast<int>(s)]; }
    void SetSpinnerTextSilently(Spinner s, const std::string& t) override { spinners[static_cast<int>(s)] = t; }
    void SetSpinnerWidth(Spinner, int) override {}
    int KindIndex() const override { return kind; }
    Canvas& TestCanvas() override { return canvases[0]; }
    Canvas& ComparisonCanvas() override { return canvases[1]; }
    const Raster& TestRaster() const override { return rasters[0]; }
    void FocusSpinEdit1() override {}
    void FocusButton1() override {}
};

// A front end that records each call of the driver's.
class RecordingWindow : public testing_window::RecordingPort {
public:
    RecordingWindow(Fields& fields, TrialCycle& cycle, session::Session& session)
        : fields_(fields), driver(fields, cycle, session, *this) {}

    std::vector<std::string> calls;

private:
    // Logs the call and also stores the value, so that the trial cycle reads the condition back
    // through FieldText as it would from a real window. The component must be one that FieldOf
    // knows, as its result is used unchecked.
    void SetFieldSilently(const Component& field, const std::string& text) override {
        calls.push_back(std::string("field ") + field.name + "=" + text);
        fields_.fields[*FieldOf(field)] = text;
    }
    void SetKindSilently(int index) override {
        calls.push_back("kind " + std::to_string(index));
        fields_.kind = index;
    }
    void SetReadOnly(const Component& control) override { calls.push_back(std::string("read-only ") + control.name); }
    void CloseWindow() override { calls.push_back("close"); }
    void ShowTrial(const ChoiceStimulus&) override { calls.push_back("choice trial"); }

    Fields& fields_;

public:
    // Declared last because its constructor already calls back into this window, to make fields
    // read-only and show the data file; the call list and the fields reference must exist by then.
    SessionDriver driver;
};


class SessionDriverTest : public ::testing::Test {
protected:
    void SetUp() override { InstallErrorBox(&box, "ponzo"); }
    // The window goes first, while the session, the cycle and the error box that its driver works
    // with are still there. The box is then uninstalled before the fixture destroys it.
    void TearDown() override {
        window.reset();
        InstallErrorBox(nullptr, "");
        SetWindowLanguage(Language::Japanese);
    }
    // Starts a session from the text of a conditions table and attaches a driver to it. The fixed
    // start time makes the data file's name predictable. No condition is put in yet: that happens
    // when the test calls FormCreate.
    void Begin(const std::string& table) {
        session::SessionSetup setup;
        setup.participant = "P07";
        setup.conditionsFile = session::ConditionsFile{"t.tsv", table};
        setup.folder = temp.Path() + "/data";
        session = std::make_unique<session::Session>(
            session::Session::Start(setup, {}, {"2026-12-15T00:00:00.000+00:00", "20261215_000000"}, "test"));
        window = std::make_unique<RecordingWindow>(fields, cycle, *session);
    }
    std::string DataFile() { return testing_files::ReadFile(session->File().Path()); }

    // Declared first so that it is destroyed last, after the session whose data file lies inside
    // it.
    const testing_files::TempDir temp{"ponzo-driver"};
    testing_window::RecordingBox box;
    Fields fields;
    TrialCycle cycle{fields};
    std::unique_ptr<session::Session> session;
    std::unique_ptr<RecordingWindow> window;
};

TEST_F(SessionDriverTest, TheTablesFieldsAreReadOnlyAndEachConditionIsPutInSilently) {
    Begin("name\tlength\tkind\tbackground_grey\na\t80\t1\t$80\nb\t120\t0\t7\n");
    const std::vector<std::string> readOnly = {"read-only Edit1", "read-only Edit5", "read-only Edit6",
                                               "read-only Edit2", "read-only Edit7", "read-only Edit8",
                                               "read-only RadioGroup1"};
    // Both lists are sorted before they are compared, so the test fixes which controls become
    // read-only and not in which order. It also shows that Begin has put in no value yet.
    std::vector<std::string> got(window->calls.begin(), window->calls.end());
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = readOnly;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(window->label, "P07_s1_20261215_000000.csv");
    window->calls.clear();
    cycle.FormCreate();
    EXPECT_EQ(fields.fields[Field::Edit2], "80");
    // The cell goes in as written, "$80" and not 128, so the field shows what the table says.
    EXPECT_EQ(fields.fields[Field::Edit6], "$80");
    EXPECT_EQ(fields.kind, 1);
    EXPECT_EQ(fields.spinners[0], "80");  // the bars follow the test length
    EXPECT_TRUE(window->caption.ends_with("— P07 試行 1/2")) << window->caption;
    // Ends trial 1, writes it and puts in condition b, whose length of 120 replaces the 80.
    cycle.Button1Click();
    EXPECT_EQ(fields.fields[Field::Edit2], "120");
    EXPECT_TRUE(window->caption.ends_with("試行 2/2"));
    // The first trial is on disk before the second shows.
    EXPECT_NE(DataFile().find(",a,"), std::string::npos) << DataFile();
}

TEST_F(SessionDriverTest, TheLastTrialEndsTheSessionOnceItsHandlerHasEnded) {
    Begin("name\tlength\na\t80\n");
    cycle.FormCreate();
    cycle.Button1Click();
    cycle.Button1Click();  // asked again before the box shows: one box
    EXPECT_TRUE(box.ended.empty());
    // The end is queued and not shown at once, because the click's handler is still running when
    // the last trial is recorded. The second click must queue nothing more.
    EXPECT_EQ(window->later.size(), 1u);
    window->RunDeferred();
    // The count is 1 although the button was clicked twice, so the extra click recorded no trial.
    // The window closes only after this box.
    EXPECT_NE(box.ended.find("（1 試行）"), std::string::npos) << box.ended;
    EXPECT_EQ(window->calls.back(), "close");
}

TEST_F(SessionDriverTest, InEnglishTheCaptionAndTheEndSayItInEnglish) {
    // Set before the session begins, so that every text the driver makes is asked for in English;
    // TearDown restores Japanese.
    SetWindowLanguage(Language::English);
    Begin("name\tlength\na\t80\n");
    cycle.FormCreate();
    EXPECT_TRUE(window->caption.ends_with("— P07 trial 1/1")) << window->caption;
    EXPECT_TRUE(window->caption.starts_with(Say(kCaption)));
    cycle.Button1Click();
    window->RunDeferred();
    EXPECT_TRUE(box.ended.starts_with("The session is over (1 trials).")) << box.ended;
}

TEST_F(SessionDriverTest, ClosingRecordsTheTrialInProgress) {
    Begin("name\tlength\na\t80\nb\t90\n");
    cycle.FormCreate();
    // Changes the first trial without finishing it. Closing must then write condition a with the
    // mark "closed" although the button was never clicked, and do so without an error box.
    cycle.StepSpinner(Spinner::SpinEdit1, +1);
    window->driver.WindowClosing();
    const std::string data = DataFile();
    EXPECT_NE(data.find(",a,"), std::string::npos) << data;
    EXPECT_NE(data.find("closed"), std::string::npos);
    EXPECT_TRUE(box.texts.empty());
}

}  // namespace
}  // namespace ponzo
