/*
 * Drives a TrialCycle through its button, change and start-up handlers against an in-memory form,
 * then checks what it did and in what order. The form writes each change of text, width or focus
 * into one log, and the fixture's hooks add the paintings to that same log, so a single list
 * comparison covers both actions and order. Pictures are real rasters: bars are measured at the
 * moment of each painting, and whole images are compared with directly painted or earlier ones.
 * Failure tests provoke conversion and file errors and check which changes stay behind. Most tests
 * begin with StartFromPaintedTrial, which must run before a test sets its own texts because it
 * resets them.
 */
#include "procedure/trial_cycle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/color.h"
#include "core/errors.h"
#include "core/parameters.h"
#include "export/bmp.h"
#include "stimulus/canvas.h"
#include "stimulus/figures.h"
#include "read_file.h"
#include "temp_folder.h"

namespace ponzo {
namespace {

// The names go into the log, so the expected lists in the tests depend on this exact spelling.
const char* Name(Spinner s) { return s == Spinner::SpinEdit1 ? "SpinEdit1" : "SpinEdit2"; }
std::size_t Index(Spinner s) { return s == Spinner::SpinEdit1 ? 0 : 1; }

// The window reduced to plain values; everything the handlers change is logged in order.
struct FakeForm : FormControls {
    // Lists each field the handlers read. FieldText looks texts up with at(), which throws for a
    // missing key, so a test that replaces the whole map has to give all seven fields.
    static inline const std::map<Field, std::string> kDefaults{
        {Field::Edit1, DefaultText(Parameter::Diameter)},       {Field::Edit2, DefaultText(Parameter::Length)},
        {Field::Edit3, ""},                                     {Field::Edit5, DefaultText(Parameter::InducerGrey)},
        {Field::Edit6, DefaultText(Parameter::BackgroundGrey)}, {Field::Edit7, DefaultText(Parameter::UpperRow)},
        {Field::Edit8, DefaultText(Parameter::LowerRow)}};

    std::map<Field, std::string> fields = kDefaults;
    // Both spinners start at the default bar length. A next trial with untouched fields therefore
    // finds nothing to set and logs no "text" entry.
    std::array<std::string, 2> spinnerTexts{"100", "100"};
    std::array<int, 2> widths{kHiddenSpinnerWidth, kHiddenSpinnerWidth};
    int kind = kKindSubjectiveContour;
    std::string focus = "Edit2";
    Raster image1;
    Raster image2;
    // The canvases draw into the rasters above them, and members are initialised in declaration
    // order, so the rasters have to stay declared first.
    Canvas canvas1{image1};
    Canvas canvas2{image2};
    std::vector<std::string> log;
    std::function<void(const std::string&)> onEvent;  // sees each entry as it is logged

    void Log(std::string entry) {
        log.push_back(std::move(entry));
        // The entry is stored before the callback runs, and the callback receives a reference into
        // the vector. A callback that logged something itself would call itself again and could
        // move the string it is reading.
        if (onEvent) onEvent(log.back());
    }

    std::string FieldText(Field field) const override { return fields.at(field); }
    std::string SpinnerText(Spinner spinner) const override { return spinnerTexts[Index(spinner)]; }
    // Only stores and logs the text; no change handler runs from here. A "paint comparison" that
    // follows a "text" entry was therefore started by the cycle itself. The new text is in place
    // before it is logged, so a callback already sees it.
    void SetSpinnerTextSilently(Spinner spinner, const std::string& text) override {
        spinnerTexts[Index(spinner)] = text;
        Log(std::string("text ") + Name(spinner) + " " + text);
    }
    void SetSpinnerWidth(Spinner spinner, int width) override {
        widths[Index(spinner)] = width;
        Log(std::string("width ") + Name(spinner) + " " + std::to_string(width));
    }
    int KindIndex() const override { return kind; }
    Canvas& TestCanvas() override { return canvas1; }
    Canvas& ComparisonCanvas() override { return canvas2; }
    const Raster& TestRaster() const override { return image1; }
    void FocusSpinEdit1() override {
        focus = "SpinEdit1";
        Log("focus SpinEdit1");
    }
    void FocusButton1() override {
        focus = "Button1";
        Log("focus Button1");
    }
};

// Length of the black run on a row of the comparison, inside its frame; -1 when the
// black pixels there are not one run.
int BarLength(const Raster& raster, int y) {
    // Counts all black pixels first, then checks that the same number of pixels from the first one
    // on are black. With black at 10, 11 and 13 the count is 3, and the check of 10 to 12 fails at
    // 12, giving -1. A row without black gives 0, which the tests read as "no bar".
    const Rgb black{0, 0, 0};
    int first = -1, count = 0;
    for (int x = 1; x < Raster::kWidth - 1; ++x) {
        if (raster.Pixel(x, y) != black) continue;
        if (first < 0) first = x;
        ++count;
    }
    if (first >= 0) {
        for (int x = first; x < first + count; ++x)
            if (raster.Pixel(x, y) != black) return -1;
    }
    return count;
}

using Bars = std::pair<int, int>;  // upper (row 170), lower (row 250)

// The rows are fixed at the default bar rows. With other values in Edit7 or Edit8 these numbers no
// longer measure the bars, so tests that move the rows compare whole rasters instead.
Bars ComparisonBars(const Raster& raster) { return {BarLength(raster, 170), BarLength(raster, 250)}; }

// What clearing leaves: white inside, the outline in the colour clNone paints.
bool IsCleared(const Raster& raster) {
    const Rgb white{255, 255, 255};
    const Rgb ring = ResolveColor(clNone);
    for (int y = 0; y < Raster::kHeight; ++y)
        for (int x = 0; x < Raster::kWidth; ++x) {
            // The ring is one pixel wide. Every pixel is compared, so a single leftover from a
            // stimulus makes the picture count as not cleared.
            const bool onRing = x == 0 || y == 0 || x == Raster::kWidth - 1 || y == Raster::kHeight - 1;
            if (raster.Pixel(x, y) != (onRing ? ring : white)) return false;
        }
    return true;
}

// Gives the bytes a saved file must have, so the save tests can compare a file on disk with the
// raster it came from.
std::vector<std::uint8_t> Encoded(const Raster& raster) {
    const auto file = std::make_unique<BmpFile>();
    EncodeBmp(raster, *file);
    return {file->begin(), file->end()};
}

class TrialCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bars are measured inside the hook, not after the handler returns. One next trial can
        // paint the comparison three times, and only this way do the intermediate pictures stay
        // visible to the tests.
        cycle.onComparisonPainted = [this] {
            form.Log("paint comparison");
            comparisonBars.push_back(ComparisonBars(form.image2));
        };
        cycle.onTestPainted = [this] { form.Log("paint test"); };
    }

    // Both pictures painted by a finished trial, then the focus moved elsewhere and the
    // values shown, so that whatever a later handler touches is visible.
    void StartFromPaintedTrial() {
        form.fields = FakeForm::kDefaults;
        form.spinnerTexts = {"100", "100"};
        form.kind = kKindSubjectiveContour;
        form.onEvent = nullptr;
        cycle.FormCreate();
        // Widens the spinners to the shown width. A later log or width of 21 then proves that the
        // handler under test hid them, since they were not hidden already.
        cycle.Button4Click();
        form.focus = "Edit2";
        // Log and bars are emptied last, so the entries from the set-up steps above do not count
        // towards what a test expects.
        form.log.clear();
        comparisonBars.clear();
    }

    // The message has to quote the offending text exactly, which is how a test tells which of
    // several bad fields was reached first. An exception of another type is not caught here and
    // fails the test.
    void ExpectConvertError(const std::function<void()>& action, const std::string& text) {
        try {
            action();
            ADD_FAILURE() << "no EConvertError for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' は整数ではありません");
        }
    }

    // The cycle is built on the form and is used together with it, so the form is declared first:
    // it is constructed before the cycle and destroyed after it.
    FakeForm form;
    TrialCycle cycle{form};
    std::vector<Bars> comparisonBars;  // the comparison as it looked at each painting
};

// A next trial that gets past reading its fields hides both spinners before anything else, so most
// expected logs start with these two entries.
const std::vector<std::string> kWidths21 = {"width SpinEdit1 21", "width SpinEdit2 21"};

// Takes the first list by value, so the shared kWidths21 is copied and never altered.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(TrialCycleTest, StartUpPaintsEachPictureOnceAndFocusesTheUpperSpinner) {
    cycle.FormCreate();
    EXPECT_EQ(form.log, Concat(kWidths21, {"paint test", "paint comparison", "focus SpinEdit1"}));
    EXPECT_EQ(form.spinnerTexts, (std::array<std::string, 2>{"100", "100"}));
    // One painting only: the spinners already show 100, so no spinner change adds a painting of
    // its own.
    EXPECT_EQ(comparisonBars, (std::vector<Bars>{{100, 100}}));
}

TEST_F(TrialCycleTest, NewLengthRepaintsTheComparisonAfterEachSpinnerAndOnceMore) {
    StartFromPaintedTrial();
    form.fields[Field::Edit2] = "120";
    cycle.Button1Click();
    EXPECT_EQ(form.log, Concat(kWidths21, {"text SpinEdit1 120", "paint comparison", "text SpinEdit2 120",
                                           "paint comparison", "paint test", "paint comparison",
                                           "focus SpinEdit1"}));
    // The first painting happens while the lower spinner still shows 100, hence {120, 100}. The
    // second follows the lower spinner's change, and the third is the next trial's own, with
    // nothing new to show.
    EXPECT_EQ(comparisonBars, (std::vector<Bars>{{120, 100}, {120, 120}, {120, 120}}));
    EXPECT_EQ(form.widths, (std::array<int, 2>{21, 21}));
}

// Each painting must get its own fields: compared with painting the same values directly.
TEST_F(TrialCycleTest, PicturesUseTheFieldsTheyBelongTo) {
    // The index -1 stands for no kind matching either constant, and must reach the painting
    // unchanged as well.
    for (int kind : {kKindSubjectiveContour, kKindSolidLine, -1}) {
        SCOPED_TRACE(kind);
        // All numbers differ from one another, so two fields swapped on the way to a painting
        // would hand over other values than the direct calls below.
        form.fields = {{Field::Edit1, "61"},  {Field::Edit2, "90"},  {Field::Edit3, ""}, {Field::Edit5, "40"},
                       {Field::Edit6, "200"}, {Field::Edit7, "120"}, {Field::Edit8, "270"}};
        form.kind = kind;
        cycle.Button1Click();

        const auto expected1 = std::make_unique<Raster>();
        Canvas c1(*expected1);
        PaintTestStimulus(c1, 90, 120, 270, TestStimulusFields{"61", "40", "200", kind});
        EXPECT_TRUE(form.image1 == *expected1);

        const auto expected2 = std::make_unique<Raster>();
        Canvas c2(*expected2);
        // The last two values are the spinner texts. They are 90 because the next trial copies
        // Edit2 into both spinners before the comparison is painted.
        PaintComparisonStimulus(c2, ComparisonFields{"120", "270", "200", "90", "90"});
        EXPECT_TRUE(form.image2 == *expected2);
    }
}

TEST_F(TrialCycleTest, SameNumberWrittenDifferentlyIsRewrittenAndRepaints) {
    for (Spinner s : {Spinner::SpinEdit1, Spinner::SpinEdit2}) {
        // The shown text is compared as text, not as a number: "0100" and "+100" differ from
        // "100", so the spinner is rewritten and its handler paints once more. The other spinner
        // already shows "100" and stays out of the log.
        for (const char* shown : {"0100", "+100", " 100", "abc"}) {
            SCOPED_TRACE(std::string(Name(s)) + " showing '" + shown + "'");
            StartFromPaintedTrial();
            form.spinnerTexts[Index(s)] = shown;
            cycle.Button1Click();
            EXPECT_EQ(form.spinnerTexts, (std::array<std::string, 2>{"100", "100"}));
            EXPECT_EQ(form.log, Concat(kWidths21, {std::string("text ") + Name(s) + " 100", "paint comparison",
                                                   "paint test", "paint comparison", "focus SpinEdit1"}));
        }
    }
}

TEST_F(TrialCycleTest, SettingTheShownNumberRunsNothing) {
    StartFromPaintedTrial();
    // A negative number and the largest 32-bit integer, both in the form the cycle would write
    // itself, so setting the same value finds identical text and does nothing.
    form.spinnerTexts = {"-7", "2147483647"};
    cycle.SetSpinnerValue(Spinner::SpinEdit1, -7);
    cycle.SetSpinnerValue(Spinner::SpinEdit2, 2147483647);
    EXPECT_TRUE(form.log.empty());
    cycle.SetSpinnerValue(Spinner::SpinEdit2, 5);
    EXPECT_EQ(form.log, (std::vector<std::string>{"text SpinEdit2 5", "paint comparison"}));
    EXPECT_EQ(form.spinnerTexts, (std::array<std::string, 2>{"-7", "5"}));
    EXPECT_EQ(comparisonBars.back().second, 5);
}

TEST_F(TrialCycleTest, NextTrialEntryPointsDifferOnlyInTheFocus) {
    struct Case {
        const char* name;
        std::function<void(TrialCycle&)> run;
        bool focuses;
    };
    // Each case starts from the same state and gets a new length and kind, so the logs may differ
    // in their last entry only.
    const std::vector<Case> cases = {
        {"Button1Click()", [](TrialCycle& c) { c.Button1Click(); }, true},
        {"Button1Click(false)", [](TrialCycle& c) { c.Button1Click(false); }, false},
        {"RadioGroup1Click", [](TrialCycle& c) { c.RadioGroup1Click(); }, true},
        {"Edit6Change", [](TrialCycle& c) { c.Edit6Change(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFromPaintedTrial();
        form.fields[Field::Edit2] = "130";
        form.kind = kKindSolidLine;
        c.run(cycle);
        auto expected = Concat(kWidths21, {"text SpinEdit1 130", "paint comparison", "text SpinEdit2 130",
                                           "paint comparison", "paint test", "paint comparison"});
        if (c.focuses) expected.push_back("focus SpinEdit1");
        EXPECT_EQ(form.log, expected);
        EXPECT_EQ(form.focus, c.focuses ? "SpinEdit1" : "Edit2");
    }
}

// Where a failing next trial stops, and what it leaves behind.
struct FailureCase {
    const char* name;
    std::map<Field, std::string> fields;  // on top of the defaults
    std::array<std::string, 2> spinnersBefore;
    std::string badText;                       // the text the error names
    // True when the error comes while the length and rows are read, which happens before the
    // widths change. The log must then be empty and the spinners still wide.
    bool stopsBeforeAnyChange;
    std::vector<std::string> logAfterWidths;  // what follows the two width changes
    std::array<std::string, 2> spinnersAfter;
    enum { kUnchanged, kCleared } image1;
    // Also the expected list of measured bars. When it is empty, the test additionally compares
    // the whole raster with its earlier copy.
    std::vector<Bars> comparisonPaintings;  // empty: Image2 byte-identical
};

TEST_F(TrialCycleTest, FailingNextTrialStopsAtTheBadFieldAndKeepsWhatWasDone) {
    const std::array<std::string, 2> s100{"100", "100"};
    // The cases follow the order in which a next trial reads its fields: Edit2, Edit7 and Edit8 up
    // front, then Edit6 in a changed spinner's comparison painting, then the test painting. With
    // Edit2 at 120 and Edit6 at "white", SpinEdit1 gets its text but its painting fails, so
    // SpinEdit2 stays at 100. If SpinEdit1 already shows 120 it is skipped, and the same error
    // comes from SpinEdit2. Without a spinner change the test painting meets the bad Edit6 first,
    // having already cleared its picture.
    const std::vector<FailureCase> cases = {
        {"Edit2", {{Field::Edit2, "12a"}}, s100, "12a", true, {}, s100, FailureCase::kUnchanged, {}},
        {"Edit7", {{Field::Edit2, "120"}, {Field::Edit7, ""}}, s100, "", true, {}, s100, FailureCase::kUnchanged, {}},
        {"Edit8", {{Field::Edit2, "120"}, {Field::Edit8, "250 "}}, s100, "250 ", true, {}, s100,
         FailureCase::kUnchanged, {}},
        {"Edit2 read before Edit8", {{Field::Edit2, "L"}, {Field::Edit8, "yb"}}, s100, "L", true, {}, s100,
         FailureCase::kUnchanged, {}},
        {"Edit7 read before Edit8", {{Field::Edit7, "ya"}, {Field::Edit8, "yb"}}, s100, "ya", true, {}, s100,
         FailureCase::kUnchanged, {}},
        {"Edit6 in SpinEdit1's handler", {{Field::Edit2, "120"}, {Field::Edit6, "white"}}, s100, "white", false,
         {"text SpinEdit1 120"}, {"120", "100"}, FailureCase::kUnchanged, {}},
        {"Edit6 in SpinEdit2's handler", {{Field::Edit2, "120"}, {Field::Edit6, "white"}}, {"120", "100"}, "white",
         false, {"text SpinEdit2 120"}, {"120", "120"}, FailureCase::kUnchanged, {}},
        {"Edit6 in the test painting", {{Field::Edit6, "2 55"}}, s100, "2 55", false, {}, s100,
         FailureCase::kCleared, {}},
        {"Edit1 after both spinners changed", {{Field::Edit2, "120"}, {Field::Edit1, "1e2"}}, s100, "1e2", false,
         {"text SpinEdit1 120", "paint comparison", "text SpinEdit2 120", "paint comparison"}, {"120", "120"},
         FailureCase::kCleared, {{120, 100}, {120, 120}}},
        {"Edit5 with no spinner change", {{Field::Edit5, "-"}}, s100, "-", false, {}, s100, FailureCase::kCleared,
         {}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartFromPaintedTrial();
        form.spinnerTexts = c.spinnersBefore;
        for (const auto& [field, text] : c.fields) form.fields[field] = text;
        const auto image1Before = std::make_unique<Raster>(form.image1);
        const auto image2Before = std::make_unique<Raster>(form.image2);
        // If the picture were blank to begin with, "unchanged" and "cleared" could not be told
        // apart below. A failure here ends the whole test, not just this case.
        ASSERT_FALSE(IsCleared(*image1Before));

        ExpectConvertError([&] { cycle.Button1Click(); }, c.badText);

        if (c.stopsBeforeAnyChange) {
            EXPECT_TRUE(form.log.empty());
            EXPECT_EQ(form.widths, (std::array<int, 2>{kShownSpinnerWidth, kShownSpinnerWidth}));
        } else {
            // A painting that fails never reaches its hook, so the log ends with the last step
            // that was completed.
            EXPECT_EQ(form.log, Concat(kWidths21, c.logAfterWidths));
            EXPECT_EQ(form.widths, (std::array<int, 2>{21, 21}));
        }
        EXPECT_EQ(form.spinnerTexts, c.spinnersAfter);
        if (c.image1 == FailureCase::kUnchanged) {
            EXPECT_TRUE(form.image1 == *image1Before);
        } else {
            EXPECT_TRUE(IsCleared(form.image1));
        }
        EXPECT_EQ(comparisonBars, c.comparisonPaintings);
        if (c.comparisonPaintings.empty()) {
            EXPECT_TRUE(form.image2 == *image2Before);
        }
        // Focusing is the last step of a next trial, so any stop before it leaves the focus where
        // the user had it.
        EXPECT_EQ(form.focus, "Edit2");
    }
}

TEST_F(TrialCycleTest, ComparisonWithABadFieldKeepsItsPicture) {
    for (Field field : {Field::Edit7, Field::Edit8, Field::Edit6}) {
        SCOPED_TRACE(static_cast<int>(field));
        StartFromPaintedTrial();
        // Lengths unlike the painted 100, so a comparison that was repainted, even partly, would
        // differ from the copy. Unlike the test picture, the comparison is not cleared before its
        // fields have been read.
        form.spinnerTexts = {"30", "300"};
        form.fields[field] = "$";
        const auto before = std::make_unique<Raster>(form.image2);
        ExpectConvertError([&] { cycle.Button2Click(); }, "$");
        EXPECT_TRUE(form.image2 == *before);
        EXPECT_TRUE(form.log.empty());
    }
}

TEST_F(TrialCycleTest, SpinnerTextsThatAreNoNumberDrawNoBar) {
    for (const char* text : {"", "-", "12.5", "abc"}) {
        SCOPED_TRACE(std::string("'") + text + "'");
        // Each text is tried in one spinner and then in the other, next to a valid number. The
        // expected {0, 80} and {60, 0} show that only the bar without a number is missing.
        form.spinnerTexts = {text, "80"};
        comparisonBars.clear();
        EXPECT_NO_THROW(cycle.Button2Click());
        form.spinnerTexts = {"60", text};
        EXPECT_NO_THROW(cycle.Button2Click());
        EXPECT_EQ(comparisonBars, (std::vector<Bars>{{0, 80}, {60, 0}}));
    }
}

TEST_F(TrialCycleTest, StepsRepaintEachTimeAndWrapAtTheIntegerRange) {
    // Each step has to paint by itself: thirty steps from 100 give thirty measured pictures, from
    // 101 to 130, with the lower bar staying at 100.
    for (int i = 0; i < 30; ++i) cycle.StepSpinner(Spinner::SpinEdit1, +1);
    EXPECT_EQ(form.spinnerTexts[0], "130");
    ASSERT_EQ(comparisonBars.size(), 30u);
    EXPECT_EQ(comparisonBars.front(), (Bars{101, 100}));
    EXPECT_EQ(comparisonBars.back(), (Bars{130, 100}));

    struct Step {
        std::string from;
        std::int32_t delta;
        std::string to;
    };
    // A text that is no number counts as 0, so "abc" plus 1 gives 1 and an empty text minus 1
    // gives -1. At the ends of the 32-bit range the value wraps round: 2147483647 plus 1 becomes
    // -2147483648.
    for (const Step& s : std::vector<Step>{{"0", -1, "-1"},
                                           {"abc", +1, "1"},
                                           {"", -1, "-1"},
                                           {"2147483647", +1, "-2147483648"},
                                           {"-2147483648", -1, "2147483647"}}) {
        SCOPED_TRACE(s.from);
        form.spinnerTexts[1] = s.from;
        form.log.clear();
        EXPECT_NO_THROW(cycle.StepSpinner(Spinner::SpinEdit2, s.delta));
        EXPECT_EQ(form.spinnerTexts[1], s.to);
        EXPECT_EQ(form.log, (std::vector<std::string>{"text SpinEdit2 " + s.to, "paint comparison"}));
    }
}

TEST_F(TrialCycleTest, ShowingAndHidingOnlySetTheWidths) {
    StartFromPaintedTrial();
    // Neither text is what the cycle would write itself, so any setting of a spinner value during
    // showing or hiding would rewrite it and appear in the log.
    form.spinnerTexts = {"0100", "abc"};
    const auto image1Before = std::make_unique<Raster>(form.image1);
    const auto image2Before = std::make_unique<Raster>(form.image2);
    cycle.Button4Click();
    cycle.Button5Click();
    EXPECT_EQ(form.log, (std::vector<std::string>{"width SpinEdit1 70", "width SpinEdit2 70", "width SpinEdit1 21",
                                                  "width SpinEdit2 21"}));
    EXPECT_EQ(form.spinnerTexts, (std::array<std::string, 2>{"0100", "abc"}));
    EXPECT_EQ(form.focus, "Edit2");
    EXPECT_TRUE(form.image1 == *image1Before);
    EXPECT_TRUE(form.image2 == *image2Before);
}

// A session watches the trial cycle through its hooks: what started each next trial,
// whether it ran to its end, and every spinner change, the program's own included.
TEST_F(TrialCycleTest, HooksSeeEachNextTrialItsCauseAndItsEnd) {
    std::vector<std::string> seen;
    // Indexed by the numeric value of NextTrialCause, so the order must match that of the enum.
    const char* names[] = {"start", "button", "background", "kind"};
    cycle.beforeNextTrial = [&](NextTrialCause cause) {
        seen.push_back(std::string("before ") + names[static_cast<int>(cause)]);
        return true;
    };
    cycle.afterNextTrial = [&](bool completed) { seen.push_back(completed ? "after" : "after stopped"); };
    cycle.onSpinnerChanged = [&](Spinner s) { seen.push_back(std::string("change ") + Name(s)); };
    cycle.FormCreate();
    form.fields[Field::Edit2] = "120";
    cycle.Button1Click();
    cycle.Edit6Change();
    cycle.RadioGroup1Click();
    // Leaves the lower spinner at 121. The next Button1Click therefore sets it back to 120 before
    // it fails on Edit5, which explains the single "change SpinEdit2" ahead of "after stopped".
    cycle.StepSpinner(Spinner::SpinEdit2, 1);
    form.fields[Field::Edit5] = "grey";
    // The end hook is told false and the error still reaches the caller; neither replaces the
    // other.
    EXPECT_THROW(cycle.Button1Click(), EConvertError);
    EXPECT_EQ(seen, (std::vector<std::string>{"before start", "after", "before button", "change SpinEdit1",
                                              "change SpinEdit2", "after", "before background", "after",
                                              "before kind", "after", "change SpinEdit2", "before button",
                                              "change SpinEdit2", "after stopped"}));

    // Refused by the hook, the next trial does nothing at all.
    cycle.beforeNextTrial = [](NextTrialCause) { return false; };
    form.log.clear();
    seen.clear();
    cycle.Button1Click();
    EXPECT_TRUE(form.log.empty());
    EXPECT_TRUE(seen.empty());
}

// The hook between reading and changing: a next trial tells it once it has read the
// bar length and rows and before it sets a bar; one that cannot read them never
// does. Showing the values is told after the widths are set.
TEST_F(TrialCycleTest, FieldsReadIsToldOnlyOnceTheNextTrialCanRun) {
    std::vector<std::string> seen;
    cycle.onFieldsRead = [&] { seen.push_back("read"); };
    cycle.onSpinnerChanged = [&](Spinner s) { seen.push_back(std::string("change ") + Name(s)); };
    // Adds the log's length at the time of the call. "shown 2" means that both width entries were
    // already there.
    cycle.onValuesShown = [&] { seen.push_back("shown " + std::to_string(form.log.size())); };
    cycle.afterNextTrial = [&](bool completed) { seen.push_back(completed ? "after" : "after stopped"); };
    cycle.FormCreate();
    form.fields[Field::Edit2] = "120";
    form.log.clear();
    cycle.Button4Click();
    form.fields[Field::Edit8] = "x";
    EXPECT_THROW(cycle.Button1Click(), EConvertError);
    // The second next trial fails on Edit8 and leaves "after stopped" with no "read" before it. It
    // set no spinner either, so both still show 100 and change in the run below.
    EXPECT_EQ(seen, (std::vector<std::string>{"read", "after", "shown 2", "after stopped"}));
    form.fields[Field::Edit8] = "250";
    seen.clear();
    cycle.Edit6Change();
    EXPECT_EQ(seen, (std::vector<std::string>{"read", "change SpinEdit1", "change SpinEdit2", "after"}));
}

class TrialCycleSaveTest : public TrialCycleTest {
protected:
    testing_files::TempDir temp{"ponzo-procedure"};
    // Initialised from temp, so it has to stay declared after it.
    std::filesystem::path dir{temp.Path()};
};

TEST_F(TrialCycleSaveTest, SavesTheTestPictureThenFocusesButton1) {
    form.kind = kKindSolidLine;
    cycle.Button1Click();
    const auto path = dir / "out.bmp";
    form.fields[Field::Edit3] = path.string();
    bool savedBeforeFocus = false;
    form.onEvent = [&](const std::string& e) {
        // The file is read at the very moment the focus moves. Checking only after the click would
        // not show that the picture was completely written before that.
        if (e == "focus Button1") savedBeforeFocus = testing_files::ReadBytes(path) == Encoded(form.image1);
    };
    form.log.clear();
    cycle.Button3Click();
    EXPECT_TRUE(savedBeforeFocus);
    EXPECT_EQ(form.log, (std::vector<std::string>{"focus Button1"}));
    EXPECT_EQ(testing_files::ReadBytes(path), Encoded(form.image1));
}

TEST_F(TrialCycleSaveTest, FailedSaveKeepsTheFocus) {
    StartFromPaintedTrial();
    // The folder "missing" is never created, so the file cannot be created and the save fails
    // before the focus step.
    const auto path = dir / "missing" / "out.bmp";
    form.fields[Field::Edit3] = path.string();
    EXPECT_THROW(cycle.Button3Click(), EFCreateError);
    EXPECT_EQ(form.focus, "Edit2");
    EXPECT_TRUE(form.log.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TrialCycleSaveTest, SaveAfterAStoppedTrialWritesThePictureAsLeft) {
    StartFromPaintedTrial();
    form.fields[Field::Edit5] = "grey";
    EXPECT_THROW(cycle.Button1Click(), EConvertError);
    // Makes sure the stopped trial really left a cleared picture, so that the comparison below
    // shows saving neither repaints the picture nor refuses it.
    ASSERT_TRUE(IsCleared(form.image1));
    const auto path = dir / "left.bmp";
    form.fields[Field::Edit3] = path.string();
    cycle.Button3Click();
    EXPECT_EQ(testing_files::ReadBytes(path), Encoded(form.image1));
}

}  // namespace
}  // namespace ponzo
