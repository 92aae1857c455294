// The spinner's own flow without a toolkit: presses, repeats and stops of an arrow,
// the keys its editor takes, the change rule, its own step and where its text starts,
// each told through a front that writes down what it was asked to do.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "window/spinner_model.h"

namespace ponzo {
namespace {

class RecordingFront : public SpinnerFront {
public:
    std::string Log() const { return log_.str().empty() ? "" : log_.str().substr(1); }
    void Write(const std::string& what) { log_ << ' ' << what; }
    bool failNext = false;  // the next step raises an error

private:
    void FocusAndSelectAll() override { Write("focus"); }
    bool Step(int delta) override {
        Write(delta > 0 ? "step+" + std::to_string(delta) : "step" + std::to_string(delta));
        return !std::exchange(failNext, false);
    }
    void RunChange() override { Write("change"); }
    void Beep() override { Write("beep"); }
    void StartTimer(SpinArrow, int ms) override { Write("timer" + std::to_string(ms)); }
    void PressEnded(SpinArrow) override { Write("end"); }
    void ShowArrow(SpinArrow, bool pushed) override { Write(pushed ? "pushed" : "raised"); }

    std::ostringstream log_;
};

struct MouseCase {
    const char* name;
    SpinArrow arrow;
    // press, away, back, tick, release (over the arrow), release-away, lost (another
    // window took the mouse), fail (the next step fails), look (how it is drawn)
    const char* script;
    const char* expected;
};

const MouseCase kMouseCases[] = {
    {"a click steps on the release", SpinArrow::Up, "press release", "focus timer400 pushed end raised step+1"},
    {"the down arrow steps down", SpinArrow::Down, "press release", "focus timer400 pushed end raised step-1"},
    {"held, it steps at every tick, then once more on the release", SpinArrow::Up, "press tick tick release",
     "focus timer400 pushed timer100 step+1 timer100 step+1 end raised step+1"},
    {"away it is drawn up and ticks do not step; back, the next tick steps", SpinArrow::Up,
     "press look away look tick tick back look tick release look",
     "focus timer400 pushed looks-pushed raised looks-up timer100 timer100 pushed looks-pushed timer100 step+1 "
     "end raised step+1 looks-up"},
    {"released away: no step", SpinArrow::Up, "press away release-away", "focus timer400 pushed raised end raised"},
    {"the release decides by where it is, not by the last move", SpinArrow::Up, "press release-away",
     "focus timer400 pushed end raised"},
    {"a failed tick ends the press: moves and the release do nothing more", SpinArrow::Up,
     "press fail tick away back release look", "focus timer400 pushed timer100 step+1 end raised end raised looks-up"},
    {"a failed release step ends the press too", SpinArrow::Up, "press fail release",
     "focus timer400 pushed end raised step+1 end raised"},
    {"after a failure the next press works", SpinArrow::Up, "press fail tick release press release",
     "focus timer400 pushed timer100 step+1 end raised end raised focus timer400 pushed end raised step+1"},
    {"a lost mouse ends the press without a step", SpinArrow::Down, "press tick lost release",
     "focus timer400 pushed timer100 step-1 end raised end raised"},
    {"a lost mouse with no press is nothing", SpinArrow::Up, "lost", ""},
};

TEST(SpinnerControl, ArrowPressRepeatAndStop) {
    for (const MouseCase& c : kMouseCases) {
        RecordingFront front;
        SpinnerControl control(front);
        std::istringstream script(c.script);
        std::vector<std::string> looks;
        for (std::string event; script >> event;) {
            if (event == "press") control.ArrowPressed(c.arrow);
            if (event == "away" || event == "back") control.ArrowMoved(c.arrow, event == "back");
            if (event == "tick") control.ArrowTimer(c.arrow);
            if (event == "release" || event == "release-away") control.ArrowReleased(c.arrow, event == "release");
            if (event == "lost") control.ArrowLost(c.arrow);
            if (event == "fail") front.failNext = true;
            if (event == "look") front.Write(control.Pushed(c.arrow) ? "looks-pushed" : "looks-up");
        }
        EXPECT_EQ(front.Log(), c.expected) << c.name;
    }
}

TEST(SpinnerControl, KeysInTheEditor) {
    const struct {
        KeyPress key;
        bool taken;
        const char* expected;
    } keys[] = {
        {{Key::Up}, true, "step+1"},
        {{Key::Down, false, true}, true, "step-1"},  // with Ctrl too
        {{Key::Up, false, false, true}, true, "step+1"},
        {{Key::Left}, false, ""},
        {{Key::C}, false, ""},
        {{Key::Tab}, false, ""},
    };
    for (const auto& k : keys) {
        RecordingFront front;
        SpinnerControl control(front);
        EXPECT_EQ(control.KeyPressed(k.key), k.taken) << k.expected;
        EXPECT_EQ(front.Log(), k.expected);
    }
    const struct {
        std::u32string typed;
        bool refused;
    } typed[] = {
        {U"7", false}, {U"-", false}, {U",", false}, {U"\x16", false},  // Ctrl+V's character
        {U"a", true},  {U".", true},  {U"\r", true}, {U"\u3000", true},
    };
    for (const auto& t : typed) {
        RecordingFront front;
        SpinnerControl control(front);
        EXPECT_EQ(control.Refused(t.typed, U","), t.refused) << static_cast<unsigned>(t.typed[0]);
        EXPECT_EQ(front.Log(), t.refused ? "beep" : "");
    }
}

TEST(SpinnerControl, OnlyAnEditThatChangesTheTextRunsTheHandler) {
    RecordingFront front;
    SpinnerControl control(front);
    control.TextSet(u"100");
    control.TextEdited(u"100");  // a 0 typed over the selected last 0
    EXPECT_EQ(front.Log(), "");
    control.TextEdited(u"10");
    control.TextEdited(u"10");
    EXPECT_EQ(front.Log(), "change");
    control.TextSet(u"7");
    control.TextEdited(u"10");
    EXPECT_EQ(front.Log(), "change change");
}

TEST(SpinnerModel, ItsOwnStep) {
    const struct {
        const char* text;
        int delta;
        std::optional<std::string> next;
    } cases[] = {
        {"100", +1, "101"},
        {"0", -1, "-1"},
        {"abc", +1, "1"},  // no number counts as 0
        {"", -1, "-1"},
        {"2147483647", +1, "-2147483648"},
        {"-2147483648", -1, "2147483647"},
        {"7", 0, std::nullopt},  // the text stays: no change to report
    };
    for (const auto& c : cases) EXPECT_EQ(SteppedText(c.text, c.delta), c.next) << c.text << " " << c.delta;
}

TEST(SpinnerModel, TextLeadInShowsEveryDigitOfATextSlightlyTooWide) {
    const struct {
        int area, width, firstBlank, lead;
    } cases[] = {
        {49, 51, 2, 2},   // "100" in the shown number's 49 pixels
        {49, 50, 2, 1},   // one pixel too wide: one pixel of the blank
        {49, 49, 2, 0},   // fits
        {49, 60, 2, 2},   // far too wide: the blank only, the end cut as before
        {49, 51, -1, 0},  // a glyph that overhangs has no blank to hide
        {0, 51, 2, 0},    // arrows only: no text area
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLeadIn(c.area, c.width, c.firstBlank), c.lead) << c.area << " " << c.width << " " << c.firstBlank;
}

}  // namespace
}  // namespace ponzo
