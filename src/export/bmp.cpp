#include "export/bmp.h"

#include <cstring>

namespace ponzo {
namespace {

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

void EncodeBmp(const Raster& raster, BmpFile& out) {
    std::uint8_t* h = out.data();
    std::memset(h, 0, kBmpHeaderBytes);
    // File header.
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<std::uint32_t>(kBmpFileBytes));
    Put32(h + 10, static_cast<std::uint32_t>(kBmpHeaderBytes));
    // Information header; a positive height stores the bottom row first.
    Put32(h + 14, 40);
    Put32(h + 18, Raster::kWidth);
    Put32(h + 22, Raster::kHeight);
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, static_cast<std::uint32_t>(Raster::kBytes));
    // 400 pixels x 3 bytes is a multiple of 4: the rows need no fill bytes.
    static_assert(Raster::kRowBytes % 4 == 0);
    for (int k = 0; k < Raster::kHeight; ++k)
        std::memcpy(h + kBmpHeaderBytes + static_cast<std::size_t>(k) * Raster::kRowBytes,
                    raster.Row(Raster::kHeight - 1 - k), Raster::kRowBytes);
}

}  // namespace ponzo
