#pragma once
// The pixels of a filled ellipse or polygon, row by row. Shared by the canvas's
// drawing calls and by the test stimulus, which paints its figures row by row, so
// that both cover exactly the same pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stimulus/canvas.h"

namespace ponzo {

struct Span {
    std::int64_t from = 0, to = -1;  // columns, both included
    bool Empty() const { return from > to; }
};

// A pixel belongs to the ellipse when its centre lies inside the ellipse inscribed
// in the box, the ends of each row being those long double arithmetic gives.
class EllipseRows {
public:
    // The box as the drawing call takes it; nothing when it has no area.
    static std::optional<EllipseRows> Of(std::int32_t left, std::int32_t top, std::int32_t right,
                                         std::int32_t bottom);

    std::int64_t Top() const { return t_; }
    std::int64_t Bottom() const { return b_; }  // the first row below
    // The columns of row y, not clipped to the raster.
    Span At(std::int64_t y) const { return AtHalfWidth(y, HalfWidth(y)); }
    // At in two steps. The first, the costly one, gives half the span's width in
    // doubled coordinates (negative: none); it depends on y only through
    // |2y + 1 - top - bottom| and on the box only through its size, so ellipses of
    // one size can share it.
    double HalfWidth(std::int64_t y) const;
    Span AtHalfWidth(std::int64_t y, double halfWidth) const;
    bool SameSize(const EllipseRows& other) const { return w2_ == other.w2_ && h2_ == other.h2_; }
    // The columns of row y inside the raster; at once for rows covering its width.
    Span ClippedAt(std::int64_t y) const;
    // The raster rows whose span covers every column: WideFrom() .. WideTo().
    std::int64_t WideFrom() const { return wideFrom_; }
    std::int64_t WideTo() const { return wideTo_; }

private:
    EllipseRows(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b);
    Span LongDoubleAt(std::int64_t y) const;
    bool CoversWidth(std::int64_t y) const;

    std::int64_t l_, t_, r_, b_;
    double cx2_, cy2_, w2_, h2_, margin_;
    std::int64_t wideFrom_ = 1, wideTo_ = 0;  // raster rows covering every column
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

// The even-odd inside of a polygon, sampled at pixel centres, one row after the
// other from a first row down.
class PolygonRows {
public:
    PolygonRows(std::span<const Point> vertices, std::int64_t firstRow);

    // For the next row, the columns where the inside starts and where it stops,
    // ascending: the inside is [c0, c1), [c2, c3), ...
    std::span<const std::int64_t> Next();

private:
    // An edge crossing rows first .. end - 1; on each, the first column whose
    // centre lies at or right of the crossing is x0 + start.Ceil().
    struct Edge {
        std::int64_t first, end, x0;
        SteppedQuotient start;
    };
    std::vector<Edge> edges_;
    std::vector<std::int64_t> starts_;
    std::int64_t row_;
};

}  // namespace ponzo
