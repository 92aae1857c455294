#include "stimulus/canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "stimulus/spans.h"

namespace ponzo {
namespace {

using i64 = std::int64_t;
using i128 = Int128;

}  // namespace

Raster::Raster() { bits_.fill(0xFF); }

Rgb Raster::Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    return Rgb{p[2], p[1], p[0]};
}

void Raster::FillPattern(std::size_t first, std::size_t count, Rgb color) {
    if (count == 0) return;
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
        // Even-odd fill sampled at the pixels' top-left corners; a pixel is inside
        // when its corner is at or right of a left crossing and left of the right
        // one, so the right and bottom boundary of the inside stays unfilled.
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
    SteppedQuotient offset = SteppedQuotient::Of(2 * static_cast<i128>(iFrom) * rise + steps - (tieAway ? 0 : 1), 2 * steps, 2 * rise);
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
