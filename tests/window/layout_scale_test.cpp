// The layout's scaling at other resolutions, which the Win32 window applies itself.
#include <gtest/gtest.h>

#include <string>

#include "window/components.h"

namespace ponzo {
namespace {

struct ScaleCase {
    int dpi;
    int fontHeight;                   // the window font's character height
    int imageLeft, clientW, clientH;  // Image1's left (88), the client size (1007 x 693)
    int largeFont;                    // the large font (27)
};

class LayoutScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LayoutScaleTest, FontHeightFollowsDpiAndTheLayoutFollowsTheFont) {
    const ScaleCase& c = GetParam();
    const LayoutScale scale = LayoutScaleForDpi(c.dpi);
    EXPECT_EQ(scale.fontHeight, c.fontHeight);
    EXPECT_EQ(scale(ComponentNamed("Image1").left), c.imageLeft);
    EXPECT_EQ(scale(kClientWidth), c.clientW);
    EXPECT_EQ(scale(kClientHeight), c.clientH);
    EXPECT_EQ(scale(kLargeFontHeight), c.largeFont);
    EXPECT_EQ(scale.Identity(), c.fontHeight == 19);
}

// 144 dpi: 19 x 1.5 = 28.5, rounded away from zero to 29, so the layout grows by
// 29/19, a little more than 1.5; 120 dpi: 23.75 gives 24.
INSTANTIATE_TEST_SUITE_P(Dpi, LayoutScaleTest,
                         ::testing::Values(ScaleCase{96, 19, 88, 1007, 693, 27}, ScaleCase{120, 24, 111, 1272, 875, 34},
                                           ScaleCase{144, 29, 134, 1537, 1058, 41},
                                           ScaleCase{192, 38, 176, 2014, 1386, 54},
                                           // A dpi the system could not tell: as at 96.
                                           ScaleCase{0, 19, 88, 1007, 693, 27}),
                         [](const ::testing::TestParamInfo<ScaleCase>& param) {
                             return "At" + std::to_string(param.param.dpi);
                         });

}  // namespace
}  // namespace ponzo
