#include "stimulus/figures.h"

#include "core/convert.h"
#include "stimulus/canvas.h"
#include "stimulus/helpers.h"

namespace ponzo {
namespace {

// The triangle is fixed: apex above, base 200 pixels long on row 300.
constexpr Point kApex{200, 100};
constexpr Point kLeftBase{100, 300};
constexpr Point kRightBase{300, 300};

// A disc of diameter d centred on c, by the same centring rule as the bars.
void Disc(Canvas& canvas, Point c, std::int32_t d, std::int32_t r) {
    // In 64 bits: with extreme diameters the box lies far outside the raster and
    // its corners need not fit 32 bits; the ellipse is clipped anyway.
    const std::int64_t left = std::int64_t{c.x} - r, top = std::int64_t{c.y} - r;
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    canvas.Ellipse(clamp32(left), clamp32(top), clamp32(left + d), clamp32(top + d));
}

}  // namespace

void PaintTestStimulus(Canvas& canvas, std::int32_t L, std::int32_t ya, std::int32_t yb,
                       const TestStimulusFields& fields) {
    // Clear: the pen stays solid here, so the ring is painted in clNone's colour.
    canvas.SetBrushColor(clWhite);
    canvas.SetPenColor(clNone);
    canvas.Rectangle(0, 0, canvas.Width(), canvas.Height());
    canvas.SetPenColor(clBlack);

    const std::int32_t D = ParseInteger(fields.diameter);
    const std::int32_t r = RoundHalf(D);
    const TColor inducer = GreyColor(ParseInteger(fields.inducerGrey));
    const TColor background = GreyColor(ParseInteger(fields.backgroundGrey));

    switch (fields.kind) {
        case kKindSubjectiveContour:
            canvas.SetPenStyle(PenStyle::psClear);
            canvas.SetBrushColor(background);
            canvas.Rectangle(0, 0, 401, 401);
            canvas.SetBrushColor(inducer);
            Disc(canvas, kApex, D, r);
            Disc(canvas, kLeftBase, D, r);
            Disc(canvas, kRightBase, D, r);
            // The background-coloured triangle cuts the notches out of the discs.
            canvas.SetBrushColor(background);
            canvas.Polygon({kApex, kLeftBase, kRightBase});
            break;
        case kKindSolidLine:
            canvas.SetPenStyle(PenStyle::psSolid);
            canvas.SetPenColor(inducer);
            canvas.SetBrushStyle(BrushStyle::bsClear);
            canvas.Polygon({kApex, kLeftBase, kRightBase});
            break;
        default:
            break;  // no kind selected: no figure
    }

    canvas.SetPenStyle(PenStyle::psSolid);
    DrawCenteredBar(canvas, L, ya);
    DrawCenteredBar(canvas, L, yb);
    canvas.SetPixelFormat24();
}

void PaintComparisonStimulus(Canvas& canvas, const ComparisonFields& fields) {
    const std::int32_t ya = ParseInteger(fields.upperRow);
    const std::int32_t yb = ParseInteger(fields.lowerRow);
    const std::int32_t g = ParseInteger(fields.backgroundGrey);

    canvas.SetBrushColor(GreyColor(g));
    canvas.SetPenStyle(PenStyle::psSolid);
    canvas.SetPenColor(clBlack);
    canvas.Rectangle(0, 0, canvas.Width(), canvas.Height());

    const std::int32_t va = SpinnerValue(fields.upperLength);
    const std::int32_t vb = SpinnerValue(fields.lowerLength);
    DrawCenteredBar(canvas, va, ya);
    DrawCenteredBar(canvas, vb, yb);
    canvas.SetPixelFormat24();
}

}  // namespace ponzo
