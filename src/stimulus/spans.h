#pragma once
// The pixels of the drawing calls, row by row, as GDI covers them. The canvas
// paints these rows, and the test stimulus composes its figure from the very same
// rows, so both cover exactly the same pixels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stimulus/canvas.h"

namespace ponzo {

struct Span {
    std::int64_t from = 0, to = -1;  // columns, both included
    bool Empty() const { return from > to; }
    friend bool operator==(const Span&, const Span&) = default;
};

// The pixels of one row as a few disjoint spans, ascending and never touching.
// Union and difference keep that form; a row of the figures never holds more
// than a handful of spans, so they live in place.
class RowSpans {
public:
    static constexpr int kCapacity = 8;

    RowSpans() = default;
    RowSpans(Span s) {  // NOLINT: a single span is a row of spans
        if (!s.Empty()) spans_[n_++] = s;
    }

    bool Empty() const { return n_ == 0; }
    int Size() const { return n_; }
    const Span* begin() const { return spans_.data(); }
    const Span* end() const { return spans_.data() + n_; }
    friend bool operator==(const RowSpans& a, const RowSpans& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    // Both walk the two ascending lists once, as region code does with bands.
    friend RowSpans operator|(const RowSpans& a, const RowSpans& b);  // union
    friend RowSpans operator-(const RowSpans& a, const RowSpans& b);  // difference

private:
    void Append(Span s);  // s starts right of every span held, or touches the last

    std::array<Span, kCapacity> spans_{};
    int n_ = 0;
};

// An ellipse as GDI's Ellipse call draws it in a box of w x h pixels.
//
// Boxes of 3 x 3 and more take the region GDI builds for elliptic shapes: a
// midpoint walk (after Alois Zingl's rasteriser) along one quarter of the curve,
// from the middle row outwards, giving each row its inset from the box's left and
// right side; the other quarters are its mirror images. That walk, not the
// distance of pixel centres from the true curve, decides which pixels along the
// curve are inside, which is why the rows differ from a sampled ellipse at a few
// dozen pixels per disc. The walk's error terms are exact integers; it is taken
// only up to the rows the raster shows, so the cost depends on where the raster
// cuts the ellipse, not on its size. The pen's outline, where there is one,
// follows the same walk: the pixels it steps on, a pixel thick, inside the
// region. So a clear pen and a solid one cover the same pixels.
//
// Boxes of 1 or 2 pixels in either direction GDI draws as the rectangle of the
// same box: with a clear pen one pixel smaller in each direction (so nothing for
// a width or height of 1), with a solid pen all outline (and nothing for 1 x 1,
// whose outline has no length).
//
// The walk's terms need 64 bits up to sides of 2^18 pixels, far beyond anything
// GDI itself takes. Larger boxes, which GDI cannot draw at all, get the ellipse
// through the pixel centres instead: clipped, bounded in time, and symmetric.
class EllipseShape {
public:
    // The box as the call takes it, corners in either order; nothing when it
    // covers no pixel.
    static std::optional<EllipseShape> Of(std::int32_t left, std::int32_t top, std::int32_t right,
                                          std::int32_t bottom, bool solidPen);

    std::int64_t Top() const { return t_; }
    std::int64_t Bottom() const { return b_; }  // the first row below
    // Every pixel the call paints on raster row y (pen and brush), unclipped.
    Span Covered(std::int64_t y) const;
    // The pen's pixels on raster row y: at most two spans.
    RowSpans Outline(std::int64_t y) const;

private:
    struct Row {
        std::int64_t inset;        // columns left out at each end of the row
        std::int64_t outlineEnd;   // the outline covers insets inset .. outlineEnd
    };
    EllipseShape(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, bool solidPen);
    void Walk(std::int64_t jFrom, std::int64_t jTo);
    void Sample(std::int64_t jFrom, std::int64_t jTo);
    Row RowAt(std::int64_t y) const;

    std::int64_t l_, t_, r_, b_;
    bool solidPen_;
    bool boxLike_ = false;  // drawn as a rectangle
    // Rows by their distance j from the middle row h / 2 of the box's bottom half
    // (the top half mirrors it), from jFrom_ on.
    std::int64_t jFrom_ = 0;
    std::vector<Row> rows_;
};

// a / b rounded down for b > 0, kept as quotient and remainder while a grows by a
// fixed step: as exact as dividing, without a division at each step.
struct SteppedQuotient {
    std::int64_t quotient = 0, remainder = 0, divisor = 1, stepQuotient = 0, stepRemainder = 0;

    std::int64_t Floor() const { return quotient; }
    std::int64_t Ceil() const { return quotient + (remainder != 0); }
    void Step() {
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }
};

// The even-odd inside of a polygon, sampled at pixel corners, one row after the
// other from a first row down.
class PolygonRows {
public:
    PolygonRows(std::span<const Point> vertices, std::int64_t firstRow);

    // For the next row, the columns where the inside starts and where it stops,
    // ascending: the inside is [c0, c1), [c2, c3), ...
    std::span<const std::int64_t> Next();

private:
    // An edge crossing rows first .. end - 1; on each, the first column whose
    // top-left corner lies at or right of the crossing is x0 + start.Ceil().
    struct Edge {
        std::int64_t first, end, x0;
        SteppedQuotient start;
    };
    std::vector<Edge> edges_;
    std::vector<std::int64_t> starts_;
    std::int64_t row_;
};

}  // namespace ponzo
