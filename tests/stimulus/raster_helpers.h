#pragma once
// Small helpers for looking at a raster pixel by pixel in the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Every pixel outside columns left..right and rows top..bottom (inclusive, any
// 64-bit values) still has the colour c. Row by row with memcmp, so that it can
// follow every one of thousands of calls.
inline ::testing::AssertionResult UnchangedOutside(const Raster& r, Rgb c, std::int64_t left, std::int64_t top,
                                                   std::int64_t right, std::int64_t bottom) {
    static const std::vector<std::uint8_t> row = [&] {
        std::vector<std::uint8_t> v;
        for (int x = 0; x < kW; ++x) v.insert(v.end(), {c.blue, c.green, c.red});
        return v;
    }();
    if (!(Rgb{row[2], row[1], row[0]} == c)) return ::testing::AssertionFailure() << "one colour per process";
    const std::int64_t x0 = std::clamp<std::int64_t>(left, 0, kW), x1 = std::clamp<std::int64_t>(right + 1, 0, kW);
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* p = r.Row(y);
        const bool inside = y >= top && y <= bottom && x0 < x1;
        const std::size_t a = inside ? static_cast<std::size_t>(x0) * 3 : Raster::kRowBytes;
        const std::size_t b = inside ? static_cast<std::size_t>(x1) * 3 : Raster::kRowBytes;
        if (std::memcmp(p, row.data(), a) != 0 || std::memcmp(p + b, row.data() + b, Raster::kRowBytes - b) != 0)
            return ::testing::AssertionFailure() << "row " << y << " changed outside columns " << left << ".." << right
                                                 << ", rows " << top << ".." << bottom;
    }
    return ::testing::AssertionSuccess();
}

// The whole raster is the colour c.
inline ::testing::AssertionResult RasterIsUniform(const Raster& r, Rgb c) {
    return RasterMatches(r, [&](int, int) { return std::optional<Rgb>(c); });
}

}  // namespace test
}  // namespace ponzo
