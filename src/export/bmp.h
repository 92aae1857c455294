#pragma once
// The stimulus file: a 24-bit uncompressed BMP, rows bottom-up, always 480054 bytes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "stimulus/canvas.h"

namespace ponzo {

inline constexpr std::size_t kBmpHeaderBytes = 54;
inline constexpr std::size_t kBmpFileBytes = kBmpHeaderBytes + Raster::kBytes;

using BmpFile = std::array<std::uint8_t, kBmpFileBytes>;

// Fills `out` with the file bytes of the raster as it stands.
void EncodeBmp(const Raster& raster, BmpFile& out);

}  // namespace ponzo
