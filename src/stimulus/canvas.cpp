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

constexpr i64 kLastColumn = Raster::kWidth - 1;
constexpr i64 kLastRow = Raster::kHeight - 1;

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

// floor(x) when no integer lies within margin of x, which then decides ceil and
// floor as any computation within margin of x does; |x| < 2^62.
bool FloorIfClear(double x, double margin, i64& result) {
    i64 k = static_cast<i64>(x);
    if (static_cast<double>(k) > x) --k;
    const double fraction = x - static_cast<double>(k);  // exact
    if (fraction <= margin || fraction >= 1.0 - margin) return false;
    result = k;
    return true;
}

}  // namespace

std::optional<EllipseRows> EllipseRows::Of(std::int32_t left, std::int32_t top, std::int32_t right,
                                           std::int32_t bottom) {
    i64 l = left, t = top, r = right, b = bottom;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r == l || b == t) return std::nullopt;
    return EllipseRows(l, t, r, b);
}

EllipseRows::EllipseRows(i64 l, i64 t, i64 r, i64 b)
    : l_(l), t_(t), r_(r), b_(b),
      cx2_(static_cast<double>(l + r)), cy2_(static_cast<double>(t + b)),
      w2_(static_cast<double>(r - l)), h2_(static_cast<double>(b - t)) {
    // Bound on how far the double computation of At and the long double one can
    // each lie from the exact value: every step rounds by at most 2^-53 (2^-64)
    // relatively, 1 - dy^2 loses at most a factor h2 to cancellation (its exact
    // value is at least 1 / h2, as 2y + 1 - cy2 and h2 differ in parity), and the
    // half width is at most w2. Eight times the sum, for the rounding of this.
    margin_ = 0x1p-50 * (w2_ * (h2_ + 2.0) + std::fabs(cx2_) + 2.0);

    // Spans widen towards the middle row, so the rows covering the raster's width
    // are one run around it: found with a few rows, then known without computing.
    const i64 first = std::max<i64>(t, 0), last = std::min<i64>(b - 1, kLastRow);
    if (first > last) return;
    const i64 middle = std::clamp<i64>(static_cast<i64>(FloorDiv(t + b - 1, 2)), first, last);
    if (!CoversWidth(middle)) return;
    auto edge = [this](i64 covered, i64 uncovered) {  // rows between share one boundary
        while (covered - uncovered > 1 || uncovered - covered > 1) {
            const i64 mid = uncovered + (covered - uncovered) / 2;
            (CoversWidth(mid) ? covered : uncovered) = mid;
        }
        return covered;
    };
    wideFrom_ = CoversWidth(first) ? first : edge(middle, first);
    wideTo_ = CoversWidth(last) ? last : edge(middle, last);
}

bool EllipseRows::CoversWidth(i64 y) const {
    if (y < t_ || y >= b_ || l_ > 0 || r_ - 1 < kLastColumn) return false;
    // Mostly clear from the double computation alone, far from the raster's edges.
    const double dy = (2.0 * static_cast<double>(y) + 1.0 - cy2_) / h2_;
    const double q = 1.0 - dy * dy;
    if (q < 0) return false;
    const double half = w2_ * std::sqrt(q);
    const double from = (cx2_ - half - 1.0) / 2.0, to = (cx2_ + half - 1.0) / 2.0;
    const double last = static_cast<double>(kLastColumn);
    if (from < -margin_ && to > last + margin_) return true;
    if (from > margin_ || to < last - margin_) return false;
    const Span s = At(y);
    return s.from <= 0 && s.to >= kLastColumn;
}

Span EllipseRows::LongDoubleAt(i64 y) const {
    // In doubled coordinates so centres are integers.
    const long double cx2 = static_cast<long double>(l_ + r_);
    const long double cy2 = static_cast<long double>(t_ + b_);
    const long double w2 = static_cast<long double>(r_ - l_);
    const long double h2 = static_cast<long double>(b_ - t_);
    const long double dy = (2.0L * static_cast<long double>(y) + 1.0L - cy2) / h2;
    const long double q = 1.0L - dy * dy;
    if (q < 0) return {};
    const long double half = w2 * std::sqrt(q);
    return {std::max<i64>(l_, static_cast<i64>(std::ceil((cx2 - half - 1.0L) / 2.0L))),
            std::min<i64>(r_ - 1, static_cast<i64>(std::floor((cx2 + half - 1.0L) / 2.0L)))};
}

double EllipseRows::HalfWidth(i64 y) const {
    if (y < t_ || y >= b_) return -1;
    // In double arithmetic, as LongDoubleAt computes it. The sign of q is never in
    // doubt: its exact value is at least 1 / h2 from zero.
    const double dy = (2.0 * static_cast<double>(y) + 1.0 - cy2_) / h2_;
    const double q = 1.0 - dy * dy;
    if (q < 0) return -1;
    return w2_ * std::sqrt(q);
}

Span EllipseRows::AtHalfWidth(i64 y, double half) const {
    if (half < 0) return {};
    // The long double computation decides; the double one gives the same ends,
    // faster, whenever they are not within margin_ of a pixel boundary.
    i64 below = 0, to = 0;
    if (!FloorIfClear((cx2_ - half - 1.0) / 2.0, margin_, below) ||
        !FloorIfClear((cx2_ + half - 1.0) / 2.0, margin_, to))
        return LongDoubleAt(y);
    return {std::max<i64>(l_, below + 1), std::min<i64>(r_ - 1, to)};
}

Span EllipseRows::ClippedAt(i64 y) const {
    if (y >= wideFrom_ && y <= wideTo_) return {0, kLastColumn};
    Span s = At(y);
    s.from = std::max<i64>(s.from, 0);
    s.to = std::min<i64>(s.to, kLastColumn);
    return s;
}

PolygonRows::PolygonRows(std::span<const Point> vertices, i64 firstRow) : row_(firstRow) {
    const std::size_t n = vertices.size();
    edges_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Point p = vertices[i], q = vertices[(i + 1) % n];
        if (p.y == q.y) continue;
        if (p.y > q.y) std::swap(p, q);
        // Centre row y + 1/2 crosses edges with p.y <= y < q.y.
        const i64 first = std::max<i64>(p.y, firstRow);
        if (first >= q.y) continue;
        const i64 dx = static_cast<i64>(q.x) - p.x, dy = static_cast<i64>(q.y) - p.y;
        // The crossing of row y lies at p.x + (2 (y - p.y) + 1) dx / (2 dy); the
        // first column whose centre is at or beyond it, p.x + ceil of that - 1/2.
        const i128 n0 = static_cast<i128>(4 * (first - p.y) + 2) * dx - 2 * dy;
        edges_.push_back(Edge{first, q.y, p.x, Divide(n0, 4 * dy, 4 * dx)});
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
    const i64 x1 = std::min<i64>(right - 1, kLastColumn);
    const i64 y0 = std::max<i64>(top, 0);
    const i64 y1 = std::min<i64>(bottom - 1, kLastRow);
    if (x0 > x1 || y0 > y1) return;
    if (x0 == 0 && x1 == kLastColumn) {  // whole rows lie one after another
        raster_.FillRows(static_cast<int>(y0), static_cast<int>(y1), color);
        return;
    }
    for (i64 y = y0; y <= y1; ++y)
        raster_.FillSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), color);
}

void Canvas::FillColumn(i64 x, i64 top, i64 bottom, Rgb color) {
    if (x < 0 || x > kLastColumn) return;
    const i64 y1 = std::min<i64>(bottom - 1, kLastRow);
    for (i64 y = std::max<i64>(top, 0); y <= y1; ++y) raster_.SetPixel(static_cast<int>(x), static_cast<int>(y), color);
}

void Canvas::FillRectangleInside(i64 l, i64 t, i64 r, i64 b, Rgb color) {
    const i64 x0 = std::max<i64>(l + 1, 0);
    const i64 x1 = std::min<i64>(r - 2, kLastColumn);
    const i64 y0 = std::max<i64>(t + 1, 0);
    const i64 y1 = std::min<i64>(b - 2, kLastRow);
    if (x0 > x1 || y0 > y1) return;
    // When the outline's columns are the raster's first and last, the inside rows
    // and the pixels between them form one run: filled in one go, the bytes on the
    // outline's columns are painted over by the outline after.
    const bool leftCovered = x0 == 0 || (x0 == 1 && l == 0);
    const bool rightCovered = x1 == kLastColumn || (x1 == kLastColumn - 1 && r - 1 == kLastColumn);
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
    const std::optional<EllipseRows> rows = EllipseRows::Of(left, top, right, bottom);
    if (!rows) return;

    auto paint = [&](i64 y, i64 from, i64 to, Rgb color) {
        from = std::max<i64>(from, 0);
        to = std::min<i64>(to, kLastColumn);
        if (from <= to) raster_.FillSpan(static_cast<int>(y), static_cast<int>(from), static_cast<int>(to), color);
    };
    const i64 y0 = std::max<i64>(rows->Top(), 0);
    const i64 y1 = std::min<i64>(rows->Bottom() - 1, kLastRow);
    const Rgb brush = ResolveColor(brushColor_);
    if (!PenPaints()) {
        for (i64 y = y0; y <= y1; ++y) {
            const Span s = rows->ClippedAt(y);
            if (!s.Empty()) raster_.FillSpan(static_cast<int>(y), static_cast<int>(s.from), static_cast<int>(s.to), brush);
        }
        return;
    }
    const Rgb pen = ResolveColor(penColor_);
    Span up = rows->At(y0 - 1), s = rows->At(y0);
    for (i64 y = y0; y <= y1; ++y) {
        const Span down = rows->At(y + 1);
        if (!s.Empty()) {
            if (BrushFills()) paint(y, s.from, s.to, brush);
            // The outline: the pixels of this row that have no neighbour of the
            // figure above or below, and the two ends of the row.
            const i64 innerFrom = std::max({up.from, down.from, s.from + 1});
            const i64 innerTo = std::min({up.to, down.to, s.to - 1});
            if (up.Empty() || down.Empty() || innerFrom > innerTo) {
                paint(y, s.from, s.to, pen);
            } else {
                paint(y, s.from, innerFrom - 1, pen);
                paint(y, innerTo + 1, s.to, pen);
            }
        }
        up = s;
        s = down;
    }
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
        const i64 y1 = std::min<i64>(maxY - 1, kLastRow);
        const Rgb brush = ResolveColor(brushColor_);
        PolygonRows rows(vertices, y0);
        for (i64 y = y0; y <= y1; ++y) {
            const std::span<const i64> starts = rows.Next();
            for (std::size_t k = 0; k + 1 < starts.size(); k += 2) {
                const i64 from = std::max<i64>(starts[k], 0);
                const i64 to = std::min<i64>(starts[k + 1] - 1, kLastColumn);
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
        if (from.y < 0 || from.y > kLastRow) return;
        i64 a = dx > 0 ? from.x : static_cast<i64>(to.x) + 1;
        i64 b = dx > 0 ? static_cast<i64>(to.x) - 1 : from.x;
        a = std::max<i64>(a, 0);
        b = std::min<i64>(b, kLastColumn);
        if (a <= b) raster_.FillSpan(from.y, static_cast<int>(a), static_cast<int>(b), color);
        return;
    }
    // Step along the major axis; only the steps whose major coordinate lies in
    // the raster are visited, so the cost never depends on the line's length.
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const i64 major0 = xMajor ? from.x : from.y;
    const i64 minor0 = xMajor ? from.y : from.x;
    const i64 dMajor = xMajor ? dx : dy;
    const i64 dMinor = xMajor ? dy : dx;
    const i64 steps = dMajor < 0 ? -dMajor : dMajor;
    const i64 sign = dMajor < 0 ? -1 : 1;
    const i64 majorLast = xMajor ? kLastColumn : kLastRow;
    const i64 minorLast = xMajor ? kLastRow : kLastColumn;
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
    // Step i lands on minor0 + floor((2 i dMinor + steps) / (2 steps)).
    SteppedQuotient offset = Divide(2 * static_cast<i128>(iFrom) * dMinor + steps, 2 * steps, 2 * dMinor);
    for (i64 i = iFrom; i <= iTo; ++i, offset.Step()) {
        const i64 major = major0 + sign * i;
        const i64 minor = minor0 + offset.Floor();
        if (minor < 0 || minor > minorLast) continue;
        if (xMajor)
            raster_.SetPixel(static_cast<int>(major), static_cast<int>(minor), color);
        else
            raster_.SetPixel(static_cast<int>(minor), static_cast<int>(major), color);
    }
}

}  // namespace ponzo
