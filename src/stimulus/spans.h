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

// The pixels of one row as at most N disjoint spans, ascending and never touching.
// The room is part of the type and no row can outgrow it: a union of rows of N
// and M spans has at most N + M spans, and so has a difference, where each span
// taken away splits at most one span in two. So the operators return rows of
// N + M spans, and a figure's rows have the room its own calls give them (three
// discs less a triangle: four). The spans live in place, and the room past the
// last span is left unwritten: rows are built by the hundred.
template <int N>
class RowSpans {
    static_assert(N >= 1);

public:
    static constexpr int kCapacity = N;

    RowSpans() = default;
    RowSpans(Span s) {  // NOLINT: a single span is a row of spans
        if (!s.Empty()) Append(s);
    }
    // Copies the spans held one by one: a copy of the whole, in wide moves, of
    // ends just written one by one would wait for those writes to land.
    // The loop's bound is the fixed capacity so that it is unrolled: bounded by
    // n_ alone, compilers turn it into two calls to memcpy, which cost more than
    // the few ends they copy.
    RowSpans(const RowSpans& other) : n_(other.n_) { CopyEnds(other); }
    RowSpans& operator=(const RowSpans& other) {
        n_ = other.n_;
        CopyEnds(other);
        return *this;
    }

    bool Empty() const { return n_ == 0; }
    int Size() const { return n_; }
    Span operator[](int i) const { return {from_[i], to_[i]}; }
    Span Front() const { return (*this)[0]; }
    Span Back() const { return (*this)[n_ - 1]; }

    struct Iterator {
        const RowSpans* row;
        int i;
        Span operator*() const { return (*row)[i]; }
        Iterator& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i != other.i; }
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, n_}; }

    template <int M>
    friend bool operator==(const RowSpans& a, const RowSpans<M>& b) {
        if (a.Size() != b.Size()) return false;
        for (int i = 0; i < a.Size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    template <int>
    friend class RowSpans;
    // Both walk the two ascending lists once, as region code does with bands.
    template <int A, int B>
    friend RowSpans<A + B> operator|(const RowSpans<A>& a, const RowSpans<B>& b);  // union
    template <int A, int B>
    friend RowSpans<A + B> operator-(const RowSpans<A>& a, const RowSpans<B>& b);  // difference

    void CopyEnds(const RowSpans& other) {
        for (int i = 0; i < N && i < n_; ++i) {
            from_[i] = other.from_[i];
            to_[i] = other.to_[i];
        }
    }
    // s starts right of every span held, or touches the last. Only the operators
    // append, within the room their result type gives.
    void Append(Span s) {
        if (n_ > 0 && s.from <= to_[n_ - 1] + 1) {
            to_[n_ - 1] = std::max(to_[n_ - 1], s.to);
            return;
        }
        from_[n_] = s.from;
        to_[n_++] = s.to;
    }
    template <int M>
    void AppendAll(const RowSpans<M>& row) {
        for (int i = 0; i < row.n_; ++i) Append(row[i]);
    }

    // Ends in two arrays rather than as pairs, which compilers copy in pieces
    // that stall the reads after them.
    std::int64_t from_[N];
    std::int64_t to_[N];
    int n_ = 0;
};

template <int A, int B>
RowSpans<A + B> operator|(const RowSpans<A>& a, const RowSpans<B>& b) {
    RowSpans<A + B> out;
    if (a.Empty() || b.Empty()) {
        out.AppendAll(a);
        out.AppendAll(b);
        return out;
    }
    if (a.n_ == 1 && b.n_ == 1) {  // the common case, two discs on a row
        const bool aFirst = a.from_[0] <= b.from_[0];
        out.Append(aFirst ? a[0] : b[0]);
        out.Append(aFirst ? b[0] : a[0]);
        return out;
    }
    int i = 0, j = 0;
    while (i < a.n_ || j < b.n_) {
        if (j == b.n_ || (i < a.n_ && a.from_[i] <= b.from_[j]))
            out.Append(a[i++]);
        else
            out.Append(b[j++]);
    }
    return out;
}

template <int A, int B>
RowSpans<A + B> operator-(const RowSpans<A>& a, const RowSpans<B>& b) {
    RowSpans<A + B> out;
    if (b.Empty() || a.Empty()) {
        out.AppendAll(a);
        return out;
    }
    if (a.n_ == 1 && b.n_ == 1) {  // the common case, one span less the triangle's
        if (b.to_[0] < a.from_[0] || b.from_[0] > a.to_[0]) {
            out.Append(a[0]);
            return out;
        }
        if (a.from_[0] < b.from_[0]) out.Append({a.from_[0], b.from_[0] - 1});
        if (a.to_[0] > b.to_[0]) out.Append({b.to_[0] + 1, a.to_[0]});
        return out;
    }
    int cut = 0;
    for (int i = 0; i < a.n_; ++i) {
        std::int64_t from = a.from_[i];
        const std::int64_t to = a.to_[i];
        while (cut < b.n_ && b.to_[cut] < from) ++cut;
        for (int c = cut; c < b.n_ && b.from_[c] <= to; ++c) {
            if (b.from_[c] > from) out.Append({from, b.from_[c] - 1});
            from = std::max(from, b.to_[c] + 1);
        }
        if (from <= to) out.Append({from, to});
    }
    return out;
}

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
    Span Covered(std::int64_t y) const {
        if (boxLike_) return y < t_ || y >= b_ ? Span{} : Span{l_, r_ - 1};
        const Row row = RowAt(y);
        if (row.inset < 0) return {};
        return {l_ + row.inset, r_ - 1 - row.inset};
    }
    // The pen's pixels on raster row y: at most two spans.
    RowSpans<2> Outline(std::int64_t y) const;
    // Covered(y) clipped to the raster, as from[y] .. to[y] for every raster row
    // the box reaches (an empty row as 0 .. -1); other rows are left as they are.
    // For a figure that reads every row.
    void CoveredRows(std::int64_t (&from)[Raster::kHeight], std::int64_t (&to)[Raster::kHeight]) const;

private:
    struct Row {
        std::int64_t inset;        // columns left out at each end of the row
        std::int64_t outlineEnd;   // the outline covers insets inset .. outlineEnd
    };
    EllipseShape(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, bool solidPen);
    void Walk(std::int64_t jFrom, std::int64_t jTo);
    void Sample(std::int64_t jFrom, std::int64_t jTo);
    Row RowAt(std::int64_t y) const {
        const std::int64_t k = (y >= mid_ ? y - mid_ : mirror_ - y) - jFrom_;
        if (k < 0 || k >= static_cast<std::int64_t>(rows_.size())) return {-1, -1};
        return rows_[static_cast<std::size_t>(k)];
    }

    std::int64_t l_, t_, r_, b_;
    bool solidPen_;
    bool boxLike_ = false;  // drawn as a rectangle
    // Rows by their distance j from the middle row mid_ of the box's bottom half
    // (the top half mirrors it), from jFrom_ on: only those the raster shows.
    std::int64_t mid_ = 0, mirror_ = 0, jFrom_ = 0;
    std::vector<Row> rows_;
};

__extension__ typedef __int128 Int128;  // exact products of 33-bit values

// a / b rounded down for b > 0, kept as quotient and remainder while a grows by a
// fixed step: as exact as dividing, without a division at each step.
struct SteppedQuotient {
    // a / b, to be stepped by adding step to a.
    static SteppedQuotient Of(Int128 a, std::int64_t b, std::int64_t step);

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
