#include "stimulus/figures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/convert.h"
#include "stimulus/canvas.h"
#include "stimulus/helpers.h"
#include "stimulus/spans.h"

namespace ponzo {
namespace {

using i64 = std::int64_t;

// The triangle is fixed: apex above, base 200 pixels long on row 300.
constexpr Point kApex{200, 100};
constexpr Point kLeftBase{100, 300};
constexpr Point kRightBase{300, 300};
constexpr std::array<Point, 3> kTriangle{kApex, kLeftBase, kRightBase};

// Columns from .. to of a row, clipped to the raster.
RowSpans<1> Clipped(i64 from, i64 to) {
    return Span{std::max<i64>(from, 0), std::min<i64>(to, Raster::kLastColumn)};
}

// The disc of diameter d centred on c, by the same centring rule as the bars, as
// the ellipse call draws it with a clear pen: its columns on each row of the
// raster, clipped, worked out once per painting.
class DiscRows {
public:
    DiscRows() = default;  // no disc
    DiscRows(Point c, std::int32_t d, std::int32_t r) {
        // In 64 bits: with extreme diameters the box lies far outside the raster
        // and its corners need not fit 32 bits; the ellipse is clipped anyway.
        const i64 left = i64{c.x} - r, top = i64{c.y} - r;
        auto clamp32 = [](i64 v) { return static_cast<std::int32_t>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); };
        const std::optional<EllipseShape> disc =
            EllipseShape::Of(clamp32(left), clamp32(top), clamp32(left + d), clamp32(top + d), false);
        if (!disc) return;
        first_ = static_cast<int>(std::clamp<i64>(disc->Top(), 0, Raster::kHeight));
        end_ = static_cast<int>(std::clamp<i64>(disc->Bottom(), 0, Raster::kHeight));
        disc->CoveredRows(from_, to_);
    }
    // Every pixel of the raster, as a huge disc has.
    bool CoversRaster() const {
        if (first_ != 0 || end_ != Raster::kHeight) return false;
        for (int y = 0; y < Raster::kHeight; ++y)
            if (from_[y] != 0 || to_[y] != Raster::kLastColumn) return false;
        return true;
    }
    RowSpans<1> operator[](int y) const {
        return y >= first_ && y < end_ ? Span{from_[y], to_[y]} : RowSpans<1>{};
    }

private:
    int first_ = 0, end_ = 0;
    // Only rows first_ .. end_ - 1 are written, and only those are read.
    std::int64_t from_[Raster::kHeight], to_[Raster::kHeight];
};

// The triangle's fill never changes: its rows, worked out once with the polygon
// call's own rows. A row crosses the sides of a triangle twice or not at all (each
// side counts from its upper end to the row above its lower one), so the fill of
// a row is one span.
const std::array<RowSpans<1>, Raster::kHeight>& TriangleRows() {
    static const std::array<RowSpans<1>, Raster::kHeight> rows = [] {
        std::array<RowSpans<1>, Raster::kHeight> out{};
        PolygonRows polygon(kTriangle, 0);
        for (auto& row : out) {
            const std::span<const i64> starts = polygon.Next();
            if (!starts.empty()) row = Clipped(starts.front(), starts.back() - 1);
        }
        return out;
    }();
    return rows;
}

// Paints the raster in storage order as alternate runs of the two colours: the
// inducer on the spans of each row, the background between them. A run goes on
// from the end of a row to the start of the next, so every pixel is written once,
// with one fill per change of colour.
class RunPainter {
public:
    RunPainter(Raster& raster, Rgb background, Rgb inducer)
        : raster_(raster), background_(background), inducer_(inducer) {}

    // Rows come top to bottom; rows never given are background.
    template <int N>
    void Row(int y, const RowSpans<N>& spans) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * Raster::kWidth;
        for (const Span s : spans) {
            const std::size_t from = rowStart + static_cast<std::size_t>(s.from);
            if (from != inducerEnd_) {  // else the run goes on from the row above
                PaintInducer();
                raster_.FillRun(inducerEnd_, from - inducerEnd_, background_);
                inducerStart_ = from;
            }
            inducerEnd_ = rowStart + static_cast<std::size_t>(s.to) + 1;
        }
    }
    void Finish() {
        PaintInducer();
        raster_.FillRun(inducerEnd_, kPixels - inducerEnd_, background_);
    }

private:
    static constexpr std::size_t kPixels = std::size_t{Raster::kWidth} * Raster::kHeight;
    void PaintInducer() { raster_.FillRun(inducerStart_, inducerEnd_ - inducerStart_, inducer_); }

    Raster& raster_;
    Rgb background_, inducer_;
    // The inducer's run not painted yet; everything before it is painted.
    std::size_t inducerStart_ = 0, inducerEnd_ = 0;
};

// The notched discs: the background, the three discs in the inducer's colour and
// the background-coloured triangle over them. Painted one over the other, these
// leave on every row the inducer on (apex | left | right) - triangle and the
// background elsewhere; that is what is painted.
void PaintNotchedDiscs(Raster& raster, std::int32_t D, std::int32_t r, Rgb background, Rgb inducer) {
    const DiscRows apex(kApex, D, r);
    // Where the apex's disc covers the whole raster the others add nothing to it.
    const bool apexAlone = apex.CoversRaster();
    const DiscRows left = apexAlone ? DiscRows() : DiscRows(kLeftBase, D, r);
    const DiscRows right = apexAlone ? DiscRows() : DiscRows(kRightBase, D, r);
    const auto& triangle = TriangleRows();
    RunPainter painter(raster, background, inducer);
    for (int y = 0; y < Raster::kHeight; ++y) {
        const RowSpans<3> discs = apex[y] | left[y] | right[y];
        if (!discs.Empty()) painter.Row(y, discs - triangle[static_cast<std::size_t>(y)]);
    }
    painter.Finish();
}

}  // namespace

void PaintTestStimulus(Canvas& canvas, std::int32_t L, std::int32_t ya, std::int32_t yb,
                       const TestStimulusFields& fields) {
    // Clear: the pen stays solid here, so the ring is painted in clNone's colour.
    canvas.SetBrushColor(clWhite);
    canvas.SetPenColor(clNone);
    auto clear = [&canvas] {
        canvas.Rectangle(0, 0, canvas.Width(), canvas.Height());
        canvas.SetPenColor(clBlack);
    };
    // The notched discs' background covers every pixel the clear paints, so there
    // the clear only matters when a field stops the painting.
    const bool coveredLater = fields.kind == kKindSubjectiveContour;
    if (!coveredLater) clear();

    std::int32_t D = 0, inducerLevel = 0, backgroundLevel = 0;
    try {
        D = ParseInteger(fields.diameter);
        inducerLevel = ParseInteger(fields.inducerGrey);
        backgroundLevel = ParseInteger(fields.backgroundGrey);
    } catch (...) {
        if (coveredLater) clear();
        throw;
    }
    if (coveredLater) canvas.SetPenColor(clBlack);
    const std::int32_t r = RoundHalf(D);
    const TColor inducer = GreyColor(inducerLevel);
    const TColor background = GreyColor(backgroundLevel);

    switch (fields.kind) {
        case kKindSubjectiveContour:
            // The canvas is left as drawing the figures with it would leave it.
            canvas.SetPenStyle(PenStyle::psClear);
            canvas.SetBrushColor(background);
            PaintNotchedDiscs(canvas.Bitmap(), D, r, ResolveColor(background), ResolveColor(inducer));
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
}

}  // namespace ponzo
