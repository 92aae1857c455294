#pragma once
// What the two 400 x 400 images must show, worked out here from the geometry of
// the figures rather than with the program's own drawing code, and the checks
// that hold a screenshot (or a saved BMP) against it.
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace e2e {

// A pixel's expected colour; Free where a curved or slanted edge passes close by
// and the rasterisation rule decides.
enum class Expect { White, Black, Free };
using Expectation = std::function<Expect(int x, int y)>;

// Default test stimulus: notched discs of diameter 100, bars on rows 170 and 250.
Expect NotchedDiscPixel(int x, int y);
// The outline kind: the triangle's three sides instead of the discs.
Expect OutlinePixel(int x, int y);

struct Comparison {
    int upper = 100, lower = 100;            // bar lengths
    int upperRow = 170, lowerRow = 250;
    int grey = 255;                          // background
};
// The comparison stimulus exactly: background, black frame, two centred bars.
QImage ComparisonImage(const Comparison& c);

// First column of a bar of length len centred on column 200 (ties to even).
int BarStart(int len);

// Empty when the 400 x 400 block of shot at origin agrees; otherwise how many
// pixels differ and where the first few are.
std::string Mismatch(const QImage& shot, QPoint origin, const Expectation& expect);
std::string Mismatch(const QImage& shot, QPoint origin, const QImage& expected);

// Length of the black run on raster row `row` that starts right of column 1
// (inside the comparison's frame); 0 when there is none.
int BarLength(const QImage& shot, QPoint origin, int row);

// Reads a saved 24-bit BMP: its size, and the pixels as an image when the size
// is the expected 480054 bytes (a null image otherwise).
struct SavedBmp {
    std::uintmax_t size = 0;
    QImage image;
};
SavedBmp ReadBmp(const std::filesystem::path& path);

}  // namespace e2e
