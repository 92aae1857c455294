// The spinners' arrow buttons under the real pointer, the background field typed
// digit by digit, and the choice of the figure kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "driver.h"
#include "stimuli.h"

namespace e2e {
namespace {

const QRect kImage1Rect(at::kImage1, QSize(400, 400));

std::string Coord(int v) { return std::to_string(v); }

TEST(ArrowButtons, AClickStepsOnce) {
    App app;
    const QImage start = app.Shot();
    // Each step checked against the whole comparison, so a double step, a step of
    // the other spinner or a wrong direction all show.
    const struct {
        QPoint arrow;
        Comparison after;
    } steps[] = {
        {at::kUpperUp, {.upper = 101}},
        {at::kLowerDown, {.upper = 101, .lower = 99}},
        {at::kUpperDown, {.upper = 100, .lower = 99}},
        {at::kLowerUp, {.upper = 100, .lower = 100}},
    };
    for (const auto& step : steps) {
        const QImage expected = ComparisonImage(step.after);
        app.Click(step.arrow);
        app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage2, expected).empty(); });
        std::this_thread::sleep_for(250ms);  // a second step would come now
        const QImage shot = app.Shot();
        EXPECT_EQ(Mismatch(shot, at::kImage2, expected), "")
            << "after a click at " << step.arrow.x() << "," << step.arrow.y();
        EXPECT_TRUE(SameRegion(start, shot, kImage1Rect));
    }
}

TEST(ArrowButtons, AHoldRepeatsAfterAPause) {
    App app;
    // One xdotool process, so the hold lasts one second whatever it costs to start.
    app.Chain({"mousemove", "--window", app.Window(), Coord(at::kUpperUp.x()), Coord(at::kUpperUp.y()),
               "mousedown", "1", "sleep", "1", "mouseup", "1"});
    std::this_thread::sleep_for(400ms);
    const QImage shot = app.Shot();
    // At 400 ms, then every 100 ms (6 more), and one on the release: 8 steps; a
    // busy machine may shift a tick either way.
    const int steps = BarLength(shot, at::kImage2, 170) - 100;
    RecordProperty("steps", steps);
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 10);
    EXPECT_EQ(Mismatch(shot, at::kImage2, ComparisonImage({.upper = 100 + steps})), "");
}

TEST(ArrowButtons, AReleaseAwayFromTheButtonAddsNone) {
    App app;
    // Pressed, dragged off at once and released there after the first repeat would
    // have fired: no step at all.
    app.Chain({"mousemove", "--window", app.Window(), Coord(at::kUpperUp.x()), Coord(at::kUpperUp.y()),
               "mousedown", "1", "mousemove", "--window", app.Window(), "600", "300", "sleep", "0.7",
               "mouseup", "1"});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Mismatch(app.Shot(), at::kImage2, ComparisonImage({})), "");
}

TEST(BackgroundField, EachTypedDigitStartsATrialAndKeepsTheFocus) {
    App app;
    app.Click(at::kEdit6);
    app.Key("ctrl+a");
    // A digit that went to the upper spinner instead would change the upper bar and
    // leave the background as it was.
    for (const auto& [digit, grey] : {std::pair{"1", 1}, std::pair{"2", 12}, std::pair{"8", 128}}) {
        app.Key(digit);
        const QImage expected = ComparisonImage({.grey = grey});
        const QImage shot =
            app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage2, expected).empty(); });
        EXPECT_EQ(Mismatch(shot, at::kImage2, expected), "") << "after typing " << digit;
        EXPECT_EQ(shot.pixel(at::kImage1 + QPoint(5, 5)), qRgb(grey, grey, grey)) << "test background";
    }
}

TEST(FigureKind, SolidLineDrawsTheTriangleOutline) {
    App app;
    app.Click(at::kSolidLine);
    const QImage shot = app.ShotWhen([](const QImage& s) { return Mismatch(s, at::kImage1, OutlinePixel).empty(); });
    EXPECT_EQ(Mismatch(shot, at::kImage1, OutlinePixel), "");
    // Both slanted sides are drawn on every row between apex and base.
    const auto blackNear = [&shot](double x, int y) {
        for (int c = static_cast<int>(std::floor(x)) - 1; c <= static_cast<int>(std::ceil(x)) + 1; ++c)
            if ((shot.pixel(at::kImage1 + QPoint(c, y)) & 0xffffffu) == 0) return true;
        return false;
    };
    std::string gaps;
    for (int y = 100; y <= 300; ++y) {
        if (!blackNear(200 - (y - 100) / 2.0, y)) gaps += " left:" + std::to_string(y);
        if (!blackNear(200 + (y - 100) / 2.0, y)) gaps += " right:" + std::to_string(y);
    }
    EXPECT_EQ(gaps, "") << "rows where a side is missing";
    EXPECT_EQ(Mismatch(shot, at::kImage2, ComparisonImage({})), "");

    // The choice ran a next trial, which leaves the focus in the upper spinner.
    app.Key("Up");
    const QImage expected = ComparisonImage({.upper = 101});
    const QImage stepped = app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage2, expected).empty(); });
    EXPECT_EQ(Mismatch(stepped, at::kImage2, expected), "");
}

// The focus enters the kind group on its selected item from either direction,
// also after the kind has changed, so an arrow key always chooses the other kind.
TEST(FigureKind, TheKeyboardEntersTheGroupOnTheSelectedItem) {
    App app;
    // From the upper spinner, where every change of kind leaves the focus: Shift+Tab
    // x 6 passes Edit6, Edit5, Edit1, Button1 and BitBtn1; Tab x 11 passes the nine
    // controls from SpinEdit2 to Edit8. Each row starts from the kind the row before
    // chose; a click on the other item comes in between.
    const struct {
        const char* keys;
        int presses;
        const char* arrow;
        bool outline;  // the kind the arrow must choose
    } rounds[] = {
        {"shift+Tab", 6, "Down", true},  {"Tab", 11, "Down", false}, {"Tab", 11, "Up", true},
        {"shift+Tab", 6, "Up", false},   {nullptr, 0, nullptr, true}, {"Tab", 11, "Down", false},
    };
    for (const auto& round : rounds) {
        if (round.keys) {
            app.Key(round.keys, round.presses);
            app.Key(round.arrow);
        } else {
            app.Click(at::kSolidLine);
        }
        const Expectation figure = round.outline ? OutlinePixel : NotchedDiscPixel;
        const QImage shot = app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage1, figure).empty(); });
        ASSERT_EQ(Mismatch(shot, at::kImage1, figure), "")
            << (round.keys ? std::to_string(round.presses) + " x " + round.keys + ", " + round.arrow
                           : std::string("a click on the outline item"));
    }
}

}  // namespace
}  // namespace e2e
