#pragma once
// A 400 x 400 raster of 24-bit pixels and the canvas that paints it, with the pixel
// rules of the classic GDI drawing calls: copy mode, no anti-aliasing, right and
// bottom edges exclusive, silent clipping. No toolkit is involved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "core/color.h"

namespace ponzo {

class Raster {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 400;
    static constexpr int kLastColumn = kWidth - 1;
    static constexpr int kLastRow = kHeight - 1;
    static constexpr std::size_t kRowBytes = kWidth * 3;
    static constexpr std::size_t kBytes = kRowBytes * kHeight;

    Raster();  // every pixel white

    // Pixel bytes top row first, each pixel blue, green, red.
    const std::uint8_t* Bits() const { return bits_.data(); }
    std::uint8_t* Bits() { return bits_.data(); }
    const std::uint8_t* Row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * kRowBytes; }

    Rgb Pixel(int x, int y) const;
    void SetPixel(int x, int y, Rgb color) {
        std::uint8_t* p = bits_.data() + static_cast<std::size_t>(y) * kRowBytes + static_cast<std::size_t>(x) * 3;
        p[0] = color.blue;
        p[1] = color.green;
        p[2] = color.red;
    }
    // Paints columns x0..x1 (inclusive) of row y, both already inside the raster.
    void FillSpan(int y, int x0, int x1, Rgb color) {
        FillRun(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x0),
                static_cast<std::size_t>(x1 - x0 + 1), color);
    }
    // Paints rows y0..y1 (inclusive) whole, both already inside the raster.
    void FillRows(int y0, int y1, Rgb color) {
        FillRun(static_cast<std::size_t>(y0) * kWidth, static_cast<std::size_t>(y1 - y0 + 1) * kWidth, color);
    }
    // Paints count pixels in storage order from pixel number first (y * width + x),
    // running on from the end of a row to the start of the next.
    void FillRun(std::size_t first, std::size_t count, Rgb color) {
        if (color.red == color.green && color.green == color.blue)
            std::memset(bits_.data() + first * 3, color.red, count * 3);
        else
            FillPattern(first, count, color);
    }

    friend bool operator==(const Raster&, const Raster&) = default;

private:
    void FillPattern(std::size_t first, std::size_t count, Rgb color);

    std::array<std::uint8_t, kBytes> bits_;
};

struct Span;

enum class PenStyle { psSolid, psClear };
enum class BrushStyle { bsSolid, bsClear };

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class Canvas {
public:
    explicit Canvas(Raster& raster) : raster_(raster) {}

    TColor PenColor() const { return penColor_; }
    TColor BrushColor() const { return brushColor_; }
    BrushStyle GetBrushStyle() const { return brushStyle_; }
    Point PenPos() const { return penPos_; }

    void SetPenColor(TColor color) { penColor_ = color; }
    void SetPenStyle(PenStyle style) { penStyle_ = style; }
    // Choosing a brush colour makes a clear brush solid again.
    void SetBrushColor(TColor color) {
        brushColor_ = color;
        brushStyle_ = BrushStyle::bsSolid;
    }
    void SetBrushStyle(BrushStyle style) { brushStyle_ = style; }

    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void Polygon(std::span<const Point> vertices);
    void Polygon(std::initializer_list<Point> vertices) {
        Polygon(std::span<const Point>(vertices.begin(), vertices.size()));
    }
    void MoveTo(std::int32_t x, std::int32_t y) { penPos_ = {x, y}; }
    void LineTo(std::int32_t x, std::int32_t y);

    int Width() const { return Raster::kWidth; }
    int Height() const { return Raster::kHeight; }
    Raster& Bitmap() { return raster_; }

private:
    bool PenPaints() const { return penStyle_ == PenStyle::psSolid; }
    bool BrushFills() const { return brushStyle_ == BrushStyle::bsSolid; }
    void Line(Point from, Point to, Rgb color);  // excludes the end pixel
    void FillBox(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, Rgb color);
    void FillColumn(std::int64_t x, std::int64_t top, std::int64_t bottom, Rgb color);
    // Columns of s on row y (inside the raster), those outside the raster left out.
    void FillClipped(std::int64_t y, Span s, Rgb color);
    void FillRectangleInside(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, Rgb color);

    Raster& raster_;
    TColor penColor_ = clBlack;
    PenStyle penStyle_ = PenStyle::psSolid;
    TColor brushColor_ = clWhite;
    BrushStyle brushStyle_ = BrushStyle::bsSolid;
    Point penPos_{};
};

}  // namespace ponzo
