/*
 * Pins the brightness control points for levels 1, 10 and 40 to fixed 17-entry tables that run
 * from 0 to 255. It then checks that every level's 256-entry tone curve starts at 2, never
 * decreases, and hits the sampled entries near the 4x scale.
 */
#include "lut/brightness.h"

#include <array>

#include <gtest/gtest.h>

namespace rasterprep {
namespace {

TEST(Brightness, ControlPoints) {
    using Points = std::array<std::uint8_t, kBrightnessPoints>;
    EXPECT_EQ(BrightnessControlPoints(1),
              (Points{0, 16, 32, 48, 64, 81, 97, 113, 129, 145, 161, 177, 193, 209, 225, 241, 255}));
    EXPECT_EQ(BrightnessControlPoints(10),
              (Points{0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 171, 188, 204, 219, 233, 246, 255}));
    EXPECT_EQ(BrightnessControlPoints(40),
              (Points{0, 21, 41, 61, 82, 103, 124, 144, 163, 181, 197, 211, 224, 235, 244, 251, 255}));
}

TEST(Brightness, CurveEntries) {
    for (int level = 1; level <= 40; ++level) {
        const ToneCurve curve = BrightnessCurve(level);
        // Every level from 1 to 40 starts at 2, not 0, and rises to about 4 x 255 at the top
        // entry.
        EXPECT_EQ(curve[0], 2) << level;
        for (std::size_t i = 1; i < 256; ++i) ASSERT_GE(curve[i], curve[i - 1]) << level << " " << i;
    }
    const ToneCurve one = BrightnessCurve(1);
    EXPECT_EQ(one[128], 517);
    EXPECT_EQ(one[254], 1014);
    EXPECT_EQ(one[255], 1018);
    const ToneCurve forty = BrightnessCurve(40);
    EXPECT_EQ(forty[128], 654);
    EXPECT_EQ(forty[255], 1021);
}

}  // namespace
}  // namespace rasterprep
