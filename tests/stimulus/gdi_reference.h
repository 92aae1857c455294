#pragma once
// Rasters drawn by GDI itself, kept gzipped beside the tables that made them, and
// the comparison of our rasters with them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "stimulus/canvas.h"

namespace ponzo::test {

inline std::string GdiFixturePath(const std::string& name) { return std::string(PONZO_GDI_FIXTURES) + "/" + name; }

// The pixels of a gzipped 400 x 400 24-bit BMP file (rows bottom-up, 54-byte
// header); nothing when the file is missing or not of that form.
inline std::unique_ptr<Raster> LoadGzippedBmp(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(f);
    constexpr std::size_t kHeader = 54;
    if (bytes.size() != kHeader + Raster::kBytes || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    auto raster = std::make_unique<Raster>();
    for (int y = 0; y < Raster::kHeight; ++y)
        std::copy_n(bytes.data() + kHeader + static_cast<std::size_t>(Raster::kHeight - 1 - y) * Raster::kRowBytes,
                    Raster::kRowBytes, raster->Bits() + static_cast<std::size_t>(y) * Raster::kRowBytes);
    return raster;
}

// Equal byte for byte; otherwise how many pixels differ and where the first do.
inline ::testing::AssertionResult SameAsGdi(const Raster& ours, const Raster& gdi) {
    int differing = 0;
    std::ostringstream where;
    for (int y = 0; y < Raster::kHeight; ++y)
        for (int x = 0; x < Raster::kWidth; ++x) {
            const Rgb a = ours.Pixel(x, y), b = gdi.Pixel(x, y);
            if (a == b) continue;
            if (differing < 16)
                where << " (" << x << "," << y << ") ours " << int(a.red) << "/" << int(a.green) << "/" << int(a.blue)
                      << " gdi " << int(b.red) << "/" << int(b.green) << "/" << int(b.blue) << ";";
            ++differing;
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from GDI's:" << where.str();
}

}  // namespace ponzo::test
