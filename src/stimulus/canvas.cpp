#include "stimulus/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "stimulus/spans.h"

namespace ponzo {
namespace {

using i64 = std::int64_t;
__extension__ typedef __int128 i128;  // exact products of 33-bit values

// Floor of a / b for b > 0; exact for every value the canvas can meet.
i128 FloorDiv(i128 a, i128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// a / b rounded down, then stepped by adding step to a.
SteppedQuotient Divide(i128 a, i64 b, i64 step) {
    SteppedQuotient d;
    const i128 q = FloorDiv(a, b);
    d.quotient = static_cast<i64>(q);
    d.remainder = static_cast<i64>(a - q * b);
    d.divisor = b;
    d.stepQuotient = static_cast<i64>(FloorDiv(step, b));
    d.stepRemainder = step - d.stepQuotient * b;
    return d;
}

}  // namespace

std::optional<EllipseShape> EllipseShape::Of(std::int32_t left, std::int32_t top, std::int32_t right,
                                             std::int32_t bottom, bool solidPen) {
    i64 l = left, t = top, r = right, b = bottom;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r == l || b == t) return std::nullopt;
    if ((r - l <= 2 || b - t <= 2) && !solidPen) {
        // The rectangle without its outline: one column and row smaller.
        --r;
        --b;
        if (r == l || b == t) return std::nullopt;
    }
    if (r - l == 1 && b - t == 1 && solidPen) return std::nullopt;  // an outline of no length
    return EllipseShape(l, t, r, b, solidPen);
}

EllipseShape::EllipseShape(i64 l, i64 t, i64 r, i64 b, bool solidPen)
    : l_(l), t_(t), r_(r), b_(b), solidPen_(solidPen) {
    const i64 w = r - l, h = b - t;
    boxLike_ = solidPen ? (w <= 2 || h <= 2) : (w <= 1 || h <= 1);
    if (boxLike_) return;
    const i64 y0 = std::max<i64>(t, 0), y1 = std::min<i64>(b - 1, Raster::kLastRow);
    if (y0 > y1) return;
    // Rows by distance from the middle row; the raster's rows lie in one range.
    auto distance = [&](i64 y) {
        const i64 i = y - t;
        return (i < h / 2 ? h - 1 - i : i) - h / 2;
    };
    const i64 i0 = y0 - t, i1 = y1 - t;
    i64 jFrom = std::min(distance(y0), distance(y1));
    const i64 jTo = std::max(distance(y0), distance(y1));
    if (i0 < h / 2 && i1 >= h / 2) jFrom = 0;
    constexpr i64 kWalkLimit = i64{1} << 18;
    if (w <= kWalkLimit && h <= kWalkLimit)
        Walk(jFrom, jTo);
    else
        Sample(jFrom, jTo);
}

void EllipseShape::Walk(i64 jFrom, i64 jTo) {
    jFrom_ = jFrom;
    rows_.assign(static_cast<std::size_t>(jTo - jFrom + 1), Row{-1, -1});
    const i64 w = r_ - l_, h = b_ - t_;
    const i64 a = w - 1, b = h - 1;
    // The walk's state: x insets taken so far, j rows below the middle, and the
    // error terms of the next step in x and in y, all exact.
    const i64 ax = 8 * b * b, ay = 8 * a * a;
    i64 dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + b % 2);
    i64 err = dx + dy + a * a * (b % 2);
    i64 x = 0, j = 0;
    // The outline's walk is the same but stops at the middle column.
    const i64 outlineLast = a - w / 2;
    if (j >= jFrom) rows_[0].inset = 0;
    while (x <= w / 2 && j <= jTo) {
        if (j >= jFrom && x <= outlineLast) rows_[static_cast<std::size_t>(j - jFrom)].outlineEnd = x;
        const i64 e2 = 2 * err;
        if (e2 >= dx) {
            ++x;
            dx += ax;
            err += dx;
        }
        if (e2 <= dy) {
            ++j;
            dy += ay;
            err += dy;
            if (j >= jFrom && j <= jTo) rows_[static_cast<std::size_t>(j - jFrom)].inset = x;
        }
    }
}

void EllipseShape::Sample(i64 jFrom, i64 jTo) {
    jFrom_ = jFrom;
    rows_.assign(static_cast<std::size_t>(jTo - jFrom + 1), Row{-1, -1});
    const double w = static_cast<double>(r_ - l_), h = static_cast<double>(b_ - t_);
    const i64 half = (b_ - t_) / 2, lastInset = (r_ - l_ - 1) / 2;
    const double toUnit = 2 / h;
    auto inset = [&](i64 j) -> i64 {
        const double d = (static_cast<double>(half + j) + 0.5 - h / 2) * toUnit;
        if (d >= 1) return -1;
        const double x = std::ceil(w / 2 - (w / 2) * std::sqrt(1 - d * d) - 0.5);
        return x > static_cast<double>(lastInset) ? -1 : std::max<i64>(0, static_cast<i64>(x));
    };
    // Insets grow away from the middle row. Where the next row still leaves out
    // no more than the raster's distance from the box's sides, the row covers the
    // whole raster whatever its exact ends: those rows are found by bisection
    // and their square roots spared.
    i64 j = jFrom;
    const i64 margin = std::min<i64>(-l_, r_ - Raster::kWidth);
    if (margin >= 0) {
        auto wide = [&](i64 k) {
            const i64 x = inset(k);
            return x >= 0 && x <= margin;
        };
        i64 lo = jFrom - 1, hi = jTo + 2;  // wide(lo) taken as true, wide(hi) as false
        while (hi - lo > 1) {
            const i64 mid = lo + (hi - lo) / 2;
            (wide(mid) ? lo : hi) = mid;
        }
        for (; j < lo && j <= jTo; ++j) rows_[static_cast<std::size_t>(j - jFrom)] = Row{0, 0};
    }
    i64 next = inset(j);
    for (; j <= jTo; ++j) {
        Row& row = rows_[static_cast<std::size_t>(j - jFrom)];
        row.inset = next;
        next = inset(j + 1);
        if (row.inset >= 0) row.outlineEnd = std::max(row.inset, (next < 0 ? lastInset + 1 : next) - 1);
    }
}

RowSpans EllipseShape::Outline(i64 y) const {
    if (!solidPen_ || y < t_ || y >= b_) return {};
    if (boxLike_) return Span{l_, r_ - 1};
    const Row row = RowAt(y);
    if (row.inset < 0 || row.outlineEnd < 0) return {};
    return RowSpans(Span{l_ + row.inset, l_ + row.outlineEnd}) |
           RowSpans(Span{r_ - 1 - row.outlineEnd, r_ - 1 - row.inset});
}

PolygonRows::PolygonRows(std::span<const Point> vertices, i64 firstRow) : row_(firstRow) {
    const std::size_t n = vertices.size();
    edges_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Point p = vertices[i], q = vertices[(i + 1) % n];
        if (p.y == q.y) continue;
        if (p.y > q.y) std::swap(p, q);
        // GDI samples the inside at the pixels' top-left corners, not at their
        // centres: row y meets the edges with p.y <= y < q.y, at column
        // p.x + (y - p.y) dx / dy, and the first pixel at or right of that point
        // starts (or ends) a span. A side passing exactly through a pixel's
        // corner therefore takes that pixel as a left side and leaves it as a
        // right one, whichever way the side slants.
        const i64 first = std::max<i64>(p.y, firstRow);
        if (first >= q.y) continue;
        const i64 dx = static_cast<i64>(q.x) - p.x, dy = static_cast<i64>(q.y) - p.y;
        const i128 n0 = static_cast<i128>(first - p.y) * dx;
        edges_.push_back(Edge{first, q.y, p.x, Divide(n0, dy, dx)});
    }
    starts_.reserve(edges_.size());
}

std::span<const i64> PolygonRows::Next() {
    starts_.clear();
    for (Edge& e : edges_) {
        if (row_ < e.first || row_ >= e.end) continue;
        starts_.push_back(e.x0 + e.start.Ceil());
        e.start.Step();
    }
    ++row_;
    // A handful of values: insertion sort.
    for (std::size_t i = 1; i < starts_.size(); ++i)
        for (std::size_t j = i; j > 0 && starts_[j] < starts_[j - 1]; --j) std::swap(starts_[j], starts_[j - 1]);
    return starts_;
}

Raster::Raster() { bits_.fill(0xFF); }

Rgb Raster::Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    return Rgb{p[2], p[1], p[0]};
}

void Raster::FillPattern(std::size_t first, std::size_t count, Rgb color) {
    std::uint8_t* p = bits_.data() + first * 3;
    p[0] = color.blue;
    p[1] = color.green;
    p[2] = color.red;
    // Double the painted run until the span is full.
    for (std::size_t done = 1; done < count;) {
        const std::size_t n = std::min(done, count - done);
        std::memcpy(p + done * 3, p, n * 3);
        done += n;
    }
}

void Canvas::FillBox(i64 left, i64 top, i64 right, i64 bottom, Rgb color) {
    const i64 x0 = std::max<i64>(left, 0);
    const i64 x1 = std::min<i64>(right - 1, Raster::kLastColumn);
    const i64 y0 = std::max<i64>(top, 0);
    const i64 y1 = std::min<i64>(bottom - 1, Raster::kLastRow);
    if (x0 > x1 || y0 > y1) return;
    if (x0 == 0 && x1 == Raster::kLastColumn) {  // whole rows lie one after another
        raster_.FillRows(static_cast<int>(y0), static_cast<int>(y1), color);
        return;
    }
    for (i64 y = y0; y <= y1; ++y)
        raster_.FillSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), color);
}

void Canvas::FillColumn(i64 x, i64 top, i64 bottom, Rgb color) {
    if (x < 0 || x > Raster::kLastColumn) return;
    const i64 y1 = std::min<i64>(bottom - 1, Raster::kLastRow);
    for (i64 y = std::max<i64>(top, 0); y <= y1; ++y) raster_.SetPixel(static_cast<int>(x), static_cast<int>(y), color);
}

void Canvas::FillRectangleInside(i64 l, i64 t, i64 r, i64 b, Rgb color) {
    const i64 x0 = std::max<i64>(l + 1, 0);
    const i64 x1 = std::min<i64>(r - 2, Raster::kLastColumn);
    const i64 y0 = std::max<i64>(t + 1, 0);
    const i64 y1 = std::min<i64>(b - 2, Raster::kLastRow);
    if (x0 > x1 || y0 > y1) return;
    // When the outline's columns are the raster's first and last, the inside rows
    // and the pixels between them form one run: filled in one go, the bytes on the
    // outline's columns are painted over by the outline after.
    const bool leftCovered = x0 == 0 || (x0 == 1 && l == 0);
    const bool rightCovered = x1 == Raster::kLastColumn || (x1 == Raster::kLastColumn - 1 && r - 1 == Raster::kLastColumn);
    if (leftCovered && rightCovered) {
        const auto first = static_cast<std::size_t>(y0 * Raster::kWidth + x0);
        const auto last = static_cast<std::size_t>(y1 * Raster::kWidth + x1);
        raster_.FillRun(first, last - first + 1, color);
        return;
    }
    FillBox(l + 1, t + 1, r - 1, b - 1, color);
}

void Canvas::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    i64 l = left, t = top, r = right, b = bottom;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r == l || b == t) return;
    if (!PenPaints()) {
        // Without an outline the filled area loses its last column and row.
        if (BrushFills()) FillBox(l, t, r - 1, b - 1, ResolveColor(brushColor_));
        return;
    }
    const Rgb pen = ResolveColor(penColor_);
    if (BrushFills()) {
        const Rgb brush = ResolveColor(brushColor_);
        if (brush == pen) {  // outline and inside in one colour: one box
            FillBox(l, t, r, b, pen);
            return;
        }
        FillRectangleInside(l, t, r, b, brush);
    }
    FillBox(l, t, r, t + 1, pen);      // top row
    FillBox(l, b - 1, r, b, pen);      // bottom row
    FillColumn(l, t, b, pen);          // left column
    FillColumn(r - 1, t, b, pen);      // right column
}

void Canvas::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (!PenPaints() && !BrushFills()) return;
    const std::optional<EllipseShape> shape = EllipseShape::Of(left, top, right, bottom, PenPaints());
    if (!shape) return;
    const Rgb brush = ResolveColor(brushColor_), pen = ResolveColor(penColor_);
    const i64 y1 = std::min<i64>(shape->Bottom() - 1, Raster::kLastRow);
    // The brush fills the whole shape first, then the pen paints its outline.
    for (i64 y = std::max<i64>(shape->Top(), 0); y <= y1; ++y) {
        if (BrushFills()) FillClipped(y, shape->Covered(y), brush);
        if (PenPaints())
            for (const Span s : shape->Outline(y)) FillClipped(y, s, pen);
    }
}

void Canvas::FillClipped(i64 y, Span s, Rgb color) {
    const i64 from = std::max<i64>(s.from, 0), to = std::min<i64>(s.to, Raster::kLastColumn);
    if (from <= to) raster_.FillSpan(static_cast<int>(y), static_cast<int>(from), static_cast<int>(to), color);
}

void Canvas::Polygon(std::span<const Point> vertices) {
    const std::size_t n = vertices.size();
    if (n < 2) return;
    if (BrushFills() && n >= 3) {
        // Even-odd fill sampled at pixel centres; a pixel is inside when its centre
        // is at or right of a left crossing and left of the right one, so the right
        // and bottom boundary of the inside stays unfilled.
        i64 minY = vertices[0].y, maxY = vertices[0].y;
        for (const Point& p : vertices) {
            minY = std::min<i64>(minY, p.y);
            maxY = std::max<i64>(maxY, p.y);
        }
        const i64 y0 = std::max<i64>(minY, 0);
        const i64 y1 = std::min<i64>(maxY - 1, Raster::kLastRow);
        const Rgb brush = ResolveColor(brushColor_);
        PolygonRows rows(vertices, y0);
        for (i64 y = y0; y <= y1; ++y) {
            const std::span<const i64> starts = rows.Next();
            for (std::size_t k = 0; k + 1 < starts.size(); k += 2) {
                const i64 from = std::max<i64>(starts[k], 0);
                const i64 to = std::min<i64>(starts[k + 1] - 1, Raster::kLastColumn);
                if (from <= to) raster_.FillSpan(static_cast<int>(y), static_cast<int>(from), static_cast<int>(to), brush);
            }
        }
    }
    if (PenPaints()) {
        // Each edge leaves out its end pixel, which the next edge starts on, so the
        // closed chain paints every vertex once.
        const Rgb pen = ResolveColor(penColor_);
        for (std::size_t i = 0; i < n; ++i) Line(vertices[i], vertices[(i + 1) % n], pen);
    }
}

void Canvas::LineTo(std::int32_t x, std::int32_t y) {
    if (PenPaints()) Line(penPos_, Point{x, y}, ResolveColor(penColor_));
    penPos_ = {x, y};
}

void Canvas::Line(Point from, Point to, Rgb color) {
    const i64 dx = static_cast<i64>(to.x) - from.x;
    const i64 dy = static_cast<i64>(to.y) - from.y;
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {
        if (from.y < 0 || from.y > Raster::kLastRow) return;
        i64 a = dx > 0 ? from.x : static_cast<i64>(to.x) + 1;
        i64 b = dx > 0 ? static_cast<i64>(to.x) - 1 : from.x;
        a = std::max<i64>(a, 0);
        b = std::min<i64>(b, Raster::kLastColumn);
        if (a <= b) raster_.FillSpan(from.y, static_cast<int>(a), static_cast<int>(b), color);
        return;
    }
    // Step along the major axis; only the steps whose major coordinate lies in
    // the raster are visited, so the cost never depends on the line's length.
    const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx > ady;  // a 45-degree line counts as steep, as GDI has it
    const i64 major0 = xMajor ? from.x : from.y;
    const i64 minor0 = xMajor ? from.y : from.x;
    const i64 dMajor = xMajor ? dx : dy;
    const i64 dMinor = xMajor ? dy : dx;
    const i64 steps = xMajor ? adx : ady;
    const i64 rise = xMajor ? ady : adx;
    const i64 sign = dMajor < 0 ? -1 : 1;
    const i64 minorSign = dMinor < 0 ? -1 : 1;
    const i64 majorLast = xMajor ? Raster::kLastColumn : Raster::kLastRow;
    const i64 minorLast = xMajor ? Raster::kLastRow : Raster::kLastColumn;
    // Steps i in [0, steps) with major0 + sign * i inside [0, majorLast].
    i64 iFrom = 0, iTo = steps - 1;
    if (sign > 0) {
        iFrom = std::max<i64>(iFrom, -major0);
        iTo = std::min<i64>(iTo, majorLast - major0);
    } else {
        iFrom = std::max<i64>(iFrom, major0 - majorLast);
        iTo = std::min<i64>(iTo, major0);
    }
    if (iFrom > iTo) return;
    // Step i lands rise * i / steps away on the minor axis, rounded to the nearer
    // pixel. Where both are equally near, GDI's Bresenham decides by the line's
    // direction: numbering the octants clockwise from the x axis (y pointing
    // down), lines in octants 3, 5, 6 and 8 take the pixel further from the
    // start, the others the nearer one. So a line and the same line drawn back
    // do not always cover the same pixels, and the outline of a figure depends on
    // the order of its vertices.
    const bool tieAway = (dy > 0 && dx <= 0 && ady >= adx)  // octant 3
                         || (dy <= 0 && dx < 0)             // octants 5 and 6
                         || (dy < 0 && dx > 0 && adx > ady); // octant 8
    SteppedQuotient offset = Divide(2 * static_cast<i128>(iFrom) * rise + steps - (tieAway ? 0 : 1), 2 * steps, 2 * rise);
    for (i64 i = iFrom; i <= iTo; ++i, offset.Step()) {
        const i64 major = major0 + sign * i;
        const i64 minor = minor0 + minorSign * offset.Floor();
        if (minor < 0 || minor > minorLast) continue;
        if (xMajor)
            raster_.SetPixel(static_cast<int>(major), static_cast<int>(minor), color);
        else
            raster_.SetPixel(static_cast<int>(minor), static_cast<int>(major), color);
    }
}

}  // namespace ponzo
