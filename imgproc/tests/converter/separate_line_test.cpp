/*
 * Tests for the line separation: SeparateBinary's fixed threshold at 128, and YMSeparateLine's
 * refusal of bad arguments, its clearing and filling of a line, its calibration, mask and
 * ink-limit tail, its binary mode and its extra ink bytes. Each fixture test opens a converter
 * through ConverterRig. It builds a constant lookup table with ConstantLut, a run of identical
 * pixels with Pixels and a one-line record set with OneLine, separates, then reads the line's
 * 16-bit planes back. Table values are on the 12-bit scale and come out multiplied by 16.
 */
#include "converter/separate_line.h"

#include <gtest/gtest.h>

#include "converter_rig.h"
#include "imgproc/rasterprep_codes.h"
#include "lut/color_lut.h"

namespace rasterprep {
namespace {

using testing::ConstantLut;
using testing::ConverterPtr;
using testing::ConverterRig;
using testing::OneLine;
using testing::Pixels;

using testing::kFull;

// Each TEST_F gets its own rig_, so converters and files set up by one test never reach another.
class SeparateLineTest : public ::testing::Test {
protected:
    ConverterRig rig_;
};

TEST(SeparateBinaryTest, FixedSeparationAt128) {
    struct Case {
        std::uint8_t r, g, b;
        std::array<std::uint16_t, 5> planes;  // K, Y, C, M, white
    };
    // Each row shows the 128 threshold: grey 127 becomes black alone, grey 128 becomes white
    // alone, and pure red becomes yellow plus magenta with white under them. Here the full value
    // is the 12-bit 4080, not the 16-bit kFull that YMSeparateLine writes in binary mode.
    const Case cases[] = {
        {127, 127, 127, {4080, 0, 0, 0, 0}},    {128, 128, 128, {0, 0, 0, 0, 4080}},
        {255, 0, 0, {0, 4080, 0, 4080, 4080}},  {0, 255, 255, {0, 0, 4080, 0, 4080}},
        {0, 0, 0, {4080, 0, 0, 0, 0}},          {255, 255, 255, {0, 0, 0, 0, 4080}},
        {100, 200, 255, {0, 0, 4080, 0, 4080}},  // cyan 155, magenta 55
    };
    for (const Case& c : cases) {
        // A fresh one-pixel, five-plane set for every case, so no plane keeps a value from the
        // previous case.
        auto set = OneLine(1, 5, 4);
        const auto rgb = Pixels(1, c.r, c.g, c.b);
        SeparateBinary(rgb.data(), 1, (*set)[0], 0, true);
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ((*set)[0].lines16[p][0], c.planes[static_cast<std::size_t>(p)])
                << int{c.r} << "," << int{c.g} << "," << int{c.b} << " plane " << p;
        }
    }
}

// Each call breaks exactly one argument and checks the code it returns. An absent or invalid table
// handle gives kErrLutHandleMissing. An absent or invalid converter, a pixel run that does not fit
// the samples, or a line whose plane count the converter does not have all give
// kErrConverterMissing.
TEST_F(SeparateLineTest, MissingHandleConverterOrFittingLineAreRefused) {
    const ConverterPtr converter = rig_.Open(rig_.Print(false));
    ASSERT_NE(converter, nullptr);
    const auto lut = ConstantLut({1, 2, 3, 4}, false);
    const auto rgb = Pixels(8, 10, 20, 30);
    auto set = OneLine(8, 4, 4);
    LineRecord& line = (*set)[0];
    EXPECT_EQ(
        YMSeparateLine(nullptr, rgb.data(), nullptr, nullptr, 8, line, 0, 0, converter.get(), 0),
        kErrLutHandleMissing);
    EXPECT_EQ(YMSeparateLine(InvalidLutHandle(), rgb.data(), nullptr, nullptr, 8, line, 0, 0,
                             converter.get(), 0),
              kErrLutHandleMissing);
    EXPECT_EQ(YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 8, line, 0, 0, nullptr, 0),
              kErrConverterMissing);
    EXPECT_EQ(YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 8, line, 0, 0,
                             InvalidColorConverter(), 0),
              kErrConverterMissing);
    // The first pixel is 1 here, so 8 pixels would run to index 9 of an 8-pixel line.
    EXPECT_EQ(
        YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 8, line, 1, 0, converter.get(), 0),
        kErrConverterMissing);  // pixels past the samples
    auto six = OneLine(8, 6, 6);
    EXPECT_EQ(YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 8, (*six)[0], 0, 0,
                             converter.get(), 0),
              kErrConverterMissing);  // a six-channel line for a four-channel converter
    // A default handle gets past the handle check but holds no table, which is why it reports
    // kErrLutMissing rather than the handle code.
    YMColorLutHandle empty;
    EXPECT_EQ(
        YMSeparateLine(&empty, rgb.data(), nullptr, nullptr, 8, line, 0, 0, converter.get(), 0),
        kErrLutMissing);
}

TEST_F(SeparateLineTest, ClearsTheWholeLineAndFillsThePixelRange) {
    const ConverterPtr converter = rig_.Open(rig_.Print(false));
    ASSERT_NE(converter, nullptr);
    const auto lut = ConstantLut({100, 200, 300, 400}, false);
    auto set = OneLine(8, 4, 4);
    LineRecord& line = (*set)[0];
    // Every plane is pre-filled with 999 so the test can tell a cleared pixel from one that was
    // never touched.
    for (int p = 0; p < 4; ++p) std::fill_n(line.lines16[p], 8, std::uint16_t{999});
    const auto rgb = Pixels(4, 10, 20, 30);
    ASSERT_EQ(
        YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 4, line, 2, 0, converter.get(), 0),
        0);
    // Only x 2 to 5 hold separated values, since the run starts at pixel 2 and has 4 pixels. Plane
    // p comes out as its table value 100 x (p + 1) times 16, which is 1600 x (p + 1). Pixels 0, 1,
    // 6 and 7 must be back to 0.
    for (int p = 0; p < 4; ++p) {
        for (int x = 0; x < 8; ++x) {
            const std::uint16_t expected =
                x >= 2 && x < 6 ? static_cast<std::uint16_t>(1600 * (p + 1)) : 0;
            EXPECT_EQ(line.lines16[p][x], expected) << p << "," << x;
        }
    }
}

TEST_F(SeparateLineTest, PlainTailCalibratesMasksAndLimits) {
    YMPrintParam print = rig_.Print(false);
    print.inkLimit = 100;  // L = 65280: black 4080 x 16 = 65280 leaves no room
    const ConverterPtr converter = rig_.Open(print);
    ASSERT_NE(converter, nullptr);
    const auto lut = ConstantLut({2040, 4080, 4080, 4080}, false);
    const auto rgb = Pixels(4, 10, 20, 30);
    // Mask 0 empties pixel 2 on every plane. Mask 1 leaves so little ink that the limit no longer
    // binds.
    const std::uint8_t mask[4] = {255, 128, 0, 1};
    auto set = OneLine(4, 4, 4);
    LineRecord& line = (*set)[0];
    ASSERT_EQ(
        YMSeparateLine(lut.get(), rgb.data(), mask, nullptr, 4, line, 0, 0, converter.get(), 0), 0);
    // Calibrated: black 32640, the others 65280; masked (x m / 255); then
    // the colours beside black share what is left of 65280, black kept.
    //   m 255: 65280 x (32640 / 195840) = 10880
    //   m 128: black 16384, colours 32768 x (48896 / 98304) = 16298
    //   m 1:   black 128, colours 256 (sum 768: within the limit)
    const std::uint16_t black[4] = {32640, 16384, 0, 128};
    const std::uint16_t colour[4] = {10880, 16298, 0, 256};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(line.lines16[0][x], black[x]) << x;
        for (int p = 1; p < 4; ++p) EXPECT_EQ(line.lines16[p][x], colour[x]) << p << "," << x;
    }
}

// An ink limit of 0 removes all table ink. Binary mode (the 1 before the converter) still gives a
// black pixel full black, because that path uses neither the table nor the limit.
TEST_F(SeparateLineTest, BinaryModeSkipsTheLookupTableAndTheInkLimit) {
    YMPrintParam print = rig_.Print(false);
    print.inkLimit = 0;
    const ConverterPtr converter = rig_.Open(print);
    ASSERT_NE(converter, nullptr);
    const auto lut = ConstantLut({4080, 0, 0, 0}, false);
    const auto rgb = Pixels(2, 0, 0, 0);
    auto set = OneLine(2, 4, 4);
    LineRecord& line = (*set)[0];
    ASSERT_EQ(
        YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 2, line, 0, 1, converter.get(), 0),
        0);
    EXPECT_EQ(line.lines16[0][0], kFull);
    ASSERT_EQ(
        YMSeparateLine(lut.get(), rgb.data(), nullptr, nullptr, 2, line, 0, 0, converter.get(), 0),
        0);
    EXPECT_EQ(line.lines16[0][0], 0);  // limited to 0 %
}

TEST_F(SeparateLineTest, ExtraInkBytesFillPlanes4And5) {
    const ConverterPtr converter = rig_.Open(rig_.Print(false, 6), 6);
    ASSERT_NE(converter, nullptr);
    const auto lut = ConstantLut({0, 0, 0, 0, 0, 0}, false);
    const auto rgb = Pixels(2, 10, 20, 30);
    // Two bytes per pixel: pixel 0 takes 10 and 255, pixel 1 takes 0 and 1, for planes 4 and 5 in
    // turn. Each byte is multiplied by 16, so 1 becomes 16 and then 256.
    const std::uint8_t extra[4] = {10, 255, 0, 1};
    auto set = OneLine(2, 6, 6);
    LineRecord& line = (*set)[0];
    ASSERT_EQ(
        YMSeparateLine(lut.get(), rgb.data(), nullptr, extra, 2, line, 0, 0, converter.get(), 0),
        0);
    // 160 and 4080 on the 12-bit scale, then through the identity curves.
    EXPECT_EQ(line.lines16[4][0], 160 * 16);
    EXPECT_EQ(line.lines16[5][0], kFull);
    EXPECT_EQ(line.lines16[4][1], 0);
    EXPECT_EQ(line.lines16[5][1], 16 * 16);
}

}  // namespace
}  // namespace rasterprep
