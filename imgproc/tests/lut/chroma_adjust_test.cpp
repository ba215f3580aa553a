/*
 * Checks the colour-space helpers and YMAdjustChroma. The helpers tested are the hexcone hue,
 * which puts pure red at 45 with primaries and secondaries 60 apart and grey at 0, the lightness
 * share, and Lab lightness and chroma for white and black. YMAdjustChroma takes a byte colour and
 * a tone curve and gives outputs on the 0..1020 quarter scale.
 */
#include "lut/chroma_adjust.h"

#include <gtest/gtest.h>

#include "lut/colour_space.h"
#include "lut/grid_pass.h"

namespace rasterprep {
namespace {

ToneCurve Constant(std::uint16_t v) {
    ToneCurve c{};
    c.fill(v);
    return c;
}

TEST(ColourSpace, HexconeHuesAndLightnessShare) {
    struct Case {
        int r, g, b;
        double hue;
    };
    // For (200, 10, 40), red is the maximum and green the minimum, with a spread of 190. Blue's
    // lead of 30 pulls the hue 60 * 30 / 190 below red's 45, which is about 35.5. The 405 ... -
    // 360 form computes the same value.
    for (const Case& c : {Case{255, 0, 0, 45}, Case{255, 255, 0, 105}, Case{0, 255, 0, 165},
                          Case{0, 255, 255, 225}, Case{0, 0, 255, 285}, Case{255, 0, 255, 345},
                          Case{128, 64, 32, 65}, Case{200, 10, 40, 405 - 60 * 30.0 / 190 - 360},
                          Case{7, 7, 7, 0}}) {
        EXPECT_DOUBLE_EQ(YMRgbHueLuma(c.r, c.g, c.b).hue, c.hue) << c.r << "," << c.g << "," << c.b;
    }
    EXPECT_NEAR(YMRgbHueLuma(128, 64, 32).y6, 38.90, 0.005);
}

TEST(ColourSpace, LabOfWhiteAndBlack) {
    const YMLch white = YMRgbToLch(255, 255, 255);
    EXPECT_NEAR(white.L, 100.0, 0.01);
    EXPECT_NEAR(white.C, 0.0, 0.05);
    const YMLch black = YMRgbToLch(0, 0, 0);
    EXPECT_EQ(black.L, 0.0);
    EXPECT_EQ(black.C, 0.0);
    // Out-of-gamut Lab is held to the byte range.
    int r = 0, g = 0, b = 0;
    // A chroma of 400 is far outside the gamut. The outputs are clamped into 0..1020 and stay
    // multiples of 4, like four times a byte.
    YMLchToRgb(50.0, 400.0, 140.0, &r, &g, &b);
    for (int v : {r, g, b}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1020);
        EXPECT_EQ(v % 4, 0);
    }
}

TEST(YMAdjustChroma, WorkedExamples) {
    const ToneCurve full = Constant(1020);
    int r = 0, g = 0, b = 0;
    // With a constant curve of 1020, the brownish colour is pushed to the clamp on blue while red
    // and green spread apart.
    YMAdjustChroma(128, 64, 32, full, &r, &g, &b);
    EXPECT_EQ(r, 624);
    EXPECT_EQ(g, 140);
    EXPECT_EQ(b, 0);
    YMAdjustChroma(255, 0, 0, full, &r, &g, &b);  // its own reference: index 255
    EXPECT_EQ(r, 1020);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // A grey has no chroma to scale, so it comes back as exactly 4 x its byte whatever the curve.
    YMAdjustChroma(90, 90, 90, full, &r, &g, &b);  // grey
    EXPECT_EQ(r, 360);
    EXPECT_EQ(g, 360);
    EXPECT_EQ(b, 360);
}

// The identity curve keeps every grid colour exactly, hence the whole grid.
TEST(YMAdjustChroma, IdentityCurveKeepsEveryGridColour) {
    // The identity ramp 4i is the curve that must leave every colour unchanged.
    ToneCurve identity{};
    for (std::size_t i = 0; i < 256; ++i) identity[i] = static_cast<std::uint16_t>(4 * i);
    for (int kr = 0; kr < 17; ++kr) {
        for (int kg = 0; kg < 17; ++kg) {
            for (int kb = 0; kb < 17; ++kb) {
                const int R = GridCoordinate(kr), G = GridCoordinate(kg), B = GridCoordinate(kb);
                int r = 0, g = 0, b = 0;
                YMAdjustChroma(R, G, B, identity, &r, &g, &b);
                ASSERT_EQ(r, 4 * R) << R << "," << G << "," << B;
                ASSERT_EQ(g, 4 * G) << R << "," << G << "," << B;
                ASSERT_EQ(b, 4 * B) << R << "," << G << "," << B;
            }
        }
    }
}

// Whatever the curve, results stay on the quarter scale.
TEST(YMAdjustChroma, ResultsStayInRangeForExtremeCurves) {
    // 65535 is far above the 1020 scale, which checks that oversized curve values are still
    // clamped.
    for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{1020}, std::uint16_t{65535}}) {
        const ToneCurve curve = Constant(v);
        for (int R = 0; R < 256; R += 15) {
            for (int G = 0; G < 256; G += 15) {
                for (int B = 0; B < 256; B += 15) {
                    int r = -1, g = -1, b = -1;
                    YMAdjustChroma(R, G, B, curve, &r, &g, &b);
                    for (int x : {r, g, b}) {
                        ASSERT_GE(x, 0);
                        ASSERT_LE(x, 1020);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace rasterprep
