// The pixel rules of the canvas and the helpers shared by both stimuli.
#include "stimulus/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster_helpers.h"
#include "stimulus/helpers.h"

namespace ponzo {
namespace {

using namespace ponzo::test;

// Colour values for the pen and brush that are easy to tell apart.
constexpr TColor kPenRed = 0x0000FF;
// The low byte of a TColor is red and the third byte is blue, the reverse of the usual web order,
// so 0xFF0000 comes out on the raster as kBlue and 0x0000FF as kRed.
constexpr TColor kBrushBlue = 0xFF0000;

// A fresh raster and canvas on the heap (the raster is 480 kB).
class CanvasTest : public ::testing::Test {
protected:
    // Declared before canvas_ because members are initialised in declaration order and canvas_ is
    // built from *raster_. Swapping the two would dereference a pointer that has not been set yet.
    std::unique_ptr<Raster> raster_ = std::make_unique<Raster>();
    Canvas canvas_{*raster_};
    const Raster& R() const { return *raster_; }
};

// ---------------------------------------------------------------------------
// RoundHalf and GreyColor.

TEST(RoundHalf, HalvesRoundToEvenNeighbour) {
    // The argument is the number to be halved, so an odd n lies exactly between two integers and
    // the even one wins: 3 gives 1.5 and goes up to 2, while 5 gives 2.5 and goes down to 2. The
    // negative cases mirror this: -3 gives -1.5 and goes to -2, -101 gives -50.5 and goes to -50.
    EXPECT_EQ(RoundHalf(0), 0);
    EXPECT_EQ(RoundHalf(1), 0);
    EXPECT_EQ(RoundHalf(2), 1);
    EXPECT_EQ(RoundHalf(3), 2);
    EXPECT_EQ(RoundHalf(5), 2);
    EXPECT_EQ(RoundHalf(7), 4);
    EXPECT_EQ(RoundHalf(99), 50);
    EXPECT_EQ(RoundHalf(100), 50);
    EXPECT_EQ(RoundHalf(101), 50);
    EXPECT_EQ(RoundHalf(103), 52);
    EXPECT_EQ(RoundHalf(-1), 0);
    EXPECT_EQ(RoundHalf(-3), -2);
    EXPECT_EQ(RoundHalf(-100), -50);
    EXPECT_EQ(RoundHalf(-101), -50);
    EXPECT_EQ(RoundHalf(-103), -52);
}

TEST(RoundHalf, ExtremeValues) {
    // Adding one to n before halving would overflow here, so the ends of the range need a rule
    // that never leaves 32 bits on the way. The two odd values near INT32_MAX round in opposite
    // directions, which a plain round-up or round-down would miss.
    EXPECT_EQ(RoundHalf(INT32_MAX), 1073741824);       // 1073741823.5
    EXPECT_EQ(RoundHalf(INT32_MAX - 2), 1073741822);   // 1073741822.5
    EXPECT_EQ(RoundHalf(INT32_MIN), -1073741824);
    EXPECT_EQ(RoundHalf(INT32_MIN + 1), -1073741824);  // -1073741823.5
}

TEST(RoundHalf, MatchesNearbyIntEverywhereNearZero) {
    // The division by 2.0 is exact in a double for these values, and nearbyint rounds ties to even
    // in the default floating-point rounding mode. The test relies on that mode being in force.
    for (std::int32_t n = -1000; n <= 1000; ++n)
        EXPECT_EQ(RoundHalf(n), static_cast<std::int32_t>(std::nearbyint(n / 2.0))) << n;
}

TEST(GreyColor, GreyLevels) {
    // 65793 is 0x010101, so multiplying a level from 0 to 255 by it copies the level into all
    // three colour bytes without a carry between them.
    EXPECT_EQ(GreyColor(0), 0);
    EXPECT_EQ(GreyColor(1), 0x010101);
    EXPECT_EQ(GreyColor(128), 0x808080);
    EXPECT_EQ(GreyColor(255), 0xFFFFFF);
    EXPECT_EQ(ResolveColor(GreyColor(0)), kBlack);
    EXPECT_EQ(ResolveColor(GreyColor(255)), kWhite);
}

TEST(GreyColor, WrapsWithoutClamping) {
    // One step past the top level, each byte carries into the next: 256 * 65793 is 0x01010100.
    // Red, the low byte, falls to 0, green and blue become 1, and the top byte has no effect on
    // the resolved colour.
    EXPECT_EQ(GreyColor(256), 256 * 65793);
    EXPECT_EQ(GreyColor(256), 0x01010100);
    EXPECT_EQ(ResolveColor(GreyColor(256)), (Rgb{0x00, 0x01, 0x01}));
    // In 32 bits -65793 is 0xFFFEFEFF. Its top bit is set, so ResolveColor takes it as a system
    // colour and looks at the low byte instead of reading red, green and blue.
    EXPECT_EQ(GreyColor(-1), -65793);
    EXPECT_LT(GreyColor(-1), 0);
    EXPECT_EQ(GreyColor(-1) & 0xFF, 0xFF);             // system colour index 255
    EXPECT_EQ(ResolveColor(GreyColor(-1)), kBlack);    // no entry: black
    EXPECT_EQ(GreyColor(INT32_MAX), 0x7FFEFEFF);       // 65793 * (2^31 - 1) mod 2^32
    // An odd factor times 2^31 leaves 2^31 modulo 2^32, since the even part of the factor
    // contributes whole multiples of 2^32. The result is therefore INT32_MIN again.
    EXPECT_EQ(GreyColor(INT32_MIN), INT32_MIN);        // 65793 is odd
}

TEST(GreyColor, AgreesWithWrappedProduct) {
    // The values lie on both sides of the 0 to 255 range and each fits in 32 bits, so the cast to
    // the argument type loses nothing.
    for (std::int64_t g : {-70000LL, -65536LL, -256LL, -2LL, 300LL, 1000LL, 65535LL, 100000LL, 2147483646LL}) {
        // The product is formed in 64 bits, where the largest value here is about 1.4 * 10^14 and
        // cannot overflow. The mask then keeps the low 32 bits, which is what wrapping arithmetic
        // must yield. Comparing as unsigned avoids any question of sign.
        const auto wrapped = static_cast<std::uint32_t>(static_cast<std::uint64_t>(g * 65793) & 0xFFFFFFFFu);
        EXPECT_EQ(static_cast<std::uint32_t>(GreyColor(static_cast<std::int32_t>(g))), wrapped) << g;
    }
}

// ---------------------------------------------------------------------------
// Rectangle.

TEST_F(CanvasTest, NewRasterIsWhite) { EXPECT_TRUE(RasterIsUniform(R(), kWhite)); }

// One rectangle case: the pen and brush (nothing for a clear style), the raster's
// colour before, the calls, and the colour every pixel must have after them.
struct RectangleCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // std::nullopt selects psClear or bsClear in the test body; a value sets the colour.
    std::optional<TColor> pen, brush;
    Rgb before;
    // Each entry is left, top, right, bottom in the order Rectangle takes them. Calls run one
    // after another on the same raster, so expected describes their combined result.
    std::vector<std::array<std::int32_t, 4>> calls;
    // Asked for each pixel of the raster, so it must also give the colour of pixels the calls
    // leave alone, normally the same as before.
    std::function<Rgb(int x, int y)> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RectangleCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const RectangleCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from CanvasTest.
class RectangleTest : public CanvasTest, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(RectangleTest, PaintsExactlyThesePixels) {
    const RectangleCase& c = GetParam();
    // Comes before the drawing because it overwrites the whole raster.
    FillRaster(*raster_, c.before);
    if (c.pen)
        canvas_.SetPenColor(*c.pen);
    else
        canvas_.SetPenStyle(PenStyle::psClear);
    if (c.brush)
        canvas_.SetBrushColor(*c.brush);
    else
        canvas_.SetBrushStyle(BrushStyle::bsClear);
    for (const auto& [left, top, right, bottom] : c.calls) canvas_.Rectangle(left, top, right, bottom);
    // The lambda wraps a plain colour in an optional and so never yields nullopt, the value other
    // tests use to leave a pixel out. No pixel escapes the comparison here.
    EXPECT_TRUE(RasterMatches(R(), [&](int x, int y) -> std::optional<Rgb> { return c.expected(x, y); }));
}

// Columns x0..x1 and rows y0..y1, all inclusive.
bool In(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

INSTANTIATE_TEST_SUITE_P(
    Canvas, RectangleTest,
    ::testing::Values(
        RectangleCase{"SolidPenOutlineAndSolidBrushInside", kPenRed, kBrushBlue, kWhite, {{10, 20, 30, 40}},
                      [](int x, int y) {
                          // Right and bottom are exclusive: the box 10, 20, 30, 40 covers columns
                          // 10 to 29 and rows 20 to 39. A clear pen takes away one more column and
                          // row, which is why the next case ends at 28 and 38 and why it takes 401
                          // to fill all 400 columns.
                          if (!In(x, y, 10, 20, 29, 39)) return kWhite;
                          return x == 10 || x == 29 || y == 20 || y == 39 ? kRed : kBlue;
                      }},
        RectangleCase{"ClearPenFillsWithoutLastColumnAndRow", std::nullopt, kBrushBlue, kWhite, {{10, 20, 30, 40}},
                      [](int x, int y) { return In(x, y, 10, 20, 28, 38) ? kBlue : kWhite; }},
        RectangleCase{"ClearPen401FillsWholeRaster", std::nullopt, kBrushBlue, kWhite, {{0, 0, 401, 401}},
                      [](int, int) { return kBlue; }},
        RectangleCase{"ClearPen400LeavesLastColumnAndRow", std::nullopt, kBrushBlue, kWhite, {{0, 0, 400, 400}},
                      [](int x, int y) { return x == 399 || y == 399 ? kWhite : kBlue; }},
        RectangleCase{"SolidPen400RingAndBrush", kPenRed, kBrushBlue, kWhite, {{0, 0, 400, 400}},
                      [](int x, int y) { return x == 0 || x == 399 || y == 0 || y == 399 ? kRed : kBlue; }},
        RectangleCase{"ClearBrushPaintsOnlyOutline", kPenRed, std::nullopt, kGreen, {{100, 100, 200, 150}},
                      [](int x, int y) {
                          // The green start colour separates pixels left untouched from pixels
                          // painted white. With a clear brush the inside must keep that green.
                          const bool ring = In(x, y, 100, 100, 199, 149) && (x == 100 || x == 199 || y == 100 || y == 149);
                          return ring ? kRed : kGreen;
                      }},
        RectangleCase{"ClearPenAndClearBrushPaintsNothing", std::nullopt, std::nullopt, kWhite, {{0, 0, 401, 401}},
                      [](int, int) { return kWhite; }},
        RectangleCase{"ZeroWidthOrHeightPaintsNothing", kPenRed, kBrushBlue, kWhite, {{50, 50, 50, 100}, {50, 50, 100, 50}},
                      [](int, int) { return kWhite; }},
        RectangleCase{"OnePixelWideIsAllOutline", kPenRed, kBrushBlue, kWhite, {{10, 10, 11, 20}},
                      [](int x, int y) { return In(x, y, 10, 10, 10, 19) ? kRed : kWhite; }},
        // Top and left edges outside, then bottom and right edges outside.
        RectangleCase{"IsClippedSilently", kPenRed, kBrushBlue, kWhite, {{-10, -10, 5, 5}, {395, 395, 410, 410}},
                      [](int x, int y) {
                          // The box from -10 to 5 has its left and top edges off the raster, so
                          // only its last column and row, both 4, show the pen. Clipping must not
                          // draw a new outline along the raster's own edge: pixel (0, 0) is brush
                          // blue.
                          if (x <= 4 && y <= 4) return x == 4 || y == 4 ? kRed : kBlue;
                          // Here the right and bottom edges would lie at 409, off the raster, so
                          // the red shows only at 395 and the blue runs on to column and row 399.
                          if (x >= 395 && y >= 395) return x == 395 || y == 395 ? kRed : kBlue;
                          return kWhite;
                      }},
        RectangleCase{"FarOutsidePaintsNothing", kPenRed, kBrushBlue, kWhite,
                      {{400, 0, 500, 400}, {0, 400, 400, 500}, {-100, 0, 0, 400}, {0, -100, 400, 0}},
                      [](int, int) { return kWhite; }},
        // clNone's pen paints white; the brush is the button face's system colour.
        RectangleCase{"PaintsExactColoursOfNonRgbValues", clNone, static_cast<TColor>(0x8000000F), kBlack,
                      {{0, 0, 400, 400}},
                      [](int x, int y) {
                          // The raster starts black so that the white ring can only have come from
                          // the pen. On a white raster a pen that painted nothing would pass as
                          // well.
                          return x == 0 || x == 399 || y == 0 || y == 399 ? kWhite : Rgb{192, 192, 192};
                      }}),
    [](const ::testing::TestParamInfo<RectangleCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Brush rule.

TEST_F(CanvasTest, SetBrushColorMakesClearBrushSolid) {
    canvas_.SetBrushStyle(BrushStyle::bsClear);
    ASSERT_EQ(canvas_.GetBrushStyle(), BrushStyle::bsClear);
    canvas_.SetBrushColor(kBrushBlue);
    EXPECT_EQ(canvas_.GetBrushStyle(), BrushStyle::bsSolid);
    EXPECT_EQ(canvas_.BrushColor(), kBrushBlue);
    // With a clear pen the fill stops one short, so the box goes to 401 to let one uniform-colour
    // check cover the whole raster.
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.Rectangle(0, 0, 401, 401);
    EXPECT_TRUE(RasterIsUniform(R(), kBlue));
}

TEST_F(CanvasTest, SetBrushColorToSameColourAlsoMakesItSolid) {
    canvas_.SetBrushColor(kBrushBlue);
    canvas_.SetBrushStyle(BrushStyle::bsClear);
    // The colour does not change in this call, yet the style must. A setter that returns early on
    // an equal colour would leave the brush clear and fail here.
    canvas_.SetBrushColor(kBrushBlue);
    EXPECT_EQ(canvas_.GetBrushStyle(), BrushStyle::bsSolid);
}

// ---------------------------------------------------------------------------
// Ellipse.

// The disc of the apex: box (150,50,250,150), so l+r-1 = 399 and t+b-1 = 199.
class DiscTest : public CanvasTest {
protected:
    // Runs before each DiscTest case, so those tests only read the raster. The box covers columns
    // 150 to 249 and rows 50 to 149, which puts the centre on the corner shared by four pixels, at
    // (200, 100).
    void SetUp() override {
        canvas_.SetPenStyle(PenStyle::psClear);
        canvas_.SetBrushColor(clBlack);
        canvas_.Ellipse(150, 50, 250, 150);
    }
};

TEST_F(DiscTest, CentrePixelsPainted) {
    for (int x : {199, 200})
        for (int y : {99, 100}) EXPECT_EQ(R().Pixel(x, y), kBlack) << x << "," << y;
}

TEST_F(DiscTest, TouchesAllFourSidesOfItsBox) {
    // Columns 150 and 249 and rows 50 and 149 are the outermost ones of the box. An ellipse with a
    // clear pen thus reaches its last column and row, whereas a rectangle with a clear pen stops
    // one short of them.
    EXPECT_EQ(R().Pixel(150, 99), kBlack);
    EXPECT_EQ(R().Pixel(249, 100), kBlack);
    EXPECT_EQ(R().Pixel(199, 50), kBlack);
    EXPECT_EQ(R().Pixel(200, 149), kBlack);
}

TEST_F(DiscTest, CornersOfBoxNotPainted) {
    for (int x : {150, 151, 248, 249})
        for (int y : {50, 51, 148, 149}) EXPECT_EQ(R().Pixel(x, y), kWhite) << x << "," << y;
}

TEST_F(DiscTest, NothingOutsideTheBox) {
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        if (x >= 150 && x <= 249 && y >= 50 && y <= 149) return std::nullopt;
        return kWhite;
    }));
}

TEST_F(DiscTest, OnlyBrushColourNoOutline) {
    EXPECT_EQ(CountPixels(R(), [](int, int, Rgb c) { return !(c == kBlack) && !(c == kWhite); }), 0);
}

TEST_F(DiscTest, SymmetricLeftRightAndTopBottom) {
    for (int y = 50; y < 150; ++y)
        for (int x = 150; x < 250; ++x) {
            // Column x mirrors to 150 + 249 - x = 399 - x, and row y to 50 + 149 - y = 199 - y.
            // Column 150 is compared with 249, and 199 with 200. ASSERT stops at the first
            // mismatch, so a lopsided disc does not report thousands of pixels.
            ASSERT_EQ(R().Pixel(x, y), R().Pixel(399 - x, y)) << "left/right at " << x << "," << y;
            ASSERT_EQ(R().Pixel(x, y), R().Pixel(x, 199 - y)) << "top/bottom at " << x << "," << y;
        }
}

TEST_F(DiscTest, RoundLikeItsInscribedCircle) {
    // Away from the circle itself, pixel centres inside are painted, outside not.
    int checked = 0;
    EXPECT_TRUE(RasterMatches(
        R(),
        [](int x, int y) -> std::optional<Rgb> {
            // Pixel (x, y) is judged by its centre, half a pixel in from its corner, against a
            // circle of radius 50 around (200, 100).
            const double d = std::hypot(x + 0.5 - 200.0, y + 0.5 - 100.0);
            // Pixels within one unit of the circle may go either way, because the exact choice
            // along the rim is a matter of rasterising and not of roundness.
            if (std::abs(d - 50.0) < 1.0) return std::nullopt;
            return d < 50.0 ? kBlack : kWhite;
        },
        &checked));
    // Guards against a tolerance that skips too much. The ring between radii 49 and 51 has an area
    // of about 628, so roughly 159370 of the 160000 pixels should have been compared.
    EXPECT_GT(checked, 159000);
}

TEST_F(CanvasTest, EllipseSolidPenOutlineAroundBrush) {
    canvas_.SetPenColor(kPenRed);
    canvas_.SetBrushColor(kBrushBlue);
    canvas_.Ellipse(150, 50, 250, 150);
    // The colours at the centre and at the four side points show that the outline lies inside the
    // box, on the same outermost pixels that the brush reaches when the pen is clear.
    EXPECT_EQ(R().Pixel(200, 100), kBlue);
    EXPECT_EQ(R().Pixel(150, 99), kRed);
    EXPECT_EQ(R().Pixel(249, 100), kRed);
    EXPECT_EQ(R().Pixel(199, 50), kRed);
    EXPECT_EQ(R().Pixel(200, 149), kRed);
    EXPECT_EQ(R().Pixel(150, 50), kWhite);
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        if (x >= 150 && x <= 249 && y >= 50 && y <= 149) return std::nullopt;
        return kWhite;
    }));
    // Every row of the figure starts and ends with an outline pixel.
    for (int y = 50; y < 150; ++y) {
        const auto painted = ColumnsNotOfColor(R(), y, kWhite);
        // Must be an ASSERT: front() and back() below are undefined on an empty vector.
        ASSERT_FALSE(painted.empty()) << y;
        EXPECT_EQ(R().Pixel(painted.front(), y), kRed) << y;
        EXPECT_EQ(R().Pixel(painted.back(), y), kRed) << y;
    }
}

TEST_F(CanvasTest, EllipseWithZeroWidthOrHeightPaintsNothing) {
    canvas_.SetPenColor(kPenRed);
    canvas_.SetBrushColor(kBrushBlue);
    // Zero width, zero height and both at once. A solid pen is used on purpose, since an outline
    // drawn for an empty box would show as red pixels.
    canvas_.Ellipse(100, 100, 100, 200);
    canvas_.Ellipse(100, 100, 200, 100);
    canvas_.Ellipse(0, 0, 0, 0);
    EXPECT_TRUE(RasterIsUniform(R(), kWhite));
}

TEST_F(CanvasTest, EllipseClearPenAndClearBrushPaintsNothing) {
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.SetBrushStyle(BrushStyle::bsClear);
    canvas_.Ellipse(0, 0, 400, 400);
    EXPECT_TRUE(RasterIsUniform(R(), kWhite));
}

TEST_F(CanvasTest, EllipsePartlyOutsideIsClipped) {
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.SetBrushColor(clBlack);
    // The centre falls on the raster's corner (0, 0), so just the lower right quarter is visible.
    // Its last column and row are 49, while pixel (49, 49) is about 70 units from the centre and
    // stays outside the radius of 50.
    canvas_.Ellipse(-50, -50, 50, 50);  // quarter disc in the top-left corner
    EXPECT_EQ(R().Pixel(0, 0), kBlack);
    EXPECT_EQ(R().Pixel(0, 49), kBlack);
    EXPECT_EQ(R().Pixel(49, 0), kBlack);
    EXPECT_EQ(R().Pixel(49, 49), kWhite);
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        if (x < 50 && y < 50) return std::nullopt;
        return kWhite;
    }));
}

// ---------------------------------------------------------------------------
// Polygon.

class TriangleTest : public CanvasTest {
protected:
    // Draws with whatever pen and brush the test has set, so it must be called after them. The
    // apex is at the top in the middle, the base is the horizontal side on row 300, and the list
    // is closed from the last vertex back to the first.
    void Paint() { canvas_.Polygon({{200, 100}, {100, 300}, {300, 300}}); }
};

TEST_F(TriangleTest, ClearPenFillStaysInsideColumns100To299Rows100To299) {
    FillRaster(*raster_, kGreen);
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.SetBrushColor(clBlack);
    Paint();
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        // The vertices reach column 300 and row 300, but a fill without an outline leaves out the
        // right and bottom boundary, so 299 is the last of each.
        if (x >= 100 && x <= 299 && y >= 100 && y <= 299) return std::nullopt;
        return kGreen;
    }));
    EXPECT_EQ(ColumnsNotOfColor(R(), 300, kGreen), std::vector<int>{}) << "row 300 stays as it was";
    EXPECT_EQ(R().Pixel(200, 200), kBlack);
    EXPECT_EQ(R().Pixel(150, 250), kBlack);
    EXPECT_EQ(R().Pixel(200, 150), kBlack);
    EXPECT_EQ(R().Pixel(250, 250), kBlack);
    EXPECT_EQ(R().Pixel(200, 298), kBlack);
    // On row 200 the sides stand at columns 150 and 250, which puts 120 and 280 well outside the
    // triangle though still inside its bounding box.
    EXPECT_EQ(R().Pixel(120, 200), kGreen);  // left of the left side
    EXPECT_EQ(R().Pixel(280, 200), kGreen);  // right of the right side
}

TEST_F(TriangleTest, ClearPenFillFollowsTheSides) {
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.SetBrushColor(clBlack);
    Paint();
    // Away from the slanted sides, pixel centres inside the triangle are filled.
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        const double px = x + 0.5, py = y + 0.5;
        // The left side runs through (200, 100) and (100, 300), where 2x + y = 500; the right side
        // runs through (200, 100) and (300, 300), where 2x - y = 300. Dividing by the square root
        // of 5, the length of the normal (2, 1), turns both expressions into distances in pixels.
        const double dLeft = (2 * px + py - 500) / std::sqrt(5.0);   // > 0 right of the left side
        const double dRight = (300 - 2 * px + py) / std::sqrt(5.0);  // > 0 left of the right side
        if (std::abs(dLeft) < 1.5 || std::abs(dRight) < 1.5) return std::nullopt;
        // No test for the top is needed: being right of the left side and left of the right side
        // together means py > 100. The base is not slanted and gets no tolerance, so row 299 with
        // its centre at 299.5 must be filled and row 300 must not.
        const bool inside = dLeft > 0 && dRight > 0 && py < 300;
        return inside ? kBlack : kWhite;
    }));
}

TEST_F(TriangleTest, SolidPenOutlinePaintsEveryVertexAndWholeBase) {
    canvas_.SetPenColor(kPenRed);
    canvas_.SetBrushColor(kBrushBlue);
    Paint();
    EXPECT_EQ(R().Pixel(200, 100), kRed);
    EXPECT_EQ(R().Pixel(100, 300), kRed);
    EXPECT_EQ(R().Pixel(300, 300), kRed);
    // The base includes both its end columns, 201 pixels. A single LineTo from one vertex to the
    // other would leave its end pixel out, so the closed outline has to cover it with the side
    // that starts there.
    EXPECT_EQ(ColumnsOfColor(R(), 300, kRed), Columns(100, 300));
    // Whatever is not red in row 300 must be white, so no brush colour has reached the base row.
    EXPECT_EQ(ColumnsNotOfColor(R(), 300, kRed), (ColumnsOfColor(R(), 300, kWhite)));
    EXPECT_EQ(R().Pixel(200, 200), kBlue);
}

TEST_F(TriangleTest, ClearBrushPaintsOnlyTheOutline) {
    FillRaster(*raster_, kGreen);
    canvas_.SetPenColor(kPenRed);
    canvas_.SetBrushStyle(BrushStyle::bsClear);
    Paint();
    EXPECT_EQ(R().Pixel(200, 100), kRed);
    EXPECT_EQ(R().Pixel(100, 300), kRed);
    EXPECT_EQ(R().Pixel(300, 300), kRed);
    EXPECT_EQ(ColumnsOfColor(R(), 300, kRed), Columns(100, 300));
    EXPECT_EQ(R().Pixel(200, 200), kGreen);
    EXPECT_EQ(R().Pixel(150, 250), kGreen);
    EXPECT_EQ(CountPixels(R(), [](int, int, Rgb c) { return !(c == kRed) && !(c == kGreen); }), 0);
    // Only pixels next to a side are painted, one or two per side and row.
    for (int y = 101; y < 300; ++y) {
        const auto painted = ColumnsOfColor(R(), y, kRed);
        // Fewer than two pixels would mean a gap in one of the sides. The upper limit of four
        // below allows two pixels per side on a row.
        ASSERT_GE(painted.size(), 2u) << "row " << y;
        EXPECT_LE(painted.size(), 4u) << "row " << y;
        // The sides move half a column per row: on row 200 they are at 150 and 250. Each painted
        // column must be within one of either side, which rules out stray pixels and any line
        // joining the two.
        const double leftX = 200 - (y - 100) / 2.0, rightX = 200 + (y - 100) / 2.0;
        for (int x : painted)
            EXPECT_TRUE(std::abs(x - leftX) <= 1.0 || std::abs(x - rightX) <= 1.0) << x << "," << y;
    }
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        // Unlike the fill without a pen, the outline does paint column 300 and row 300, so the box
        // allowed here is one larger.
        if (x >= 100 && x <= 300 && y >= 100 && y <= 300) return std::nullopt;
        return kGreen;
    }));
}

TEST_F(CanvasTest, PolygonEvenOddLeavesCentreOfStarUnfilled) {
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.SetBrushColor(clBlack);
    // A five-pointed star drawn in one stroke: its centre is crossed twice.
    canvas_.Polygon({{200, 50}, {288, 321}, {57, 153}, {343, 153}, {112, 321}});
    EXPECT_EQ(R().Pixel(200, 200), kWhite);  // centre pentagon
    EXPECT_EQ(R().Pixel(200, 100), kBlack);  // top point
    EXPECT_EQ(R().Pixel(100, 160), kBlack);  // left point
    EXPECT_EQ(R().Pixel(300, 160), kBlack);  // right point
}

TEST_F(CanvasTest, PolygonSquareLeavesRightAndBottomBoundaryUnfilled) {
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.SetBrushColor(kBrushBlue);
    canvas_.Polygon({{10, 20}, {30, 20}, {30, 40}, {10, 40}});
    // Right and bottom boundary not filled: columns 10..29, rows 20..39.
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        // The same corners given to Rectangle with a clear pen would fill only columns 10 to 28
        // and rows 20 to 38. Polygon drops the boundary once, Rectangle one more column and row.
        return (x >= 10 && x <= 29 && y >= 20 && y <= 39) ? kBlue : kWhite;
    }));
}

// ---------------------------------------------------------------------------
// MoveTo and LineTo.

TEST_F(CanvasTest, MoveToPaintsNothing) {
    canvas_.MoveTo(10, 10);
    EXPECT_EQ(canvas_.PenPos().x, 10);
    EXPECT_EQ(canvas_.PenPos().y, 10);
    EXPECT_TRUE(RasterIsUniform(R(), kWhite));
}

TEST_F(CanvasTest, LineToRightExcludesEndPixel) {
    canvas_.SetPenColor(kPenRed);
    canvas_.MoveTo(10, 5);
    canvas_.LineTo(20, 5);
    // Two questions about one row: which pixels changed at all, and which are red. Equal answers
    // mean that no pixel was painted in another colour.
    EXPECT_EQ(ColumnsNotOfColor(R(), 5, kWhite), Columns(10, 19));
    EXPECT_EQ(ColumnsOfColor(R(), 5, kRed), Columns(10, 19));
    EXPECT_EQ(ChangedRows(R(), Raster{}), std::vector<int>{5});
    // The pen position becomes the end point although that pixel was not painted, so a following
    // LineTo starts there.
    EXPECT_EQ(canvas_.PenPos().x, 20);
    EXPECT_EQ(canvas_.PenPos().y, 5);
}

TEST_F(CanvasTest, LineToLeftExcludesEndPixel) {
    canvas_.MoveTo(20, 5);
    canvas_.LineTo(10, 5);
    // The start is painted and the end is not, whatever the direction: going left from 20 to 10
    // covers 11 to 20, not 10 to 19.
    EXPECT_EQ(ColumnsNotOfColor(R(), 5, kWhite), Columns(11, 20));
    EXPECT_EQ(ChangedRows(R(), Raster{}), std::vector<int>{5});
}

TEST_F(CanvasTest, LineToSamePointPaintsNothing) {
    canvas_.MoveTo(20, 5);
    // Start and end are the same pixel, and the end is excluded, so the line is empty.
    canvas_.LineTo(20, 5);
    EXPECT_TRUE(RasterIsUniform(R(), kWhite));
}

TEST_F(CanvasTest, LineToVerticalExcludesEndPixel) {
    canvas_.MoveTo(5, 10);
    canvas_.LineTo(5, 20);
    canvas_.MoveTo(7, 20);
    canvas_.LineTo(7, 10);
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        // One line goes down and the other up, so that the excluded end is row 20 in column 5 and
        // row 10 in column 7. No pen is set here; the canvas starts with a solid black one.
        if (x == 5 && y >= 10 && y <= 19) return kBlack;
        if (x == 7 && y >= 11 && y <= 20) return kBlack;
        return kWhite;
    }));
}

TEST_F(CanvasTest, LineToDiagonalExcludesEndPixel) {
    canvas_.MoveTo(0, 0);
    canvas_.LineTo(10, 10);
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        // One pixel per row from (0, 0) to (9, 9). The end (10, 10) stays white, and a stair-step
        // with two pixels on a row would fail.
        return (x == y && x <= 9) ? kBlack : kWhite;
    }));
}

TEST_F(CanvasTest, LineToChainPaintsEachJoinOnce) {
    canvas_.MoveTo(10, 10);
    canvas_.LineTo(20, 10);
    canvas_.LineTo(20, 20);
    // The first segment stops at column 19 and leaves (20, 10) to the second, so a chain of
    // segments has no gap and only its final point is missing.
    EXPECT_EQ(R().Pixel(20, 10), kBlack);  // start of the second segment
    EXPECT_EQ(R().Pixel(20, 20), kWhite);  // end of the chain
    EXPECT_EQ(ColumnsNotOfColor(R(), 10, kWhite), Columns(10, 20));
}

TEST_F(CanvasTest, LineToWithClearPenOnlyMoves) {
    canvas_.SetPenStyle(PenStyle::psClear);
    canvas_.MoveTo(10, 5);
    canvas_.LineTo(300, 5);
    EXPECT_TRUE(RasterIsUniform(R(), kWhite));
    // A clear pen suppresses the painting but not the move.
    EXPECT_EQ(canvas_.PenPos().x, 300);
}

TEST_F(CanvasTest, LineToIsClippedSilently) {
    canvas_.MoveTo(-100, 5);
    canvas_.LineTo(500, 5);
    // Rows 400 and -1 lie just past the raster on either side. Painting there must do nothing at
    // all; a wrapped or clamped row would show up in the list of changed rows below.
    canvas_.MoveTo(-100, 400);
    canvas_.LineTo(500, 400);
    canvas_.MoveTo(-100, -1);
    canvas_.LineTo(500, -1);
    EXPECT_EQ(ColumnsNotOfColor(R(), 5, kWhite), Columns(0, 399));
    EXPECT_EQ(ChangedRows(R(), Raster{}), std::vector<int>{5});
}

// ---------------------------------------------------------------------------
// DrawCenteredBar: the columns a bar of each length covers.

struct BarCase {
    // Used as the test name, hence "lenMinus100" where a minus sign would not be allowed.
    const char* name;
    // May be zero or negative; a negative length draws the bar leftwards from its start.
    std::int32_t len;
    int first;  // first painted column, or -1 for none
    int last;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << "len " << c.len; }

class CenteredBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(CenteredBarTest, PaintsExactlyTheseColumnsOfItsRow) {
    const BarCase& c = GetParam();
    // With first at -1 the expected list is empty, and last is not read.
    const std::vector<int> expected = c.first < 0 ? std::vector<int>{} : Columns(c.first, c.last);
    // The first and last rows of the raster are included, so that an off-by-one in clipping shows.
    for (int y : {0, 170, 250, 399}) {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        canvas.SetPenColor(kPenRed);
        DrawCenteredBar(canvas, c.len, y);
        // Red columns and columns that are not white must be the same set, and ChangedRows below
        // confirms that no other row was touched.
        EXPECT_EQ(ColumnsOfColor(*raster, y, kRed), expected) << "row " << y;
        EXPECT_EQ(ColumnsNotOfColor(*raster, y, kWhite), expected) << "row " << y;
        const std::vector<int> changed = ChangedRows(*raster, Raster{});
        EXPECT_EQ(changed, expected.empty() ? std::vector<int>{} : std::vector<int>{y});
    }
}

// The bar starts at 200 - RoundHalf(len) and excludes its end. Length 103 starts at 200 - 52 = 148
// and ends before 251, giving 148 to 250. Length -100 starts at 250 and runs left to just before
// 150, giving 151 to 250. Length 401 starts at 0, and its last pixel, column 400, is clipped.
INSTANTIATE_TEST_SUITE_P(
    Canvas, CenteredBarTest,
    ::testing::Values(BarCase{"len100", 100, 150, 249}, BarCase{"len101", 101, 150, 250},
                      BarCase{"len103", 103, 148, 250}, BarCase{"len99", 99, 150, 248},
                      BarCase{"len3", 3, 198, 200}, BarCase{"len2", 2, 199, 200}, BarCase{"len1", 1, 200, 200},
                      BarCase{"len0", 0, -1, -1}, BarCase{"lenMinus100", -100, 151, 250},
                      BarCase{"lenMinus101", -101, 150, 250}, BarCase{"len401", 401, 0, 399},
                      BarCase{"len400", 400, 0, 399}, BarCase{"lenMinus1", -1, 200, 200},
                      BarCase{"len1000", 1000, 0, 399}, BarCase{"lenMax", INT32_MAX, 0, 399},
                      BarCase{"lenMin", INT32_MIN, 0, 399}),
    [](const ::testing::TestParamInfo<BarCase>& p) { return std::string(p.param.name); });

TEST(CenteredBar, RowOutsideRasterPaintsNothing) {
    // The values just outside the raster check the comparison itself, the extreme ones check that
    // no arithmetic on the row overflows.
    for (std::int32_t y : {-1, 400, 1000, -1000, INT32_MIN, INT32_MAX}) {
        for (std::int32_t len : {100, 401, -100, INT32_MAX, INT32_MIN}) {
            auto raster = std::make_unique<Raster>();
            Canvas canvas(*raster);
            DrawCenteredBar(canvas, len, y);
            EXPECT_TRUE(RasterIsUniform(*raster, kWhite)) << "row " << y << " len " << len;
        }
    }
}

TEST(CenteredBar, UsesPenColourAndLeavesPenAtEnd) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    canvas.SetPenColor(0x808080);
    DrawCenteredBar(canvas, 100, 170);
    EXPECT_EQ(ColumnsOfColor(*raster, 170, kGrey128), Columns(150, 249));
    // The bar is a MoveTo and a LineTo in effect: the pen rests on the excluded end, 150 + 100 =
    // 250, one past the last painted column.
    EXPECT_EQ(canvas.PenPos().x, 250);
    EXPECT_EQ(canvas.PenPos().y, 170);
}

// ---------------------------------------------------------------------------
// Every signed 32-bit argument is safe.

const std::vector<std::int32_t> kExtremes = {INT32_MIN, INT32_MIN + 1, -1, 0, 200, 399, 400, INT32_MAX - 1, INT32_MAX};

// Rectangles and ellipses paint nothing outside their box, whatever its corners.
TEST(CanvasExtremes, BoxesAnyArguments) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    canvas.SetPenColor(kPenRed);
    canvas.SetBrushColor(kBrushBlue);
    for (int shape = 0; shape < 2; ++shape)
        for (PenStyle pen : {PenStyle::psSolid, PenStyle::psClear}) {
            canvas.SetPenStyle(pen);
            for (auto l : kExtremes)
                for (auto t : kExtremes)
                    for (auto r : kExtremes)
                        for (auto b : kExtremes) {
                            // The raster is shared by all combinations to avoid an allocation for
                            // each, so it must be wiped before the next shape.
                            FillRaster(*raster, kWhite);
                            if (shape == 0)
                                canvas.Rectangle(l, t, r, b);
                            else
                                canvas.Ellipse(l, t, r, b);
                            // Corners may arrive in either order, hence min and max. The
                            // subtraction is done in 64 bits because the larger edge can itself be
                            // INT32_MIN, where taking one off would overflow a 32-bit value.
                            ASSERT_TRUE(UnchangedOutside(*raster, kWhite, std::min(l, r), std::min(t, b),
                                                         std::int64_t{std::max(l, r)} - 1,
                                                         std::int64_t{std::max(t, b)} - 1))
                                << (shape ? "ellipse " : "rectangle ") << l << " " << t << " " << r << " " << b;
                        }
        }
}

TEST(CanvasExtremes, HugeRectangleCoversRaster) {
    for (PenStyle pen : {PenStyle::psSolid, PenStyle::psClear}) {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        canvas.SetPenColor(kPenRed);
        canvas.SetPenStyle(pen);
        canvas.SetBrushColor(kBrushBlue);
        // The edges lie about two thousand million pixels away from the raster, so the outline is
        // never visible and both pen styles must give plain brush blue.
        canvas.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        EXPECT_TRUE(RasterIsUniform(*raster, kBlue));
    }
}

TEST(CanvasExtremes, HugeEllipseCoversRaster) {
    for (PenStyle pen : {PenStyle::psSolid, PenStyle::psClear}) {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        canvas.SetPenColor(kPenRed);
        canvas.SetPenStyle(pen);
        canvas.SetBrushColor(kBrushBlue);
        // Width and height are 2^32 - 1, too large for a signed 32-bit integer, and their squares
        // are larger still. The centre is near the origin, so the whole raster lies deep inside
        // the figure.
        canvas.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        EXPECT_TRUE(RasterIsUniform(*raster, kBlue));
    }
}

TEST(CanvasExtremes, PolygonAnyVertices) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    canvas.SetPenColor(kPenRed);
    canvas.SetBrushColor(kBrushBlue);
    // Only four values, as six nested loops already make 4096 triangles. Many of them are
    // degenerate, with repeated vertices or all three in a line.
    const std::vector<std::int32_t> values = {INT32_MIN, 0, 200, INT32_MAX};
    for (auto x0 : values)
        for (auto y0 : values)
            for (auto x1 : values)
                for (auto y1 : values)
                    for (auto x2 : values)
                        for (auto y2 : values) {
                            FillRaster(*raster, kWhite);
                            canvas.Polygon({{x0, y0}, {x1, y1}, {x2, y2}});
                            // No one is subtracted from the maxima here: a polygon's outline
                            // includes its vertices, so the largest column and row may be painted.
                            ASSERT_TRUE(UnchangedOutside(*raster, kWhite, std::min({x0, x1, x2}), std::min({y0, y1, y2}),
                                                         std::max({x0, x1, x2}), std::max({y0, y1, y2})));
                        }
    // Self-crossing: of the bow tie through the origin, the even-odd inside holds
    // the wedges above and below the crossing, not those left and right of it.
    FillRaster(*raster, kWhite);
    canvas.SetPenStyle(PenStyle::psClear);
    // The clear pen keeps the two diagonals, which cross near the raster's corner, from painting
    // over the probed pixels. The path joins top left to bottom right, along the bottom, up to top
    // right and back along the top.
    canvas.Polygon({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}});
    EXPECT_EQ(raster->Pixel(0, 200), kBlue);
    EXPECT_EQ(raster->Pixel(200, 0), kWhite);
}

TEST(CanvasExtremes, HugePolygonCoversRaster) {
    for (PenStyle pen : {PenStyle::psSolid, PenStyle::psClear}) {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        canvas.SetPenColor(kPenRed);
        canvas.SetPenStyle(pen);
        canvas.SetBrushColor(kBrushBlue);
        // A square listed in order round its boundary, with all four sides far off the raster. The
        // fill must cover every pixel whether or not an outline is drawn.
        canvas.Polygon({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}});
        EXPECT_TRUE(RasterIsUniform(*raster, kBlue));
    }
}

TEST(CanvasExtremes, LineToAnyEnds) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    for (auto x0 : kExtremes)
        for (auto y0 : kExtremes)
            for (auto x1 : kExtremes)
                for (auto y1 : kExtremes) {
                    FillRaster(*raster, kWhite);
                    canvas.MoveTo(x0, y0);
                    canvas.LineTo(x1, y1);
                    // Both ends are allowed inside the box, since which one is excluded depends on
                    // the direction of the line.
                    ASSERT_TRUE(UnchangedOutside(*raster, kWhite, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1),
                                                 std::max(y0, y1)))
                        << x0 << "," << y0 << " to " << x1 << "," << y1;
                    // The end pixel is never painted.
                    if (x1 >= 0 && x1 < kW && y1 >= 0 && y1 < kH && (x0 != x1 || y0 != y1)) {
                        ASSERT_EQ(raster->Pixel(x1, y1), kWhite);
                    }
                }
}

TEST(CanvasExtremes, LongLinesStillHitTheRightPixels) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    // The horizontal distance is 4294967295, beyond a signed 32-bit integer. Both directions are
    // tried because the sign of the difference changes with them.
    canvas.MoveTo(INT32_MIN, 5);
    canvas.LineTo(INT32_MAX, 5);
    EXPECT_EQ(ColumnsNotOfColor(*raster, 5, kWhite), Columns(0, 399));
    canvas.MoveTo(INT32_MAX, 7);
    canvas.LineTo(INT32_MIN, 7);
    EXPECT_EQ(ColumnsNotOfColor(*raster, 7, kWhite), Columns(0, 399));
    // Slope exactly one through the origin: the diagonal of the raster.
    auto diagonal = std::make_unique<Raster>();
    Canvas d(*diagonal);
    d.MoveTo(INT32_MIN, INT32_MIN);
    d.LineTo(INT32_MAX, INT32_MAX);
    // Start and end have equal coordinates, so each step moves one column and one row. Any
    // rounding error built up over the two thousand million steps before the raster would shift
    // the line off x == y.
    EXPECT_TRUE(RasterMatches(*diagonal, [](int x, int y) -> std::optional<Rgb> {
        return x == y ? kBlack : kWhite;
    }));
}

TEST(CanvasExtremes, CenteredBarAnyLengthAndRow) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    for (auto len : kExtremes)
        for (auto y : kExtremes) {
            FillRaster(*raster, kWhite);
            DrawCenteredBar(canvas, len, y);
            // |len| pixels, as the 64-bit rule gives them, on row y alone.
            const std::int64_t x0 = 200 - std::int64_t{RoundHalf(len)};
            // For a length of -100, x0 is 250 and the range 151 to 250. For length 0 it becomes
            // 201 to 200, an empty range, so the whole raster must stay white.
            const std::int64_t from = len > 0 ? x0 : x0 + len + 1, to = len > 0 ? x0 + len - 1 : x0;
            ASSERT_TRUE(UnchangedOutside(*raster, kWhite, from, y, to, y)) << "len " << len << " row " << y;
            if (y >= 0 && y < kH && len != 0) {
                // The exact range is cut to the raster's columns before the casts to int, which
                // would not hold the extreme values on their own terms. Length 0 is excluded above
                // because it has no columns to list.
                ASSERT_EQ(ColumnsNotOfColor(*raster, y, kWhite),
                          Columns(static_cast<int>(std::max<std::int64_t>(from, 0)),
                                  static_cast<int>(std::min<std::int64_t>(to, kW - 1))))
                    << "len " << len << " row " << y;
            }
        }
}

}  // namespace
}  // namespace ponzo

namespace ponzo {
namespace {

using namespace ponzo::test;

// The rectangle of the raster that differs from white, or nothing.
struct Box {
    // 64-bit so that the limits can be compared directly with bounds such as INT32_MIN - 1.
    std::int64_t left, top, right, bottom;  // inclusive
};

// Scans the whole raster and grows the box around each pixel that is not white. Anything painted
// in white goes unnoticed, so callers use coloured pens and brushes on a white raster.
std::optional<Box> PaintedBox(const Raster& r) {
    std::optional<Box> box;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (r.Pixel(x, y) == kWhite) continue;
            // The first hit starts the box as a single pixel, so the minima and maxima below need
            // no artificial starting values.
            if (!box) box = Box{x, y, x, y};
            box->left = std::min<std::int64_t>(box->left, x);
            box->right = std::max<std::int64_t>(box->right, x);
            box->top = std::min<std::int64_t>(box->top, y);
            box->bottom = std::max<std::int64_t>(box->bottom, y);
        }
    // Still empty when the raster is all white; callers must test for that before reading the
    // edges.
    return box;
}

// From 3 x 3 on an ellipse is its own mirror image both ways (smaller boxes are
// drawn as rectangles, which a clear pen shrinks towards the top left).
TEST(EllipseShapes, InsideBoxAndSymmetricForManyBoxes) {
    auto raster = std::make_unique<Raster>();
    // Widths go 3, 7, 11 and so on and are all odd; heights go 3, 8, 13 and so on and alternate
    // between odd and even. Each of the 99 sizes is drawn with both pen styles.
    for (int w = 3; w <= 43; w += 4)
        for (int h = 3; h <= 43; h += 5)
            for (PenStyle pen : {PenStyle::psSolid, PenStyle::psClear}) {
                FillRaster(*raster, kWhite);
                // A new canvas per shape starts from default pen and brush, so no setting carries
                // over from the round before.
                Canvas canvas(*raster);
                canvas.SetPenStyle(pen);
                canvas.SetPenColor(kPenRed);
                canvas.SetBrushColor(kBrushBlue);
                const int l = 100, t = 50;
                canvas.Ellipse(l, t, l + w, t + h);
                const auto box = PaintedBox(*raster);
                // Stops the test if nothing was painted, as the edges are read through the
                // optional next.
                ASSERT_TRUE(box.has_value()) << w << "x" << h;
                EXPECT_GE(box->left, l) << w << "x" << h;
                EXPECT_LE(box->right, l + w - 1) << w << "x" << h;
                EXPECT_GE(box->top, t) << w << "x" << h;
                EXPECT_LE(box->bottom, t + h - 1) << w << "x" << h;
                for (int y = t; y < t + h; ++y)
                    for (int x = l; x < l + w; ++x) {
                        // The mirror of column x is l + (l + w - 1) - x. With l = 100 and w = 3
                        // that is 202 - x: 100 pairs with 102, and 101 with itself.
                        ASSERT_EQ(raster->Pixel(x, y), raster->Pixel(2 * l + w - 1 - x, y))
                            << w << "x" << h << " left/right at " << x << "," << y;
                        ASSERT_EQ(raster->Pixel(x, y), raster->Pixel(x, 2 * t + h - 1 - y))
                            << w << "x" << h << " top/bottom at " << x << "," << y;
                    }
            }
}

// A fixed-seed mix of extreme and ordinary coordinates.
class CoordinateSource {
public:
    // Advances a linear congruential generator, letting the 64-bit state wrap, and turns the
    // result into one coordinate. The three kinds below are about equally frequent.
    std::int32_t Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The high bits are taken because the low bits of such a generator repeat after short
        // periods. The shift leaves 31 bits, so r stays below 2^31.
        const auto r = static_cast<std::uint32_t>(state_ >> 33);
        static constexpr std::int32_t kSpecial[] = {INT32_MIN, INT32_MIN + 1, -1000000, -1, 0, 1, 199, 200,
                                                    399,       400,           1000000,  INT32_MAX - 1, INT32_MAX};
        switch (r % 3) {
            case 0: return kSpecial[(r >> 2) % std::size(kSpecial)];
            // Gives -100 to 499: mostly on the raster, with some values up to a hundred beyond
            // each edge.
            case 1: return static_cast<std::int32_t>((r >> 2) % 600) - 100;
            // r alone never has its top bit set. The unsigned multiplication wraps and spreads it
            // over all 32 bits, so the cast yields negative numbers as well.
            default: return static_cast<std::int32_t>(r * 2654435761u);
        }
    }

private:
    // A constant start makes each run test the same coordinates, so a failure reported by shape
    // and case number can be repeated.
    std::uint64_t state_ = 0x5EED;
};

// Shapes never paint outside the box of their own coordinates, whatever the values.
TEST(CanvasExtremes, ShapesStayInsideTheirCoordinates) {
    CoordinateSource src;
    auto raster = std::make_unique<Raster>();
    for (int i = 0; i < 100; ++i) {
        // The declarators are evaluated from left to right, which keeps the assignment of values
        // to names fixed. All six are drawn even though only the polygon uses e and f, so each
        // shape in a case works on the same points.
        const std::int32_t a = src.Next(), b = src.Next(), c = src.Next(), d = src.Next(), e = src.Next(),
                           f = src.Next();
        const std::int64_t minX = std::min({a, c, e}), maxX = std::max({a, c, e});
        const std::int64_t minY = std::min({b, d, f}), maxY = std::max({b, d, f});
        for (int shape = 0; shape < 4; ++shape) {
            FillRaster(*raster, kWhite);
            Canvas canvas(*raster);
            canvas.SetPenColor(kPenRed);
            canvas.SetBrushColor(kBrushBlue);
            // These bounds, both ends included, fit a line as they are. The cases below tighten or
            // replace them, in 64 bits so that subtracting one from INT32_MIN is harmless.
            std::int64_t x0 = std::min(a, c), x1 = std::max(a, c), y0 = std::min(b, d), y1 = std::max(b, d);
            switch (shape) {
                // Right and bottom are exclusive for boxes, so the last column and row allowed are
                // one less.
                case 0: canvas.Rectangle(a, b, c, d); x1 -= 1; y1 -= 1; break;
                case 1: canvas.Ellipse(a, b, c, d); x1 -= 1; y1 -= 1; break;
                case 2:
                    canvas.Polygon({{a, b}, {c, d}, {e, f}});
                    // The third vertex can extend the box, so the bounds from the first two points
                    // are replaced by those of all three.
                    x0 = minX, x1 = maxX, y0 = minY, y1 = maxY;
                    break;
                default: canvas.MoveTo(a, b); canvas.LineTo(c, d); break;
            }
            const auto box = PaintedBox(*raster);
            // Many shapes miss the raster completely and leave nothing to measure. The check also
            // protects the reads of box below.
            if (!box) continue;
            EXPECT_GE(box->left, x0) << "shape " << shape << " case " << i;
            EXPECT_LE(box->right, x1) << "shape " << shape << " case " << i;
            EXPECT_GE(box->top, y0) << "shape " << shape << " case " << i;
            EXPECT_LE(box->bottom, y1) << "shape " << shape << " case " << i;
        }
    }
}

}  // namespace
}  // namespace ponzo
