// The stimulus file bytes: 24-bit BMP, bottom row first, pixels blue-green-red.
#include "export/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

// One picture: how the raster is painted, and the colour some of its pixels must
// have (nothing: any colour, as long as the file holds the raster's).
struct PictureCase {
    const char* name;
    std::function<void(Raster&)> paint;
    std::function<std::optional<Rgb>(int x, int y)> expected;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class BmpPictureTest : public BmpTest, public ::testing::WithParamInterface<PictureCase> {};

// The header is the same for every picture, and each pixel's three bytes are at its
// place, blue first, rows bottom first.
TEST_P(BmpPictureTest, HeaderThenEveryPixelAtItsPlace) {
    const PictureCase& c = GetParam();
    c.paint(*raster_);
    const BmpFile& f = Encode();
    for (std::size_t i = 0; i < kHeader; ++i) ASSERT_EQ(f[i], kExpectedHeader[i]) << "header byte " << i;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t at = Offset(x, y);
            const Rgb got{f[at + 2], f[at + 1], f[at]};
            ASSERT_EQ(got, raster_->Pixel(x, y)) << x << "," << y;
            if (const std::optional<Rgb> want = c.expected(x, y)) {
                ASSERT_EQ(got, *want) << x << "," << y;
            }
        }
}

// Each pixel's own colour from its coordinates, both bytes of each and more.
Rgb Coded(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 1) | 0x80)};
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpPictureTest,
    ::testing::Values(
        PictureCase{"WhiteRasterGivesAllFF", [](Raster&) {}, [](int, int) { return std::optional<Rgb>(kWhite); }},
        PictureCase{"OneColour", [](Raster& r) { FillRaster(r, Rgb{1, 2, 3}); },
                    [](int, int) { return std::optional<Rgb>(Rgb{1, 2, 3}); }},
        PictureCase{"EveryPixelItsOwnColour",
                    [](Raster& r) {
                        for (int y = 0; y < kH; ++y)
                            for (int x = 0; x < kW; ++x) r.SetPixel(x, y, Coded(x, y));
                    },
                    [](int x, int y) { return std::optional<Rgb>(Coded(x, y)); }},
        PictureCase{"EveryRowItsOwnColour",
                    [](Raster& r) {
                        for (int y = 0; y < kH; ++y) r.FillSpan(y, 0, kW - 1, Rgb{static_cast<std::uint8_t>(y), 0, 0});
                    },
                    [](int, int y) { return std::optional<Rgb>(Rgb{static_cast<std::uint8_t>(y), 0, 0}); }},
        // The default test stimulus: row 170 holds the upper bar, columns 150 to 249.
        PictureCase{"DefaultTestStimulus",
                    [](Raster& r) {
                        Canvas canvas(r);
                        PaintTestStimulus(canvas, 100, 170, 250, TestStimulusFields{});
                    },
                    [](int x, int y) -> std::optional<Rgb> {
                        if (y != 170) return std::nullopt;
                        return x >= 150 && x <= 249 ? kBlack : kWhite;
                    }}),
    [](const ::testing::TestParamInfo<PictureCase>& p) { return std::string(p.param.name); });

// The offsets themselves, counted by hand: bottom row first, 1200 bytes a row.
TEST(BmpOffsets, RowsBottomFirst) {
    EXPECT_EQ(Offset(0, 399), 54u);
    EXPECT_EQ(Offset(399, 399), 1251u);
    EXPECT_EQ(Offset(0, 170), 274854u);  // raster row 170 is file row 229
    EXPECT_EQ(Offset(0, 0), 478854u);
    EXPECT_EQ(Offset(399, 0), 480051u);
}

TEST_F(BmpTest, EncodingTwiceGivesSameBytes) {
    Canvas canvas(*raster_);
    PaintTestStimulus(canvas, 103, 30, 300, TestStimulusFields{});
    const auto first = std::make_unique<BmpFile>(Encode());
    EXPECT_EQ(Encode(), *first);
}

}  // namespace
}  // namespace ponzo
