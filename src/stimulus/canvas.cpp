#include "stimulus/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace ponzo {
namespace {

using i64 = std::int64_t;
__extension__ typedef __int128 i128;  // exact products of 33-bit values

constexpr i64 kLastColumn = Raster::kWidth - 1;
constexpr i64 kLastRow = Raster::kHeight - 1;

// Floor and ceiling of a / b for b > 0; exact for every value the canvas can meet.
i128 FloorDiv(i128 a, i128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
i128 CeilDiv(i128 a, i128 b) { return -FloorDiv(-a, b); }

}  // namespace

Raster::Raster() { bits_.fill(0xFF); }

Rgb Raster::Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    return Rgb{p[2], p[1], p[0]};
}

void Raster::SetPixel(int x, int y, Rgb color) { FillSpan(y, x, x, color); }

void Raster::FillSpan(int y, int x0, int x1, Rgb color) {
    std::uint8_t* p = bits_.data() + static_cast<std::size_t>(y) * kRowBytes + static_cast<std::size_t>(x0) * 3;
    const std::size_t count = static_cast<std::size_t>(x1 - x0 + 1);
    if (color.red == color.green && color.green == color.blue) {
        std::memset(p, color.red, count * 3);
        return;
    }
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
    if (x0 > x1) return;
    for (i64 y = y0; y <= y1; ++y)
        raster_.FillSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), color);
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
    if (BrushFills()) FillBox(l + 1, t + 1, r - 1, b - 1, ResolveColor(brushColor_));
    const Rgb pen = ResolveColor(penColor_);
    FillBox(l, t, r, t + 1, pen);          // top row
    FillBox(l, b - 1, r, b, pen);          // bottom row
    FillBox(l, t, l + 1, b, pen);          // left column
    FillBox(r - 1, t, r, b, pen);          // right column
}

void Canvas::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    i64 l = left, t = top, r = right, b = bottom;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (r == l || b == t) return;
    if (!PenPaints() && !BrushFills()) return;

    // A pixel belongs to the ellipse when its centre lies inside the ellipse
    // inscribed in the box; all in doubled coordinates so centres are integers.
    const long double cx2 = static_cast<long double>(l + r);
    const long double cy2 = static_cast<long double>(t + b);
    const long double w2 = static_cast<long double>(r - l);
    const long double h2 = static_cast<long double>(b - t);
    struct Span {
        i64 from = 0, to = -1;
        bool Empty() const { return from > to; }
    };
    auto spanOf = [&](i64 y) {
        Span s;
        if (y < t || y >= b) return s;
        const long double dy = (2.0L * static_cast<long double>(y) + 1.0L - cy2) / h2;
        const long double q = 1.0L - dy * dy;
        if (q < 0) return s;
        const long double half = w2 * std::sqrt(q);
        s.from = std::max<i64>(l, static_cast<i64>(std::ceil((cx2 - half - 1.0L) / 2.0L)));
        s.to = std::min<i64>(r - 1, static_cast<i64>(std::floor((cx2 + half - 1.0L) / 2.0L)));
        return s;
    };
    auto paint = [&](i64 y, i64 from, i64 to, Rgb color) {
        from = std::max<i64>(from, 0);
        to = std::min<i64>(to, kLastColumn);
        if (from <= to) raster_.FillSpan(static_cast<int>(y), static_cast<int>(from), static_cast<int>(to), color);
    };

    const i64 y0 = std::max<i64>(t, 0);
    const i64 y1 = std::min<i64>(b - 1, kLastRow);
    const Rgb brush = ResolveColor(brushColor_);
    const Rgb pen = ResolveColor(penColor_);
    for (i64 y = y0; y <= y1; ++y) {
        const Span s = spanOf(y);
        if (s.Empty()) continue;
        if (BrushFills()) paint(y, s.from, s.to, brush);
        if (PenPaints()) {
            // The outline: the pixels of this row that have no neighbour of the
            // figure above or below, and the two ends of the row.
            const Span up = spanOf(y - 1), down = spanOf(y + 1);
            const i64 innerFrom = std::max({up.from, down.from, s.from + 1});
            const i64 innerTo = std::min({up.to, down.to, s.to - 1});
            if (up.Empty() || down.Empty() || innerFrom > innerTo) {
                paint(y, s.from, s.to, pen);
            } else {
                paint(y, s.from, innerFrom - 1, pen);
                paint(y, innerTo + 1, s.to, pen);
            }
        }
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
        std::vector<i64> starts;
        starts.reserve(n);
        for (i64 y = y0; y <= y1; ++y) {
            starts.clear();
            for (std::size_t i = 0; i < n; ++i) {
                Point p = vertices[i], q = vertices[(i + 1) % n];
                if (p.y == q.y) continue;
                if (p.y > q.y) std::swap(p, q);
                // Centre row y + 1/2 crosses edges with p.y <= y < q.y.
                if (y < p.y || y >= q.y) continue;
                const i128 num = static_cast<i128>(2 * (y - p.y) + 1) * (static_cast<i128>(q.x) - p.x);
                const i128 den = 2 * (static_cast<i128>(q.y) - p.y);
                // First column whose centre lies at or beyond the crossing.
                starts.push_back(static_cast<i64>(p.x + CeilDiv(2 * num - den, 2 * den)));
            }
            std::sort(starts.begin(), starts.end());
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
    for (i64 i = iFrom; i <= iTo; ++i) {
        const i64 major = major0 + sign * i;
        const i64 minor = minor0 + static_cast<i64>(FloorDiv(2 * static_cast<i128>(i) * dMinor + steps, 2 * static_cast<i128>(steps)));
        if (minor < 0 || minor > minorLast) continue;
        if (xMajor)
            raster_.SetPixel(static_cast<int>(major), static_cast<int>(minor), color);
        else
            raster_.SetPixel(static_cast<int>(minor), static_cast<int>(major), color);
    }
}

}  // namespace ponzo
