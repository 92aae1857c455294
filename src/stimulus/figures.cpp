#include "stimulus/figures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

constexpr i64 kLastColumn = Raster::kWidth - 1;

// A disc of diameter d centred on c, by the same centring rule as the bars.
std::optional<EllipseRows> Disc(Point c, std::int32_t d, std::int32_t r) {
    // In 64 bits: with extreme diameters the box lies far outside the raster and
    // its corners need not fit 32 bits; the ellipse is clipped anyway.
    const std::int64_t left = std::int64_t{c.x} - r, top = std::int64_t{c.y} - r;
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return EllipseRows::Of(clamp32(left), clamp32(top), clamp32(left + d), clamp32(top + d));
}

// Columns [from, to] of one row; plain values, so arrays of them cost nothing to set up.
struct Columns {
    i64 from, to;
};

// The triangle never changes: the columns its fill covers on each row, worked out
// once with the polygon call's own rows. Three edges cross a row at most three
// times, so a row has at most one inside span.
class TriangleColumns {
public:
    TriangleColumns() {
        const auto [top, bottom] = std::minmax({kApex.y, kLeftBase.y, kRightBase.y});
        const i64 first = std::max<i64>(top, 0), last = std::min<i64>(bottom - 1, Raster::kHeight - 1);
        PolygonRows rows(kTriangle, first);
        for (auto& c : columns_) c = {1, 0};
        for (i64 y = first; y <= last; ++y) {
            const std::span<const i64> starts = rows.Next();
            if (starts.size() >= 2)
                columns_[y] = {std::max<i64>(starts[0], 0), std::min<i64>(starts[1] - 1, kLastColumn)};
        }
    }
    Columns At(int y) const { return columns_[y]; }  // from > to: none

private:
    std::array<Columns, Raster::kHeight> columns_;
};

const TriangleColumns& Triangle() {
    static const TriangleColumns triangle;
    return triangle;
}

// Half widths of rows of discs of one size, by |2y + 1 - top - bottom|: the three
// discs share them, and so do a row and its mirror image below a disc's middle.
class HalfWidths {
public:
    explicit HalfWidths(const std::optional<EllipseRows>& shape) : shape_(shape) { known_.fill(false); }
    double Of(const EllipseRows& disc, i64 y) {
        const i64 k = std::abs(2 * y + 1 - disc.Top() - disc.Bottom());
        if (!shape_ || !disc.SameSize(*shape_) || k >= kSize) return disc.HalfWidth(y);
        if (!known_[k]) {
            known_[k] = true;
            values_[k] = disc.HalfWidth(y);
        }
        return values_[k];
    }

private:
    static constexpr i64 kSize = 1024;
    const std::optional<EllipseRows>& shape_;
    std::array<bool, kSize> known_;
    std::array<double, kSize> values_;
};

// The columns of one disc on the raster's rows: all of them on the rows where it
// covers the raster's width, else worked out once for a row and its mirror image
// below the middle, which has the same columns.
class DiscColumns {
public:
    void Reset(const std::optional<EllipseRows>& disc, HalfWidths& halfWidths) {
        first_ = 1;
        last_ = 0;
        if (!disc) return;
        first_ = std::max<i64>(disc->Top(), 0);
        last_ = std::min<i64>(disc->Bottom() - 1, Raster::kHeight - 1);
        wideFrom_ = disc->WideFrom();
        wideTo_ = disc->WideTo();
        const i64 mirrorSum = disc->Top() + disc->Bottom() - 1;  // y + its mirror row
        for (i64 y = first_; y <= last_; ++y) {
            if (y == wideFrom_) y = wideTo_ + 1;
            if (y > last_) break;
            const i64 mirror = mirrorSum - y;
            if (mirror >= first_ && mirror < y && (mirror < wideFrom_ || mirror > wideTo_)) {
                columns_[y] = columns_[mirror];
            } else {
                const Span s = disc->AtHalfWidth(y, halfWidths.Of(*disc, y));
                columns_[y] = {std::max<i64>(s.from, 0), std::min<i64>(s.to, kLastColumn)};
            }
        }
    }
    bool Has(int y) const { return y >= first_ && y <= last_; }
    Columns At(int y) const {  // from > to: none
        if (y >= wideFrom_ && y <= wideTo_) return {0, kLastColumn};
        return columns_[y];
    }

private:
    i64 first_ = 1, last_ = 0, wideFrom_ = 1, wideTo_ = 0;
    std::array<Columns, Raster::kHeight> columns_;
};

// The inducer's columns on each row: the discs' columns, merged, less the
// triangle's. Three discs and a cut splitting one of them make at most four spans.
class InducerRows {
public:
    static constexpr int kMaxSpans = 4;

    void Set(int y, const std::array<DiscColumns, 3>& discs, Columns cut) {
        // The discs' columns, ascending, merged where they touch. Ends are kept in
        // two arrays rather than as pairs, which the compiler copies in ways that stall.
        i64 from[3], to[3];
        int n = 0;
        for (const DiscColumns& disc : discs) {
            if (!disc.Has(y)) continue;
            const Columns c = disc.At(y);
            if (c.from == 0 && c.to == kLastColumn) {  // covers the others
                from[0] = 0;
                to[0] = kLastColumn;
                n = 1;
                break;
            }
            if (c.from > c.to) continue;
            int i = n++;
            for (; i > 0 && from[i - 1] > c.from; --i) {
                from[i] = from[i - 1];
                to[i] = to[i - 1];
            }
            from[i] = c.from;
            to[i] = c.to;
        }
        int merged = 0;
        for (int i = 0; i < n; ++i) {
            if (merged > 0 && from[i] <= to[merged - 1] + 1) {
                to[merged - 1] = std::max(to[merged - 1], to[i]);
            } else {
                from[merged] = from[i];
                to[merged] = to[i];
                ++merged;
            }
        }

        // Less the triangle's columns, which may split one span in two.
        std::int16_t* outFrom = from_[y];
        std::int16_t* outTo = to_[y];
        int k = 0, covered = 0;
        auto keep = [&](i64 a, i64 b) {
            outFrom[k] = static_cast<std::int16_t>(a);
            outTo[k++] = static_cast<std::int16_t>(b);
            covered += static_cast<int>(b - a + 1);
        };
        const bool cuts = cut.from <= cut.to;
        for (int i = 0; i < merged; ++i) {
            if (!cuts || to[i] < cut.from || from[i] > cut.to) {
                keep(from[i], to[i]);
                continue;
            }
            if (from[i] < cut.from) keep(from[i], cut.from - 1);
            if (to[i] > cut.to) keep(cut.to + 1, to[i]);
        }
        count_[y] = static_cast<std::int8_t>(k);
        if (k == 0) {
            inducerFirst_[y] = false;
            return;
        }
        // Fill the row first in the colour that leaves less to paint over it: a
        // call to fill costs about what a few hundred pixels do.
        constexpr int kCallCost = 256;
        const int gaps = k - 1 + (outFrom[0] > 0) + (outTo[k - 1] < kLastColumn);
        inducerFirst_[y] = gaps * kCallCost + (Raster::kWidth - covered) < k * kCallCost + covered;
    }
    bool InducerFirst(int y) const { return inducerFirst_[y]; }

    // Paints over the filled row: the inducer's spans, or the background between them.
    void PaintOver(Raster& raster, int y, Rgb background, Rgb inducer) const {
        const std::int16_t* from = from_[y];
        const std::int16_t* to = to_[y];
        const int n = count_[y];
        if (!inducerFirst_[y]) {
            for (int i = 0; i < n; ++i) raster.FillSpan(y, from[i], to[i], inducer);
            return;
        }
        int x = 0;
        for (int i = 0; i < n; ++i) {
            if (from[i] > x) raster.FillSpan(y, x, from[i] - 1, background);
            x = to[i] + 1;
        }
        if (x <= kLastColumn) raster.FillSpan(y, x, static_cast<int>(kLastColumn), background);
    }

private:
    std::int16_t from_[Raster::kHeight][kMaxSpans], to_[Raster::kHeight][kMaxSpans];
    std::int8_t count_[Raster::kHeight];
    bool inducerFirst_[Raster::kHeight];
};

// The notched discs: the background, three discs in the inducer's colour and the
// background-coloured triangle over them, as painting these figures one over the
// other leaves them. Each run of rows is filled at once in one colour, then the
// other painted where it belongs, so few pixels are written twice whatever the
// diameter.
void PaintNotchedDiscs(Raster& raster, std::int32_t D, std::int32_t r, Rgb background, Rgb inducer) {
    const std::array<std::optional<EllipseRows>, 3> shapes{Disc(kApex, D, r), Disc(kLeftBase, D, r),
                                                           Disc(kRightBase, D, r)};
    HalfWidths halfWidths(shapes[0]);
    std::array<DiscColumns, 3> discs;  // filled in place: each holds a column table
    for (std::size_t i = 0; i < discs.size(); ++i) discs[i].Reset(shapes[i], halfWidths);
    const TriangleColumns& triangle = Triangle();
    InducerRows rows;
    for (int y = 0; y < Raster::kHeight; ++y) rows.Set(y, discs, triangle.At(y));

    for (int first = 0; first < Raster::kHeight;) {
        const bool inducerFirst = rows.InducerFirst(first);
        int end = first + 1;
        while (end < Raster::kHeight && rows.InducerFirst(end) == inducerFirst) ++end;
        raster.FillRows(first, end - 1, inducerFirst ? inducer : background);
        for (int y = first; y < end; ++y) rows.PaintOver(raster, y, background, inducer);
        first = end;
    }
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
