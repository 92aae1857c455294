// The test stimulus (illusory-contour triangle with two bars) and the comparison
// stimulus (the bars alone), checked pixel for pixel.
#include "stimulus/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/errors.h"
#include "raster_helpers.h"
#include "stimulus/canvas.h"
#include "stimulus/helpers.h"

namespace ponzo {
namespace {

using namespace ponzo::test;

// Paints the two stimuli into 400 by 400 rasters and checks the pixels in three ways: against
// geometry worked out here without the drawing code, against hand-picked pixels, and against the
// same figure built from plain canvas calls. The fixture keeps one raster and one canvas for a
// whole test, so pen and brush settings carry over from painting to painting, while Fresh starts
// from a new pair; comparing the two exposes leftover state. Fields reach the painters as text, so
// conversion errors belong to the behaviour under test. The test stimulus clears the raster before
// it converts its fields, whereas the comparison stimulus converts first and leaves the old
// picture alone on an error.
constexpr std::int32_t kDefaultL = 100;
constexpr std::int32_t kDefaultYa = 170;
constexpr std::int32_t kDefaultYb = 250;

// A raster and a canvas kept for the whole test, as the window keeps them.
class FigureTest : public ::testing::Test {
protected:
    std::unique_ptr<Raster> raster_ = std::make_unique<Raster>();
    // Must stay declared after raster_: members are initialised in declaration order, and this
    // initialiser dereferences the pointer. Destruction runs the other way, so the canvas goes
    // before the raster it was built on.
    Canvas canvas_{*raster_};
    const Raster& R() const { return *raster_; }

    // Paints on the shared canvas, with whatever pen and brush the previous painting left there.
    // Tests that need an untouched canvas go through Fresh instead.
    void PaintTest(const TestStimulusFields& fields, std::int32_t L = kDefaultL, std::int32_t ya = kDefaultYa,
                   std::int32_t yb = kDefaultYb) {
        PaintTestStimulus(canvas_, L, ya, yb, fields);
    }
};

// Takes the numbers as text because that is how the painter receives them; this lets a test pass
// "d?" or "2147483648" as easily as "100". The kind is a plain int, so values that name no figure
// can be passed too.
TestStimulusFields Fields(const std::string& diameter, const std::string& inducer, const std::string& background,
                          int kind) {
    TestStimulusFields f;
    f.diameter = diameter;
    f.inducerGrey = inducer;
    f.backgroundGrey = background;
    f.kind = kind;
    return f;
}

// A raster painted on a fresh canvas.
std::unique_ptr<Raster> Fresh(const TestStimulusFields& fields, std::int32_t L = kDefaultL,
                              std::int32_t ya = kDefaultYa, std::int32_t yb = kDefaultYb) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    PaintTestStimulus(canvas, L, ya, yb, fields);
    return raster;
}

// Holds for the default arguments alone: length 100 centred on x = 200 gives columns 150 to 249,
// the right end being exclusive. A test that passes another length or row has to state its own
// columns.
bool OnBar(int x, int y) { return (y == kDefaultYa || y == kDefaultYb) && x >= 150 && x <= 249; }

// Signed distances of a pixel centre from the two slanted sides of the triangle
// (200,100), (100,300), (300,300); both positive inside.
double FromLeftSide(double px, double py) { return (2 * px + py - 500) / std::sqrt(5.0); }
double FromRightSide(double px, double py) { return (300 - 2 * px + py) / std::sqrt(5.0); }

bool NearSlantedSide(double px, double py) {
    // The distance formulas describe endless lines, so without this row limit pixels far above the
    // apex or below the base would also count as near a side. The limits are the triangle's rows
    // 100 to 300 widened by the same 1.5 pixels.
    if (py < 98.5 || py > 301.5) return false;
    return std::abs(FromLeftSide(px, py)) < 1.5 || std::abs(FromRightSide(px, py)) < 1.5;
}

// Takes pixel centres, which makes the base exact: row 299 has its centre at 299.5 and is inside,
// row 300 has it at 300.5 and is outside. That is why the base needs no tolerance band, unlike the
// slanted sides.
bool InsideTriangle(double px, double py) { return FromLeftSide(px, py) > 0 && FromRightSide(px, py) > 0 && py < 300; }

// The independent expectation of the subjective-contour figure with discs of
// diameter d: pixels whose centre lies in a disc and not in the triangle take the
// inducer colour, bars the bar colour; pixels close to a curved or slanted edge
// are left open.
std::optional<Rgb> SubjectiveContour(int x, int y, int d, Rgb inducer, Rgb background, Rgb bar) {
    // Bars come first because they are painted last and cover everything, including the places
    // where the upper bar crosses the slanted sides.
    if (OnBar(x, y)) return bar;
    const double px = x + 0.5, py = y + 0.5, radius = d / 2.0;
    bool inDisc = false;
    for (const auto& c : {std::pair{200.0, 100.0}, std::pair{100.0, 300.0}, std::pair{300.0, 300.0}}) {
        const double dist = std::hypot(px - c.first, py - c.second);
        // Within 1.5 pixels of a circle the exact outline depends on how the ellipse is
        // rasterised, so no colour is predicted. An empty optional tells RasterMatches to accept
        // any colour there.
        if (std::abs(dist - radius) < 1.5) return std::nullopt;
        if (dist < radius) inDisc = true;
    }
    if (NearSlantedSide(px, py)) return std::nullopt;
    // Has to precede the disc result: the triangle is painted over the discs, so a pixel in both
    // takes the background colour. That overlap is the notch.
    if (InsideTriangle(px, py)) return background;
    return inDisc ? inducer : background;
}

// ---------------------------------------------------------------------------
// Kind 0: the subjective contour.

TEST_F(FigureTest, DefaultsMatchIndependentExpectation) {
    PaintTest(TestStimulusFields{});
    int checked = 0;
    // The colours and the diameter 100 spell out what a default-constructed TestStimulusFields
    // must mean, so a changed default fails here.
    EXPECT_TRUE(RasterMatches(
        R(), [](int x, int y) { return SubjectiveContour(x, y, 100, kBlack, kWhite, kBlack); }, &checked));
    // Guards the test itself. Of the 160000 pixels fewer than 4500 may stay open; a tolerance band
    // grown too wide would otherwise let the comparison pass while checking little.
    EXPECT_GT(checked, 155500) << "too many pixels left open";
    // Covers the open pixels too: their place is not predicted, but a blended edge colour would
    // make the two counts fall short of the total.
    EXPECT_EQ(CountColor(R(), kBlack) + CountColor(R(), kWhite), kW * kH) << "only black and white";
}

TEST_F(FigureTest, DefaultsDiscsHaveTheirBoxes) {
    PaintTest(TestStimulusFields{});
    // Apex disc (150,50,250,150), left (50,250,150,350), right (250,250,350,350):
    // each touches the outer sides of its box and nothing lies outside the boxes.
    EXPECT_EQ(R().Pixel(199, 50), kBlack);
    EXPECT_EQ(R().Pixel(150, 99), kBlack);
    EXPECT_EQ(R().Pixel(249, 100), kBlack);
    EXPECT_EQ(R().Pixel(50, 300), kBlack);
    EXPECT_EQ(R().Pixel(100, 349), kBlack);
    EXPECT_EQ(R().Pixel(349, 300), kBlack);
    EXPECT_EQ(R().Pixel(300, 349), kBlack);
    // Checks the opposite direction to the pixels above: those show that each disc reaches its
    // box, this shows that nothing spills out. Inside the boxes no colour is demanded.
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        const bool apex = x >= 150 && x <= 249 && y >= 50 && y <= 149;
        const bool left = x >= 50 && x <= 149 && y >= 250 && y <= 349;
        const bool right = x >= 250 && x <= 349 && y >= 250 && y <= 349;
        if (apex || left || right || OnBar(x, y)) return std::nullopt;
        return kWhite;
    }));
}

TEST_F(FigureTest, DefaultsTriangleCutsNotches) {
    PaintTest(TestStimulusFields{});
    EXPECT_EQ(R().Pixel(200, 60), kBlack);   // apex disc above the apex
    EXPECT_EQ(R().Pixel(200, 140), kWhite);  // apex disc inside the triangle
    EXPECT_EQ(R().Pixel(170, 120), kBlack);  // apex disc left of the triangle
    EXPECT_EQ(R().Pixel(130, 270), kWhite);  // left disc inside the triangle
    EXPECT_EQ(R().Pixel(100, 280), kBlack);  // left disc outside the triangle
    EXPECT_EQ(R().Pixel(130, 299), kWhite);  // last row inside the triangle
    EXPECT_EQ(R().Pixel(130, 300), kBlack);  // bottom boundary keeps the disc colour
    EXPECT_EQ(R().Pixel(270, 300), kBlack);
    EXPECT_EQ(R().Pixel(270, 299), kWhite);
    EXPECT_EQ(R().Pixel(100, 320), kBlack);  // left disc below the base
    EXPECT_EQ(R().Pixel(300, 320), kBlack);  // right disc below the base
    EXPECT_EQ(R().Pixel(200, 200), kWhite);  // middle of the triangle, no disc
}

TEST_F(FigureTest, DefaultsBarsOnRows170And250) {
    PaintTest(TestStimulusFields{});
    // Row 170 lies below the apex disc's box, which ends at row 149, and above the base discs, so
    // the bar must be the sole thing on it that is not white.
    EXPECT_EQ(ColumnsNotOfColor(R(), 170, kWhite), Columns(150, 249));
    // Row 250 is also the top row of the base discs (boxes from row 250).
    for (int x = 150; x <= 249; ++x) EXPECT_EQ(R().Pixel(x, 250), kBlack) << x;
    // The neighbours on either side fix the length at exactly 100. Column 250 is already in the
    // right disc's box, but at its corner, outside the circle.
    EXPECT_EQ(R().Pixel(149, 250), kWhite);
    EXPECT_EQ(R().Pixel(250, 250), kWhite);
}

TEST_F(FigureTest, InducerGreyGivesGreyDiscsAndBlackBars) {
    PaintTest(Fields("100", "128", "255", kKindSubjectiveContour));
    EXPECT_TRUE(
        RasterMatches(R(), [](int x, int y) { return SubjectiveContour(x, y, 100, kGrey128, kWhite, kBlack); }));
    EXPECT_EQ(R().Pixel(200, 60), kGrey128);
    EXPECT_EQ(ColumnsOfColor(R(), 170, kBlack), Columns(150, 249));
    EXPECT_EQ(ColumnsOfColor(R(), 250, kBlack), Columns(150, 249));  // the discs there are grey
}

TEST_F(FigureTest, BackgroundGreyFillsEverythingButDiscsAndBars) {
    PaintTest(Fields("100", "0", "128", kKindSubjectiveContour));
    EXPECT_TRUE(
        RasterMatches(R(), [](int x, int y) { return SubjectiveContour(x, y, 100, kBlack, kGrey128, kBlack); }));
    EXPECT_EQ(R().Pixel(0, 0), kGrey128);  // the ring too
    EXPECT_EQ(R().Pixel(399, 399), kGrey128);
}

TEST_F(FigureTest, EqualInducerAndBackgroundGiveUniformRasterAndBars) {
    // With equal greys the discs and the triangle vanish into the background, so any edge or ring
    // that shows was painted in a wrong colour. For "0" the black bars vanish as well and the
    // whole raster must be black.
    for (const char* grey : {"128", "255", "0"}) {
        PaintTest(Fields("100", grey, grey, kKindSubjectiveContour));
        const auto g = static_cast<std::uint8_t>(ParseInteger(grey));
        EXPECT_TRUE(RasterMatches(R(), [&](int x, int y) -> std::optional<Rgb> {
            return OnBar(x, y) ? kBlack : Rgb{g, g, g};
        })) << "grey " << grey;
    }
}

TEST_F(FigureTest, DiameterZeroGivesNoDiscs) {
    PaintTest(Fields("0", "0", "255", kKindSubjectiveContour));
    // No tolerance is needed here: without discs the triangle is white on white, so every pixel
    // has a known colour.
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> { return OnBar(x, y) ? kBlack : kWhite; }));
}

TEST_F(FigureTest, OtherDiameterFollowsTheSameRule) {
    PaintTest(Fields("60", "0", "255", kKindSubjectiveContour));
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) { return SubjectiveContour(x, y, 60, kBlack, kWhite, kBlack); }));
}

// ---------------------------------------------------------------------------
// Kind 1: the solid outline.

// Kind 1 expectation: white, the bars, the outline near the sides left open.
std::optional<Rgb> SolidLine(int x, int y, Rgb ink) {
    if (OnBar(x, y)) return ink;
    // Must be asked before the slanted sides, whose band would leave the base open near both
    // corners. The base is a horizontal line with both corners included, hence columns 100 to 300,
    // 201 pixels.
    if (y == 300) return (x >= 100 && x <= 300) ? ink : kWhite;
    if (NearSlantedSide(x + 0.5, y + 0.5)) return std::nullopt;
    return kWhite;
}

TEST_F(FigureTest, SolidLineOutlineNoDiscs) {
    PaintTest(Fields("100", "0", "255", kKindSolidLine));
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) { return SolidLine(x, y, kBlack); }));
    EXPECT_EQ(ColumnsOfColor(R(), 300, kBlack), Columns(100, 300));
    EXPECT_EQ(R().Pixel(200, 100), kBlack);
    EXPECT_EQ(R().Pixel(100, 300), kBlack);
    EXPECT_EQ(R().Pixel(300, 300), kBlack);
    EXPECT_EQ(R().Pixel(200, 60), kWhite);
    EXPECT_EQ(R().Pixel(200, 200), kWhite);
    EXPECT_EQ(CountColor(R(), kBlack) + CountColor(R(), kWhite), kW * kH);
    // Each row between apex and base has outline pixels on both sides.
    for (int y = 101; y < 300; ++y) {
        const auto painted = ColumnsOfColor(R(), y, kBlack);
        // Each side moves half a column per row: at y = 200 the sides are at 150 and 250. One
        // column of slack allows for rounding. On row 170 the sides, at 165 and 235, lie under the
        // bar, so there the bar satisfies both conditions.
        const double leftX = 200 - (y - 100) / 2.0, rightX = 200 + (y - 100) / 2.0;
        bool left = false, right = false;
        for (int x : painted) {
            left = left || std::abs(x - leftX) <= 1.0;
            right = right || std::abs(x - rightX) <= 1.0;
        }
        EXPECT_TRUE(left && right) << "row " << y;
    }
}

TEST_F(FigureTest, SolidLineInInducerGrey) {
    PaintTest(Fields("100", "128", "255", kKindSolidLine));
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) { return SolidLine(x, y, kGrey128); }));
    EXPECT_EQ(ColumnsOfColor(R(), 300, kGrey128), Columns(100, 300));
    EXPECT_EQ(ColumnsOfColor(R(), 170, kGrey128), Columns(150, 249));
    for (int x = 150; x <= 249; ++x) EXPECT_EQ(R().Pixel(x, 250), kGrey128) << x;
    // In this kind the bars share the outline's pen and so turn grey as well, unlike kind 0, where
    // they stay black whatever the inducer.
    EXPECT_EQ(CountColor(R(), kBlack), 0);
    EXPECT_EQ(CountColor(R(), kGrey128) + CountColor(R(), kWhite), kW * kH);
}

TEST_F(FigureTest, SolidLineIgnoresBackgroundGrey) {
    PaintTest(Fields("100", "0", "0", kKindSolidLine));
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) { return SolidLine(x, y, kBlack); }));
    EXPECT_EQ(R().Pixel(0, 0), kWhite);
    EXPECT_EQ(R().Pixel(200, 200), kWhite);
    // The background value leaves no trace in the picture, yet its text is still converted:
    // BadTestFieldTest expects an error for a bad background in this kind too.
    EXPECT_EQ(R(), *Fresh(Fields("100", "0", "255", kKindSolidLine)));
}

// ---------------------------------------------------------------------------
// No kind, the clearing step and the ring.

TEST_F(FigureTest, NoKindGivesWhiteWithBlackBars) {
    // Covers a value below the two known kinds, the one just above them and one far away.
    for (int kind : {-1, 2, 99}) {
        // Blue occurs in neither stimulus, so any pixel the clearing step misses stays visible.
        FillRaster(*raster_, kBlue);
        PaintTest(Fields("100", "128", "0", kind));
        EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
            return OnBar(x, y) ? kBlack : kWhite;
        })) << "kind " << kind;
    }
}

TEST_F(FigureTest, ClearingPaintsTheRingWhite) {
    FillRaster(*raster_, kBlack);
    PaintTest(Fields("100", "0", "255", -1));
    // One index serves rows and columns because the raster is square. ASSERT stops at the first
    // wrong pixel instead of reporting up to 1600 of them.
    for (int i = 0; i < kW; ++i) {
        ASSERT_EQ(R().Pixel(i, 0), kWhite) << i;
        ASSERT_EQ(R().Pixel(i, 399), kWhite) << i;
        ASSERT_EQ(R().Pixel(0, i), kWhite) << i;
        ASSERT_EQ(R().Pixel(399, i), kWhite) << i;
    }
}

// ---------------------------------------------------------------------------
// A field that is no integer stops the painting right after the clearing step.

struct BadField {
    const char* name;
    std::string TestStimulusFields::*field;
    std::string text;
};

// GoogleTest finds this through the parameter's namespace and uses it in its output; without it a
// failing case would be listed as raw bytes.
void PrintTo(const BadField& c, std::ostream* os) { *os << c.name; }

class BadTestFieldTest : public ::testing::TestWithParam<BadField> {};

TEST_P(BadTestFieldTest, ThrowsNamingTheTextAndLeavesClearedRaster) {
    const BadField& c = GetParam();
    // Includes -1, for which neither greys nor diameter are drawn: the fields are converted before
    // the kind matters, so a bad text is an error there as well.
    for (int kind : {kKindSubjectiveContour, kKindSolidLine, -1}) {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        // Blue makes the last check meaningful. The raster can be uniformly white only if the
        // clearing step ran, and only if nothing was painted after it.
        FillRaster(*raster, kBlue);
        TestStimulusFields fields;
        fields.kind = kind;
        fields.*c.field = c.text;
        try {
            PaintTestStimulus(canvas, kDefaultL, kDefaultYa, kDefaultYb, fields);
            // Records the failure without leaving the test, so the raster check below and the
            // remaining kinds still run.
            ADD_FAILURE() << "no error for " << c.name << " kind " << kind;
        } catch (const EConvertError& e) {
            // The message is written out in full, so this test fixes the exact wording, with the
            // offending text quoted unchanged, blanks included.
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' は整数ではありません");
        }
        EXPECT_TRUE(RasterIsUniform(*raster, kWhite)) << "kind " << kind;
    }
}

// The texts mark the limits of what counts as an integer: "2147483648" is one more than a signed
// 32-bit value can hold, and "-$1" puts a sign before the hexadecimal mark. The generator at the
// end turns each name into part of the test's name, so names must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Figures, BadTestFieldTest,
    ::testing::Values(BadField{"DiameterLetters", &TestStimulusFields::diameter, "abc"},
                      BadField{"DiameterEmpty", &TestStimulusFields::diameter, ""},
                      BadField{"DiameterBlanksAround", &TestStimulusFields::diameter, " 100 "},
                      BadField{"DiameterDecimalPoint", &TestStimulusFields::diameter, "12.5"},
                      BadField{"InducerLetters", &TestStimulusFields::inducerGrey, "grey"},
                      BadField{"InducerEmpty", &TestStimulusFields::inducerGrey, ""},
                      BadField{"InducerFullWidth", &TestStimulusFields::inducerGrey, "１２８"},
                      BadField{"BackgroundLetters", &TestStimulusFields::backgroundGrey, "white"},
                      BadField{"BackgroundMinusDollar", &TestStimulusFields::backgroundGrey, "-$1"},
                      BadField{"BackgroundTooLarge", &TestStimulusFields::backgroundGrey, "2147483648"}),
    [](const ::testing::TestParamInfo<BadField>& p) { return std::string(p.param.name); });

// Returns the error text or a marker that no conversion message equals, so one EXPECT_EQ covers
// both a wrong message and a missing error. Other exception types pass through and fail the test.
std::string MessageOf(const TestStimulusFields& fields) {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    try {
        PaintTestStimulus(canvas, kDefaultL, kDefaultYa, kDefaultYb, fields);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "(no error)";
}

// With several bad fields the message names the first one converted, which reveals the order. "d?"
// beats both others, and "i?" beats "b?" once the diameter is valid. The last two lines show that
// the order holds for kind 1 and that kind -1 still converts the background.
TEST(FiguresFieldOrder, DiameterThenInducerThenBackground) {
    EXPECT_EQ(MessageOf(Fields("d?", "i?", "255", 0)), NotAnIntegerMessage("d?"));
    EXPECT_EQ(MessageOf(Fields("d?", "0", "b?", 0)), NotAnIntegerMessage("d?"));
    EXPECT_EQ(MessageOf(Fields("100", "i?", "b?", 0)), NotAnIntegerMessage("i?"));
    EXPECT_EQ(MessageOf(Fields("d?", "i?", "b?", 1)), NotAnIntegerMessage("d?"));
    EXPECT_EQ(MessageOf(Fields("100", "0", "b?", -1)), NotAnIntegerMessage("b?"));
}

// ---------------------------------------------------------------------------
// Repeated paintings.

TEST_F(FigureTest, PaintingTwiceGivesSameRaster) {
    for (int kind : {0, 1, -1}) {
        const auto fields = Fields("100", "128", "200", kind);
        PaintTest(fields);
        // A copy is needed because the next painting overwrites the raster that R() refers to.
        const auto first = std::make_unique<Raster>(R());
        PaintTest(fields);
        EXPECT_EQ(R(), *first) << "kind " << kind;
        EXPECT_EQ(R(), *Fresh(fields)) << "kind " << kind;
    }
}

TEST_F(FigureTest, ResultDoesNotDependOnPreviousPicture) {
    // Each step leaves a different pen and brush behind. An outline figure needs an empty brush
    // and a coloured pen, a filled one the reverse, so a setting that PaintTestStimulus forgot to
    // restore would show in the next picture.
    PaintTest(Fields("100", "0", "255", kKindSolidLine));
    PaintTest(TestStimulusFields{});
    EXPECT_EQ(R(), *Fresh(TestStimulusFields{}));

    PaintTest(Fields("100", "128", "0", kKindSubjectiveContour));
    PaintTest(Fields("100", "0", "255", kKindSolidLine));
    EXPECT_EQ(R(), *Fresh(Fields("100", "0", "255", kKindSolidLine)));

    // Long bars on rows 10 and 390 lie well away from the default ones, so remains of them could
    // not hide under the new figure.
    PaintTest(Fields("100", "128", "200", -1), 300, 10, 390);
    PaintTest(Fields("80", "64", "192", kKindSubjectiveContour));
    EXPECT_EQ(R(), *Fresh(Fields("80", "64", "192", kKindSubjectiveContour)));

    ComparisonFields comparison;
    comparison.backgroundGrey = "0";
    PaintComparisonStimulus(canvas_, comparison);
    PaintTest(TestStimulusFields{});
    EXPECT_EQ(R(), *Fresh(TestStimulusFields{}));

    // The error ends the painting halfway, after the clear. Pen and brush stay as they were at
    // that moment, and the next painting must cope with that.
    EXPECT_THROW(PaintTest(Fields("100", "oops", "255", kKindSolidLine)), EConvertError);
    PaintTest(Fields("100", "0", "255", kKindSolidLine));
    EXPECT_EQ(R(), *Fresh(Fields("100", "0", "255", kKindSolidLine)));
    PaintTest(TestStimulusFields{});
    EXPECT_EQ(R(), *Fresh(TestStimulusFields{}));
}

TEST_F(FigureTest, BarLengthAndRowsFollowTheArguments) {
    // The half length rounds to the even number: 103 / 2 = 51.5 becomes 52, so the bar starts at
    // 200 - 52 = 148 and its 103 columns end at 250. Length 101 has 50.5, which becomes 50, and
    // starts at 150 in the spinner table.
    PaintTest(Fields("0", "0", "255", -1), 103, 10, 390);
    EXPECT_EQ(ColumnsNotOfColor(R(), 10, kWhite), Columns(148, 250));
    EXPECT_EQ(ColumnsNotOfColor(R(), 390, kWhite), Columns(148, 250));
    EXPECT_EQ(ColumnsNotOfColor(R(), 170, kWhite), std::vector<int>{});
    // A negative length is drawn from right to left: it starts at 200 + 50 = 250 and stops before
    // 150, so the start column is painted and the end is not. Both bars share row 200 here.
    PaintTest(Fields("0", "0", "255", -1), -100, 200, 200);
    EXPECT_EQ(ColumnsNotOfColor(R(), 200, kWhite), Columns(151, 250));
    // Rows -1 and 400 are the nearest ones outside the raster; the bars must disappear rather than
    // be moved to the edge.
    PaintTest(Fields("0", "0", "255", -1), 100, -1, 400);
    EXPECT_TRUE(RasterIsUniform(R(), kWhite));
}

// ---------------------------------------------------------------------------
// Extreme values.

// The test stimulus as the plain drawing calls paint it, one figure over the
// other: the clear, the background, three discs, the triangle, the bars.
std::unique_ptr<Raster> CallByCall(const TestStimulusFields& f, std::int32_t L, std::int32_t ya, std::int32_t yb) {
    auto raster = std::make_unique<Raster>();
    Canvas c(*raster);
    c.SetBrushColor(clWhite);
    c.SetPenColor(clNone);
    c.Rectangle(0, 0, 400, 400);
    // Kind 0 and the runs without a figure never change this colour again, which makes their bars
    // black.
    c.SetPenColor(clBlack);
    const std::int32_t d = ParseInteger(f.diameter), r = RoundHalf(d);
    const TColor inducer = GreyColor(ParseInteger(f.inducerGrey));
    const TColor background = GreyColor(ParseInteger(f.backgroundGrey));
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if (f.kind == kKindSubjectiveContour) {
        c.SetPenStyle(PenStyle::psClear);
        c.SetBrushColor(background);
        // A rectangle without a pen ends one pixel earlier on the right and at the bottom, so 401
        // is needed to fill up to row and column 399.
        c.Rectangle(0, 0, 401, 401);
        c.SetBrushColor(inducer);
        for (const Point centre : {Point{200, 100}, Point{100, 300}, Point{300, 300}}) {
            // Adding in 64 bits keeps corners from overflowing with extreme diameters. For d = 100
            // the apex box runs from 150 to 250. For d = -100 the radius is -50, so left is 250
            // and right is 150, a box with its corners swapped.
            const std::int64_t left = std::int64_t{centre.x} - r, top = std::int64_t{centre.y} - r;
            c.Ellipse(clamp32(left), clamp32(top), clamp32(left + d), clamp32(top + d));
        }
        // The triangle has to follow the discs, since it cuts the notches by covering them. With
        // the pen still off, its base row 300 keeps the disc colour.
        c.SetBrushColor(background);
        c.Polygon({{200, 100}, {100, 300}, {300, 300}});
    } else if (f.kind == kKindSolidLine) {
        c.SetPenStyle(PenStyle::psSolid);
        c.SetPenColor(inducer);
        // With a filling brush the polygon would paint over its interior; here it leaves the
        // cleared white.
        c.SetBrushStyle(BrushStyle::bsClear);
        c.Polygon({{200, 100}, {100, 300}, {300, 300}});
    }
    // Kind 0 switched the pen off, and without this line its bars would be invisible. The colour
    // is left alone: black in kind 0, the inducer grey in kind 1.
    c.SetPenStyle(PenStyle::psSolid);
    DrawCenteredBar(c, L, ya);
    DrawCenteredBar(c, L, yb);
    return raster;
}

// The notched discs are composed row by row rather than painted figure by figure:
// the result must be the same, pixel for pixel, for every diameter.
TEST(NotchedDiscs, SameAsTheCallsPaintedOneOverTheOther) {
    // The sizes cluster where the result can change by a pixel or in kind: nothing at all, a few
    // pixels, odd against even around 100, boxes reaching the raster's edge, and discs that
    // swallow it. Negative sizes exercise swapped boxes, and the last two are the ends of the
    // 32-bit range.
    const std::vector<std::string> diameters = {"0",   "1",   "2",   "3",    "4",      "5",       "99",     "100",
                                                "101", "102", "103", "250",  "399",    "400",     "401",    "799",
                                                "800", "801", "1000", "100000", "-1",    "-2",      "-3",     "-100",
                                                "-101", "-1000", "-100000", "262144", "262145", "2147483647",
                                                "-2147483648"};
    // In kind 1 the diameter draws nothing, so those rounds check that no size disturbs the
    // outline. The pair "200"/"50" keeps inducer, background and the bars of kind 0 apart, which
    // black on white cannot do.
    for (int kind : {kKindSubjectiveContour, kKindSolidLine})
        for (const std::string& d : diameters)
            for (const auto& [inducer, background] : {std::pair{"0", "255"}, std::pair{"200", "50"}}) {
                const TestStimulusFields f = Fields(d, inducer, background, kind);
                EXPECT_EQ(*Fresh(f), *CallByCall(f, kDefaultL, kDefaultYa, kDefaultYb))
                    << "D " << d << " kind " << kind << " greys " << inducer << "/" << background;
            }
}

// Whatever the values, the painting is what the plain calls paint.
TEST_F(FigureTest, ExtremeValuesPaintAsThePlainCalls) {
    const std::vector<std::int32_t> values = {INT32_MIN, -2147483647, 0, 170, 2147483647};
    const std::vector<std::string> texts = {"2147483647", "-2147483647", "-2147483648", "$FFFFFFFF", "0"};
    for (int kind : {kKindSubjectiveContour, kKindSolidLine})
        for (const auto& d : texts)
            for (auto L : values)
                for (auto ya : values) {
                    // Pairs the visible row 170 with a row beyond the bottom and the other rows
                    // with one beyond the top, so out-of-range rows on both ends are met.
                    const std::int32_t yb = ya == 170 ? INT32_MAX : INT32_MIN;
                    PaintTest(Fields(d, "0", "255", kind), L, ya, yb);
                    // The left side comes from the shared canvas after all previous rounds, the
                    // right side from a new one, so leftover pen or brush state fails here as
                    // well. ASSERT ends the run at the first difference.
                    ASSERT_EQ(R(), *CallByCall(Fields(d, "0", "255", kind), L, ya, yb))
                        << "D " << d << " kind " << kind << " L " << L << " ya " << ya;
                }
}

TEST_F(FigureTest, ExtremeValuesStillFollowTheRules) {
    PaintTest(Fields("0", "0", "255", -1), INT32_MAX, 170, INT32_MIN);
    EXPECT_EQ(ColumnsNotOfColor(R(), 170, kWhite), Columns(0, 399));
    // An untouched raster compares as white, so this shows that nothing except the bar's row was
    // painted; the second bar, on row INT32_MIN, must leave no pixel.
    EXPECT_EQ(ChangedRows(R(), Raster{}), std::vector<int>{170});

    PaintTest(Fields("0", "0", "255", -1), INT32_MIN, INT32_MAX, 250);
    EXPECT_EQ(ColumnsNotOfColor(R(), 250, kWhite), Columns(0, 399));
    EXPECT_EQ(ChangedRows(R(), Raster{}), std::vector<int>{250});

    // A disc of diameter 2^31 - 1 covers the raster; only the triangle stays white.
    PaintTest(Fields("2147483647", "0", "255", kKindSubjectiveContour), 0, 0, 0);
    EXPECT_EQ(R().Pixel(0, 0), kBlack);
    EXPECT_EQ(R().Pixel(399, 399), kBlack);
    EXPECT_EQ(R().Pixel(200, 200), kWhite);

    // Negative grey: a system colour, index 255, paints black.
    PaintTest(Fields("100", "-1", "255", kKindSubjectiveContour), 0, 0, 0);
    EXPECT_EQ(R().Pixel(200, 60), kBlack);
    // Grey 256 wraps to 0x01010100, a value with a top byte: its low 24 bits.
    PaintTest(Fields("100", "256", "255", kKindSubjectiveContour), 0, 0, 0);
    // The lowest byte of a TColor is red. The low 24 bits of 0x01010100 are 0x010100, which gives
    // red 0, green 1 and blue 1.
    EXPECT_EQ(R().Pixel(200, 60), (Rgb{0, 1, 1}));
}

// ---------------------------------------------------------------------------
// The comparison stimulus.

class ComparisonTest : public FigureTest {
protected:
    void Paint(const ComparisonFields& fields) { PaintComparisonStimulus(canvas_, fields); }
};

// The black columns of a comparison row: the bar and the frame columns 0 and 399.
std::vector<int> WithFrame(const std::vector<int>& bar) {
    std::vector<int> v{0};
    for (int x : bar)
        if (x != 0 && x != 399) v.push_back(x);
    v.push_back(399);
    return v;
}

TEST_F(ComparisonTest, StartUpValues) {
    FillRaster(*raster_, kBlue);
    // The blue underneath proves that the painting covers every pixel itself, frame included, and
    // relies on no earlier clear.
    Paint(ComparisonFields{});
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        if (x == 0 || x == 399 || y == 0 || y == 399) return kBlack;
        return OnBar(x, y) ? kBlack : kWhite;
    }));
}

TEST_F(ComparisonTest, BackgroundGreyInsideTheFrame) {
    ComparisonFields f;
    f.backgroundGrey = "128";
    Paint(f);
    EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
        if (x == 0 || x == 399 || y == 0 || y == 399) return kBlack;
        return OnBar(x, y) ? kBlack : kGrey128;
    }));
}

// One spinner text and the columns its bar must fill, both ends included. A negative first column
// stands for no bar, in which case last is not read.
struct SpinnerCase {
    const char* name;
    std::string text;
    int first;  // -1: no bar
    int last;
};

void PrintTo(const SpinnerCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SpinnerBarTest : public ::testing::TestWithParam<SpinnerCase> {};

TEST_P(SpinnerBarTest, UpperAndLowerBarColumns) {
    const SpinnerCase& c = GetParam();
    const std::vector<int> bar = c.first < 0 ? std::vector<int>{} : Columns(c.first, c.last);
    // Tries the text in each length field in turn while the other keeps its default, so a mix-up
    // of the two bars or their rows is caught.
    for (bool upper : {true, false}) {
        auto raster = std::make_unique<Raster>();
        Canvas canvas(*raster);
        ComparisonFields f;
        (upper ? f.upperLength : f.lowerLength) = c.text;
        // A length that is no integer suppresses its bar instead of raising an error, unlike the
        // row and background fields tested below.
        EXPECT_NO_THROW(PaintComparisonStimulus(canvas, f));
        const int row = upper ? 170 : 250, other = upper ? 250 : 170;
        EXPECT_EQ(ColumnsOfColor(*raster, row, kBlack), WithFrame(bar)) << (upper ? "upper" : "lower");
        // A bad length affects its own bar alone; the other must still be drawn at its default
        // 100.
        EXPECT_EQ(ColumnsOfColor(*raster, other, kBlack), WithFrame(Columns(150, 249)));
        EXPECT_EQ(ColumnsNotOfColor(*raster, row, kBlack), ColumnsOfColor(*raster, row, kWhite));
    }
}

// A leading blank is accepted and a trailing one is not. "$64" is hexadecimal for 100 and gives
// the same columns. "1000" would run from -300 to 699 and is clipped to 0 to 399; both ends of the
// 32-bit range fill the row too, without overflow.
INSTANTIATE_TEST_SUITE_P(
    Figures, SpinnerBarTest,
    ::testing::Values(SpinnerCase{"Empty", "", -1, -1}, SpinnerCase{"MinusAlone", "-", -1, -1},
                      SpinnerCase{"DecimalPoint", "12.5", -1, -1}, SpinnerCase{"Letters", "abc", -1, -1},
                      SpinnerCase{"TrailingBlank", "100 ", -1, -1}, SpinnerCase{"Zero", "0", -1, -1},
                      SpinnerCase{"LeadingBlank", " 100", 150, 249}, SpinnerCase{"Hundred", "100", 150, 249},
                      SpinnerCase{"HexHundred", "$64", 150, 249}, SpinnerCase{"Odd", "101", 150, 250},
                      SpinnerCase{"Negative", "-100", 151, 250}, SpinnerCase{"Thousand", "1000", 0, 399},
                      SpinnerCase{"Max", "2147483647", 0, 399}, SpinnerCase{"Min", "-2147483648", 0, 399},
                      SpinnerCase{"TooLarge", "2147483648", -1, -1}),
    [](const ::testing::TestParamInfo<SpinnerCase>& p) { return std::string(p.param.name); });

TEST_F(ComparisonTest, SameRowsGiveUnionOfBothBars) {
    ComparisonFields f;
    f.upperRow = "200";
    // Length 100 covers 150 to 249 and -100 covers 151 to 250, so the shared row must show 150 to
    // 250. Were one bar to erase or replace the other, a column at one end would be lost.
    f.lowerRow = "200";
    f.upperLength = "100";
    f.lowerLength = "-100";
    Paint(f);
    EXPECT_EQ(ColumnsOfColor(R(), 200, kBlack), WithFrame(Columns(150, 250)));
    EXPECT_EQ(ColumnsOfColor(R(), 170, kBlack), WithFrame({}));
    EXPECT_EQ(ColumnsOfColor(R(), 250, kBlack), WithFrame({}));
}

TEST_F(ComparisonTest, RowsOutsideRasterGiveNoBars) {
    for (const char* row : {"-1", "400", "2147483647", "-2147483648"}) {
        ComparisonFields f;
        f.upperRow = row;
        f.lowerRow = row;
        // The lengths are extreme so that a bar wrongly moved onto the raster would fill a whole
        // row. The frame must remain intact.
        f.upperLength = "2147483647";
        f.lowerLength = "-2147483648";
        EXPECT_NO_THROW(Paint(f));
        EXPECT_TRUE(RasterMatches(R(), [](int x, int y) -> std::optional<Rgb> {
            return (x == 0 || x == 399 || y == 0 || y == 399) ? kBlack : kWhite;
        })) << "row " << row;
    }
}

// Pairs a field whose bad text is an error with such a text. The two length fields have no rows in
// the table, since they never raise one.
struct BadComparison {
    const char* name;
    std::string ComparisonFields::*field;
    std::string text;
};

void PrintTo(const BadComparison& c, std::ostream* os) { *os << c.name; }

class BadComparisonFieldTest : public ::testing::TestWithParam<BadComparison> {};

TEST_P(BadComparisonFieldTest, ThrowsAndLeavesOldPictureByteIdentical) {
    const BadComparison& c = GetParam();
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    // The old picture differs from the comparison stimulus in greys, bar length and rows, so even
    // a partial repaint would alter some bytes.
    PaintTestStimulus(canvas, 120, 30, 370, Fields("100", "128", "64", kKindSubjectiveContour));
    const auto before = std::make_unique<Raster>(*raster);
    ComparisonFields f;
    f.*c.field = c.text;
    try {
        PaintComparisonStimulus(canvas, f);
        ADD_FAILURE() << "no error for " << c.name;
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), NotAnIntegerMessage(c.text));
    }
    // Compares the raw pixel memory, which shows that all conversions come before the first
    // drawing call. The test stimulus behaves differently: there an error leaves a cleared raster.
    EXPECT_EQ(std::memcmp(raster->Bits(), before->Bits(), Raster::kBytes), 0) << "old picture changed";
}

INSTANTIATE_TEST_SUITE_P(
    Figures, BadComparisonFieldTest,
    ::testing::Values(BadComparison{"UpperRowLetters", &ComparisonFields::upperRow, "abc"},
                      BadComparison{"UpperRowEmpty", &ComparisonFields::upperRow, ""},
                      BadComparison{"LowerRowTrailingBlank", &ComparisonFields::lowerRow, "250 "},
                      BadComparison{"LowerRowDecimal", &ComparisonFields::lowerRow, "12.5"},
                      BadComparison{"BackgroundLetters", &ComparisonFields::backgroundGrey, "grey"},
                      BadComparison{"BackgroundSignAlone", &ComparisonFields::backgroundGrey, "-"}),
    [](const ::testing::TestParamInfo<BadComparison>& p) { return std::string(p.param.name); });

TEST_F(ComparisonTest, BadSpinnerTextsNeverThrow) {
    // One canvas serves the whole loop. Full-width digits count as no integer, and "99999999999"
    // exceeds the 32-bit range. Rows 170 and 250 must show the frame columns and nothing else.
    for (const char* text : {"", "-", "+", "12.5", "abc", " ", "１００", "$", "99999999999"}) {
        ComparisonFields f;
        f.upperLength = text;
        f.lowerLength = text;
        EXPECT_NO_THROW(Paint(f)) << '"' << text << '"';
        EXPECT_EQ(ColumnsOfColor(R(), 170, kBlack), WithFrame({}));
        EXPECT_EQ(ColumnsOfColor(R(), 250, kBlack), WithFrame({}));
    }
}

}  // namespace
}  // namespace ponzo
