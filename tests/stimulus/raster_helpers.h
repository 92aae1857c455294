#pragma once
// Small helpers for looking at a raster pixel by pixel in the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/color.h"
#include "stimulus/canvas.h"

namespace ponzo {

// Lets GoogleTest print a colour as #RRGGBB in failure messages.
inline void PrintTo(const Rgb& c, std::ostream* os) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    *os << text;
}

namespace test {

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kGrey128{128, 128, 128};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};

inline constexpr int kW = Raster::kWidth;
inline constexpr int kH = Raster::kHeight;

inline std::string Str(const Rgb& c) {
    std::ostringstream os;
    PrintTo(c, &os);
    return os.str();
}

// The columns lo..hi (inclusive); empty when hi < lo.
inline std::vector<int> Columns(int lo, int hi) {
    std::vector<int> v;
    for (int x = lo; x <= hi; ++x) v.push_back(x);
    return v;
}

// The columns of row y painted in colour c.
inline std::vector<int> ColumnsOfColor(const Raster& r, int y, Rgb c) {
    std::vector<int> v;
    for (int x = 0; x < kW; ++x)
        if (r.Pixel(x, y) == c) v.push_back(x);
    return v;
}

// The columns of row y whose colour differs from c.
inline std::vector<int> ColumnsNotOfColor(const Raster& r, int y, Rgb c) {
    std::vector<int> v;
    for (int x = 0; x < kW; ++x)
        if (!(r.Pixel(x, y) == c)) v.push_back(x);
    return v;
}

// The rows on which the two rasters differ.
inline std::vector<int> ChangedRows(const Raster& a, const Raster& b) {
    std::vector<int> v;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!(a.Pixel(x, y) == b.Pixel(x, y))) {
                v.push_back(y);
                break;
            }
    return v;
}

inline void FillRaster(Raster& r, Rgb c) {
    for (int y = 0; y < kH; ++y) r.FillSpan(y, 0, kW - 1, c);
}

inline int CountPixels(const Raster& r, const std::function<bool(int x, int y, Rgb c)>& pred) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (pred(x, y, r.Pixel(x, y))) ++n;
    return n;
}

inline int CountColor(const Raster& r, Rgb c) {
    return CountPixels(r, [&](int, int, Rgb p) { return p == c; });
}

// Compares every pixel with an expectation; an expectation of nothing skips the
// pixel. Reports the number of mismatches and the first few of them.
inline ::testing::AssertionResult RasterMatches(const Raster& r,
                                                const std::function<std::optional<Rgb>(int x, int y)>& expected,
                                                int* checked = nullptr) {
    int mismatches = 0, compared = 0;
    std::ostringstream first;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::optional<Rgb> want = expected(x, y);
            if (!want) continue;
            ++compared;
            const Rgb got = r.Pixel(x, y);
            if (got == *want) continue;
            if (mismatches < 12)
                first << "\n  (" << x << "," << y << "): got " << Str(got) << ", expected " << Str(*want);
            ++mismatches;
        }
    if (checked) *checked = compared;
    if (mismatches == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " of " << compared << " pixels differ:" << first.str();
}

// The whole raster is the colour c.
inline ::testing::AssertionResult RasterIsUniform(const Raster& r, Rgb c) {
    return RasterMatches(r, [&](int, int) { return std::optional<Rgb>(c); });
}

}  // namespace test
}  // namespace ponzo
