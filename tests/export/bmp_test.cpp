// The stimulus file bytes: 24-bit BMP, bottom row first, pixels blue-green-red.
#include "export/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../stimulus/raster_helpers.h"
#include "stimulus/figures.h"

namespace ponzo {
namespace {

using namespace ponzo::test;

constexpr std::uint8_t kExpectedHeader[54] = {
    0x42, 0x4D, 0x36, 0x53, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
    0x28, 0x00, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x53, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr std::size_t kHeader = 54;
constexpr std::size_t kFileRowBytes = 1200;

std::size_t Offset(int x, int y) {  // file offset of raster pixel (x, y)
    return kHeader + static_cast<std::size_t>(399 - y) * kFileRowBytes + static_cast<std::size_t>(x) * 3;
}

// A raster and its file, the file filled with garbage before encoding so that
// every byte must be written by the encoder.
class BmpTest : public ::testing::Test {
protected:
    std::unique_ptr<Raster> raster_ = std::make_unique<Raster>();
    std::unique_ptr<BmpFile> file_ = std::make_unique<BmpFile>();

    const BmpFile& Encode() {
        std::memset(file_->data(), 0xA5, file_->size());
        EncodeBmp(*raster_, *file_);
        return *file_;
    }
};

TEST_F(BmpTest, FileIsExactly480054Bytes) {
    EXPECT_EQ(kBmpFileBytes, 480054u);
    EXPECT_EQ(sizeof(BmpFile), 480054u);
    EXPECT_EQ(Encode().size(), 480054u);
}

TEST_F(BmpTest, HeaderBytesExactly) {
    const BmpFile& f = Encode();
    for (std::size_t i = 0; i < kHeader; ++i)
        EXPECT_EQ(f[i], kExpectedHeader[i]) << "header byte " << i;
}

TEST_F(BmpTest, HeaderDoesNotDependOnPicture) {
    FillRaster(*raster_, Rgb{1, 2, 3});
    const BmpFile& f = Encode();
    EXPECT_EQ(std::memcmp(f.data(), kExpectedHeader, kHeader), 0);
}

TEST_F(BmpTest, WhiteRasterGivesAllFF) {
    const BmpFile& f = Encode();
    for (std::size_t i = kHeader; i < f.size(); ++i) ASSERT_EQ(f[i], 0xFF) << "byte " << i;
}

// Distinct colours in the corners and next to them: order faults show.
TEST_F(BmpTest, CornerPixelsAtTheirOffsetsBlueGreenRed) {
    raster_->SetPixel(0, 0, Rgb{0x11, 0x12, 0x13});      // top-left
    raster_->SetPixel(399, 0, Rgb{0x21, 0x22, 0x23});    // top-right
    raster_->SetPixel(0, 399, Rgb{0x31, 0x32, 0x33});    // bottom-left
    raster_->SetPixel(399, 399, Rgb{0x41, 0x42, 0x43});  // bottom-right
    raster_->SetPixel(1, 0, Rgb{0x51, 0x52, 0x53});
    raster_->SetPixel(0, 1, Rgb{0x61, 0x62, 0x63});
    const BmpFile& f = Encode();
    auto bgr = [&](std::size_t at) { return std::vector<int>{f[at], f[at + 1], f[at + 2]}; };
    EXPECT_EQ(bgr(478854), (std::vector<int>{0x13, 0x12, 0x11})) << "top-left";
    EXPECT_EQ(bgr(480051), (std::vector<int>{0x23, 0x22, 0x21})) << "top-right";
    EXPECT_EQ(bgr(54), (std::vector<int>{0x33, 0x32, 0x31})) << "bottom-left";
    EXPECT_EQ(bgr(1251), (std::vector<int>{0x43, 0x42, 0x41})) << "bottom-right";
    EXPECT_EQ(bgr(478857), (std::vector<int>{0x53, 0x52, 0x51})) << "second of top row";
    EXPECT_EQ(bgr(478854 - 1200), (std::vector<int>{0x63, 0x62, 0x61})) << "second row, first pixel";
    EXPECT_EQ(f[57], 0xFF);
}

TEST_F(BmpTest, EveryPixelAtItsPlace) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            raster_->SetPixel(x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                        static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 1) | 0x80)});
    const BmpFile& f = Encode();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t at = Offset(x, y);
            ASSERT_EQ(f[at + 0], static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 1) | 0x80)) << x << "," << y;
            ASSERT_EQ(f[at + 1], static_cast<std::uint8_t>(y)) << x << "," << y;
            ASSERT_EQ(f[at + 2], static_cast<std::uint8_t>(x)) << x << "," << y;
        }
}

TEST_F(BmpTest, FileRowKIsRasterRow399MinusK) {
    for (int y = 0; y < kH; ++y) raster_->FillSpan(y, 0, kW - 1, Rgb{static_cast<std::uint8_t>(y), 0, 0});
    const BmpFile& f = Encode();
    for (int k = 0; k < kH; ++k)
        for (std::size_t i = 0; i < kFileRowBytes; i += 3) {
            const std::size_t at = kHeader + static_cast<std::size_t>(k) * kFileRowBytes + i;
            ASSERT_EQ(f[at + 2], static_cast<std::uint8_t>(399 - k)) << "file row " << k;
            ASSERT_EQ(f[at + 0], 0) << "file row " << k;
            ASSERT_EQ(f[at + 1], 0) << "file row " << k;
        }
}

TEST_F(BmpTest, DefaultTestStimulusBytes) {
    Canvas canvas(*raster_);
    PaintTestStimulus(canvas, 100, 170, 250, TestStimulusFields{});
    const BmpFile& f = Encode();
    for (std::size_t i = kHeader; i < f.size(); ++i) ASSERT_TRUE(f[i] == 0x00 || f[i] == 0xFF) << "byte " << i;
    // Row 170 is file row 229.
    const std::size_t row = 274854;
    EXPECT_EQ(row, kHeader + 229 * kFileRowBytes);
    for (std::size_t i = 0; i < kFileRowBytes; ++i) {
        const std::uint8_t want = (i >= 450 && i <= 749) ? 0x00 : 0xFF;
        ASSERT_EQ(f[row + i], want) << "row 170 byte " << i;
    }
}

TEST_F(BmpTest, EncodingTwiceGivesSameBytes) {
    Canvas canvas(*raster_);
    PaintTestStimulus(canvas, 103, 30, 300, TestStimulusFields{});
    const auto first = std::make_unique<BmpFile>(Encode());
    EXPECT_EQ(Encode(), *first);
}

}  // namespace
}  // namespace ponzo
