#include "stimulus/spans.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ponzo {
namespace {

using i64 = std::int64_t;
using i128 = Int128;

// Floor of a / b for b > 0; exact for every value the canvas can meet.
i128 FloorDiv(i128 a, i128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

SteppedQuotient SteppedQuotient::Of(Int128 a, std::int64_t b, std::int64_t step) {
    SteppedQuotient d;
    const i128 q = FloorDiv(a, b);
    d.quotient = static_cast<i64>(q);
    d.remainder = static_cast<i64>(a - q * b);
    d.divisor = b;
    d.stepQuotient = static_cast<i64>(FloorDiv(step, b));
    d.stepRemainder = step - d.stepQuotient * b;
    return d;
}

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
    // Row y lies at distance y - mid_ below the middle row, or mirror_ - y above it.
    mid_ = t + h / 2;
    mirror_ = mid_ + h % 2 - 1;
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

RowSpans<2> EllipseShape::Outline(i64 y) const {
    if (!solidPen_ || y < t_ || y >= b_) return {};
    if (boxLike_) return Span{l_, r_ - 1};
    const Row row = RowAt(y);
    if (row.inset < 0 || row.outlineEnd < 0) return {};
    return RowSpans<1>(Span{l_ + row.inset, l_ + row.outlineEnd}) |
           RowSpans<1>(Span{r_ - 1 - row.outlineEnd, r_ - 1 - row.inset});
}

void EllipseShape::CoveredRows(i64 (&from)[Raster::kHeight], i64 (&to)[Raster::kHeight]) const {
    const i64 y0 = std::max<i64>(t_, 0), y1 = std::min<i64>(b_, Raster::kHeight);
    auto put = [&](i64 y, i64 left, i64 right) {
        from[y] = left > right ? 0 : std::max<i64>(left, 0);
        to[y] = left > right ? -1 : std::min<i64>(right, Raster::kLastColumn);
    };
    if (boxLike_) {
        for (i64 y = y0; y < y1; ++y) put(y, l_, r_ - 1);
        return;
    }
    auto putRow = [&](i64 y, Row row) {
        if (row.inset < 0)
            put(y, 0, -1);
        else
            put(y, l_ + row.inset, r_ - 1 - row.inset);
    };
    // The top half's rows mirror the bottom half's: two straight walks through
    // the rows by distance, which every raster row of the box lies in.
    for (i64 y = y0; y < std::min(y1, mid_); ++y) putRow(y, rows_[static_cast<std::size_t>(mirror_ - y - jFrom_)]);
    for (i64 y = std::max(y0, mid_); y < y1; ++y) putRow(y, rows_[static_cast<std::size_t>(y - mid_ - jFrom_)]);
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
        edges_.push_back(Edge{first, q.y, p.x, SteppedQuotient::Of(n0, dy, dx)});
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

}  // namespace ponzo
