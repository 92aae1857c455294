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

using Rows = std::array<RowSpans, Raster::kHeight>;

// The disc of diameter d centred on c, by the same centring rule as the bars, as
// the ellipse call draws it with a clear pen.
std::optional<EllipseShape> Disc(Point c, std::int32_t d, std::int32_t r) {
    // In 64 bits: with extreme diameters the box lies far outside the raster and
    // its corners need not fit 32 bits; the ellipse is clipped anyway.
    const std::int64_t left = std::int64_t{c.x} - r, top = std::int64_t{c.y} - r;
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return EllipseShape::Of(clamp32(left), clamp32(top), clamp32(left + d), clamp32(top + d), false);
}

// The disc's columns on row y, clipped to the raster.
RowSpans DiscRow(const std::optional<EllipseShape>& disc, int y) {
    if (!disc || y < disc->Top() || y >= disc->Bottom()) return {};
    const Span s = disc->Covered(y);
    return Span{std::max<i64>(s.from, 0), std::min<i64>(s.to, Raster::kLastColumn)};
}

// The triangle's fill never changes: its rows, worked out once with the polygon
// call's own rows.
const Rows& TriangleRows() {
    static const Rows rows = [] {
        Rows out{};
        PolygonRows polygon(kTriangle, 0);
        for (auto& row : out) {
            const std::span<const i64> starts = polygon.Next();
            for (std::size_t k = 0; k + 1 < starts.size(); k += 2)
                row = row | RowSpans(Span{std::max<i64>(starts[k], 0), std::min<i64>(starts[k + 1] - 1, Raster::kLastColumn)});
        }
        return out;
    }();
    return rows;
}

// Paints every row: the inducer on its spans, the background elsewhere. A run of
// rows is filled at once in the colour that leaves less to paint over it (a call
// to fill costs about what a few hundred pixels do), then the other colour goes
// on top, so few pixels are written twice whatever the diameter.
void PaintRows(Raster& raster, const Rows& inducerRows, Rgb background, Rgb inducer) {
    constexpr i64 kCallCost = 256;
    auto inducerFirst = [&](const RowSpans& row) {
        if (row.Empty()) return false;
        i64 covered = 0;
        for (const Span s : row) covered += s.to - s.from + 1;
        const i64 gaps = row.Size() - 1 + (row.Front().from > 0) + (row.Back().to < Raster::kLastColumn);
        return gaps * kCallCost + (Raster::kWidth - covered) < row.Size() * kCallCost + covered;
    };
    std::array<bool, Raster::kHeight> first;
    for (int y = 0; y < Raster::kHeight; ++y) first[static_cast<std::size_t>(y)] = inducerFirst(inducerRows[static_cast<std::size_t>(y)]);
    for (int from = 0; from < Raster::kHeight;) {
        const bool inducerUnder = first[static_cast<std::size_t>(from)];
        int to = from;
        while (to + 1 < Raster::kHeight && first[static_cast<std::size_t>(to + 1)] == inducerUnder) ++to;
        raster.FillRows(from, to, inducerUnder ? inducer : background);
        for (int y = from; y <= to; ++y) {
            const RowSpans& row = inducerRows[static_cast<std::size_t>(y)];
            if (!inducerUnder) {
                for (const Span s : row) raster.FillSpan(y, static_cast<int>(s.from), static_cast<int>(s.to), inducer);
                continue;
            }
            i64 x = 0;  // the background between the inducer's spans
            for (const Span s : row) {
                if (s.from > x) raster.FillSpan(y, static_cast<int>(x), static_cast<int>(s.from - 1), background);
                x = s.to + 1;
            }
            if (x <= Raster::kLastColumn) raster.FillSpan(y, static_cast<int>(x), Raster::kLastColumn, background);
        }
        from = to + 1;
    }
}

// The notched discs: the background, the three discs in the inducer's colour and
// the background-coloured triangle over them. Painted one over the other, these
// leave on every row the inducer on (apex | left | right) - triangle and the
// background elsewhere; that is what is painted.
void PaintNotchedDiscs(Raster& raster, std::int32_t D, std::int32_t r, Rgb background, Rgb inducer) {
    const std::optional<EllipseShape> apex = Disc(kApex, D, r), left = Disc(kLeftBase, D, r),
                                      right = Disc(kRightBase, D, r);
    const Rows& triangle = TriangleRows();
    Rows inducerRows;  // empty rows
    // Only the rows some disc reaches hold any inducer.
    i64 top = Raster::kHeight, bottom = 0;
    for (const std::optional<EllipseShape>* disc : {&apex, &left, &right})
        if (*disc) top = std::min(top, (*disc)->Top()), bottom = std::max(bottom, (*disc)->Bottom());
    const int y0 = static_cast<int>(std::max<i64>(top, 0)), y1 = static_cast<int>(std::min<i64>(bottom, Raster::kHeight));
    for (int y = y0; y < y1; ++y) {
        const RowSpans discs = DiscRow(apex, y) | DiscRow(left, y) | DiscRow(right, y);
        inducerRows[static_cast<std::size_t>(y)] = discs - triangle[static_cast<std::size_t>(y)];
    }
    PaintRows(raster, inducerRows, background, inducer);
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
