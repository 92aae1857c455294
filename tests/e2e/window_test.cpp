// The window as it opens, a whole trial from the keyboard, the tab order and a
// scaled display.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "driver.h"
#include "stimuli.h"

namespace e2e {
namespace {

const QRect kImage1Rect(at::kImage1, QSize(400, 400));
const QRect kImage2Rect(at::kImage2, QSize(400, 400));

bool BarsAre(const QImage& shot, int upper, int lower) {
    return BarLength(shot, at::kImage2, 170) == upper && BarLength(shot, at::kImage2, 250) == lower;
}

TEST(StartUp, ShowsTheWindowAndBothStimuli) {
    App app;
    const std::string geometry = Xdo({"getwindowgeometry", app.Window()});
    EXPECT_NE(geometry.find("Geometry: 1007x693"), std::string::npos) << geometry;

    const QImage shot = app.Shot();
    ASSERT_EQ(shot.size(), QSize(1007, 693));
    EXPECT_EQ(shot.pixel(500, 200), qRgb(192, 192, 192)) << "the silver between the images";
    EXPECT_EQ(Mismatch(shot, at::kImage1, NotchedDiscPixel), "");
    EXPECT_EQ(Mismatch(shot, at::kImage2, ComparisonImage({})), "");

    // The saved raster is the one on screen, curved edges included; the default
    // Windows path stands for HOME.
    app.Click(at::kSave);
    const auto saved = app.Home() / "stimulus.bmp";
    ASSERT_TRUE(WaitForFile(saved, 480054)) << "no 480054-byte file at " << saved;
    const SavedBmp bmp = ReadBmp(saved);
    ASSERT_FALSE(bmp.image.isNull());
    EXPECT_EQ(Mismatch(shot, at::kImage1, bmp.image), "");
}

// The lowest label's box reaches two rows past the client area; its glyphs must end
// inside it. Seen in a taller window, where nothing cuts them, its last teal row is
// the client area's last row at the lowest, and the band looks as in the window of
// the designed size.
TEST(StartUp, TheLowestLabelEndsInsideTheClientArea) {
    App app;
    const QRect band(680, 676, 251, 19);  // Label32's box
    const QRect inside = band.intersected(QRect(0, 0, 1007, 693));
    const QImage designed = app.Shot();
    Xdo({"windowsize", app.Window(), "1007", "720"});
    const QImage taller = app.ShotWhen([](const QImage& s) { return s.height() == 720; });
    ASSERT_EQ(taller.height(), 720);
    const auto tealRow = [&taller](int y, const QRect& r) {
        for (int x = r.left(); x <= r.right(); ++x)
            if (taller.pixel(x, y) == qRgb(0, 128, 128)) return true;
        return false;
    };
    int last = -1;
    for (int y = band.top(); y <= band.bottom(); ++y)
        if (tealRow(y, band)) last = y;
    ASSERT_GE(last, band.top()) << "no text in the label";
    EXPECT_LE(last, 692) << "the label's last glyph row";
    EXPECT_TRUE(SameRegion(designed, taller, inside)) << "the label looks otherwise in the designed window";
}

TEST(StartUp, FocusIsInTheUpperSpinnerWithItsTextSelected) {
    App app;
    const QImage start = app.Shot();
    // A typed digit replaces the whole selected "100"; an Up key then steps it.
    app.Key("9");
    const QImage typed = app.ShotWhen([](const QImage& s) { return BarsAre(s, 9, 100); });
    EXPECT_EQ(Mismatch(typed, at::kImage2, ComparisonImage({.upper = 9})), "");
    app.Key("Up");
    const QImage stepped = app.ShotWhen([](const QImage& s) { return BarsAre(s, 10, 100); });
    EXPECT_EQ(Mismatch(stepped, at::kImage2, ComparisonImage({.upper = 10})), "");
    EXPECT_TRUE(SameRegion(start, stepped, kImage1Rect));
}

TEST(KeyboardTrial, AdjustShowHideAndNextTrial) {
    App app;
    const QImage start = app.Shot();
    const auto hiddenAsAtStart = [&start](const QImage& s) {
        return SameRegion(start, s, at::kUpperText) && SameRegion(start, s, at::kLowerText);
    };
    const auto shown = [&start](const QImage& s) {
        return !SameRegion(start, s, at::kUpperText) && !SameRegion(start, s, at::kLowerText);
    };

    app.Key("Up", 30);
    const QImage adjusted = app.ShotWhen([](const QImage& s) { return BarsAre(s, 130, 100); });
    EXPECT_EQ(Mismatch(adjusted, at::kImage2, ComparisonImage({.upper = 130})), "");
    EXPECT_TRUE(SameRegion(start, adjusted, kImage1Rect)) << "the test image must not change";
    EXPECT_TRUE(hiddenAsAtStart(adjusted)) << "the numbers must stay hidden";

    app.Click(at::kShowValues);
    const QImage revealed = app.ShotWhen(shown);
    ASSERT_TRUE(shown(revealed)) << "no number appeared in the spinners";
    EXPECT_NE(revealed.copy(at::kUpperText), revealed.copy(at::kLowerText)) << "130 and 100 drawn alike";

    app.Click(at::kHideValues);
    const QImage hidden = app.ShotWhen(hiddenAsAtStart);
    EXPECT_TRUE(hiddenAsAtStart(hidden));
    EXPECT_EQ(Mismatch(hidden, at::kImage2, ComparisonImage({.upper = 130})), "") << "hiding changes no length";

    app.Click(at::kShowValues);
    app.ShotWhen(shown);
    app.Click(at::kNextTrial);
    const QImage next = app.ShotWhen([&](const QImage& s) { return BarsAre(s, 100, 100) && hiddenAsAtStart(s); });
    EXPECT_TRUE(hiddenAsAtStart(next)) << "the next trial hides the numbers";
    EXPECT_EQ(Mismatch(next, at::kImage2, ComparisonImage({})), "");
    EXPECT_TRUE(SameRegion(start, next, kImage1Rect));

    // ...and gives the upper spinner the focus again.
    app.Key("Up");
    const QImage stepped = app.ShotWhen([](const QImage& s) { return BarsAre(s, 101, 100); });
    EXPECT_EQ(Mismatch(stepped, at::kImage2, ComparisonImage({.upper = 101})), "");
}

// From the focus at start-up (the upper spinner), n presses of a key and a typed
// 7 must change the field the tab order names, and nothing else.
struct TabCase {
    const char* key;
    int presses;
    const char* target;
    Comparison typed;      // the comparison right after the 7
    Comparison nextTrial;  // and after the next trial has read every field
    bool testImageChanges;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << c.presses << " x " << c.key << " -> " << c.target; }

class TabOrder : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabOrder, TypedDigitLandsInTheNamedField) {
    const TabCase& c = GetParam();
    const std::map<std::string, QRect> fields = {
        {"Edit7", {280, 504, 57, 27}}, {"Edit8", {280, 532, 57, 27}},  {"Edit2", {280, 572, 57, 27}},
        {"Edit1", {280, 608, 57, 27}}, {"Edit5", {280, 636, 57, 27}},  {"Edit6", {280, 664, 57, 27}},
        {"Edit3", {680, 644, 249, 27}}, {"Edit4", {524, 656, 57, 27}}, {"Edit13", {584, 656, 57, 27}},
    };

    App app;
    const QImage start = app.Shot();
    app.Key(c.key, c.presses);
    app.Key("7");
    const QImage expectedTyped = ComparisonImage(c.typed);
    const QImage typed = app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage2, expectedTyped).empty(); });
    EXPECT_EQ(Mismatch(typed, at::kImage2, expectedTyped), "") << "right after typing";

    // The next trial reads all fields and leaves the focus in the hidden spinner,
    // so no caret shows in the fields compared.
    app.Click(at::kNextTrial);
    const QImage expectedNext = ComparisonImage(c.nextTrial);
    app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage2, expectedNext).empty(); });
    std::this_thread::sleep_for(300ms);
    const QImage after = app.Shot();
    EXPECT_EQ(Mismatch(after, at::kImage2, expectedNext), "") << "after the next trial";
    EXPECT_EQ(!SameRegion(start, after, kImage1Rect), c.testImageChanges);
    for (const auto& [name, rect] : fields)
        EXPECT_EQ(SameRegion(start, after, rect), name != c.target) << name;
}

INSTANTIATE_TEST_SUITE_P(
    FromUpperSpinner, TabOrder,
    ::testing::Values(TabCase{"Tab", 1, "SpinEdit2", {.lower = 7}, {}, false},
                      TabCase{"Tab", 4, "Edit4", {}, {}, false},
                      TabCase{"Tab", 7, "Edit2", {}, {.upper = 7, .lower = 7}, true},
                      TabCase{"Tab", 10, "Edit8", {}, {.lowerRow = 7}, true},
                      TabCase{"shift+Tab", 1, "Edit6", {.grey = 7}, {.grey = 7}, true},
                      TabCase{"shift+Tab", 3, "Edit1", {}, {}, true},
                      // Round the end of the order: Button1, BitBtn1, the selected radio item.
                      TabCase{"shift+Tab", 7, "Edit8", {}, {.lowerRow = 7}, true}));

// Finds the comparison's 400-pixel frame: the first row with a black run of
// exactly that length.
std::optional<QPoint> FindFrame(const QImage& shot) {
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width();) {
            int run = 0;
            while (x + run < shot.width() && (shot.pixel(x + run, y) & 0xffffffu) == 0) ++run;
            if (run == 400) return QPoint(x, y);
            x += run + 1;
        }
    return std::nullopt;
}

TEST(ScaledDisplay, ImagesStayOneToOneInScreenPixels) {
    std::istringstream screen(Xdo({"getdisplaygeometry"}));
    int width = 0, height = 0;
    screen >> width >> height;
    if (width < 2100 || height < 1450) GTEST_SKIP() << "the screen is too small for a window scaled by 2";

    App app(2);
    const QImage shot = app.Shot();
    ASSERT_EQ(shot.size(), QSize(2014, 1386)) << "the window is not scaled";
    const std::optional<QPoint> frame = FindFrame(shot);
    ASSERT_TRUE(frame) << "no 400-pixel frame on screen";
    EXPECT_EQ(Mismatch(shot, *frame, ComparisonImage({})), "");
    EXPECT_EQ(BarLength(shot, *frame, 170), 100);
    // The test image sits where the scaled layout puts it, also unscaled.
    EXPECT_EQ(Mismatch(shot, *frame - 2 * (at::kImage2 - at::kImage1), NotchedDiscPixel), "");
}

}  // namespace
}  // namespace e2e
