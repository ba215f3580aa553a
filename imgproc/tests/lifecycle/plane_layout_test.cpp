/*
 * Table-driven checks of the plane-layout arithmetic: plane and channel counts by extra-ink
 * setting and white, the bytes of one plane line, the widest band and most lines a page allows,
 * and the slot factor by line resolution. Each row runs under SCOPED_TRACE so a failing row names
 * its inputs.
 */
#include "lifecycle/plane_layout.h"

#include "imgproc/page_controls.h"

#include <gtest/gtest.h>

#include <limits>

namespace rasterprep {
namespace {

TEST(PlaneLayout, PlaneAndChannelCountByExtraInkAndWhite) {
    struct Case {
        std::int32_t extraInk, withoutWhite, withWhite, channels;
    };
    // Extra ink 0 and 3 give four planes and 1, 2 and 4 give six; white adds one plane but no
    // channel.
    const Case cases[] = {{0, 4, 5, 4}, {1, 6, 7, 6}, {2, 6, 7, 6}, {3, 4, 5, 4}, {4, 6, 7, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraInk);
        EXPECT_EQ(PlaneCount(c.extraInk, 0), c.withoutWhite);
        EXPECT_EQ(PlaneCount(c.extraInk, 1), c.withWhite);
        EXPECT_EQ(ChannelCount(c.extraInk), c.channels);
    }
}

TEST(PlaneLayout, PlaneLineBytes) {
    struct Case {
        std::int32_t width, halftoneType, xMode, bytes;
    };
    // Types 0, 1, 2 and 6 at x mode 0 take one bit a dot, (100 + 7) / 8 = 13 bytes; types 3 to 5
    // double that to 26 and x mode 3 doubles it again to 52, while type 6 gives 26 at x mode 3 and
    // 13 at x mode 4.
    const Case cases[] = {
        {100, 0, 0, 13}, {100, 1, 0, 13}, {100, 2, 0, 13}, {100, 6, 0, 13},
        {100, 3, 0, 26}, {100, 4, 0, 26}, {100, 5, 0, 26},
        {100, 3, 3, 52}, {100, 4, 3, 52}, {100, 5, 3, 52},
        {100, 6, 3, 26}, {100, 6, 4, 13},
        {1, 0, 0, 1}, {8, 0, 0, 1}, {9, 0, 0, 2},
        // The widest band does not wrap: (2^31 - 1 + 7) / 8 = 2^28, times 4.
        {std::numeric_limits<std::int32_t>::max(), 4, 3, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " type " << c.halftoneType << " x " << c.xMode);
        EXPECT_EQ(PlaneLineBytes(c.width, c.halftoneType, c.xMode), c.bytes);
    }
}

// The largest page: a plane line of at most 65535 dots (the fluid plane's
// 1-bit dots at halftone type 5 take twice the colour planes', and without
// 2-bit planes or doubled pixels it cannot hold two bits a pixel), and the
// raster lines the 16-bit line feed names.
TEST(PlaneLayout, PageSizeLimits) {
    struct Case {
        std::int32_t halftoneType, xMode, yMode, extraInk, transferMode;
        std::int32_t widest, most;
    };
    // 65528 is the widest width whose whole-byte line stays within 65535 dots, since a 65535-wide
    // line would round up to 8192 bytes; y mode 4 cuts type 4 to 43691 lines.
    const Case cases[] = {
        {6, 3, 3, 0, 0, 32760, 32768}, {4, 3, 3, 0, 0, 32760, 32768}, {6, 0, 0, 0, 0, 65528, 65536},
        {4, 0, 4, 0, 0, 65528, 43691}, {5, 0, 3, 0, 0, 65528, 32768}, {5, 3, 2, 0, 0, 32760, 32768},
        {4, 3, 3, 3, 0, 32760, 32768}, {5, 3, 3, 3, 0, 16376, 32768}, {5, 0, 3, 4, 0, 32760, 32768},
        {6, 0, 0, 3, 0, 4, 65536},     {6, 3, 3, 3, 0, 32760, 32768}, {6, 3, 3, 0, 1, 65531, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.halftoneType << " x " << c.xMode << " y " << c.yMode
                                          << " extra " << c.extraInk << " transfer " << c.transferMode);
        YMJobParam job{};
        YMPrintParam print{};
        job.extraInk = c.extraInk;
        // Finishing fluid is 2 in every row, so only the listed fields change the limits.
        job.finishingFluid = 2;
        print.halftoneType = c.halftoneType;
        print.resolution.xMode = c.xMode;
        print.resolution.yMode = c.yMode;
        print.transferMode = c.transferMode;
        const PageSizeLimits limits = PageSizeLimitsOf(job, print);
        EXPECT_EQ(limits.widestBand, c.widest);
        EXPECT_EQ(limits.mostLines, c.most);
    }
}

TEST(PlaneLayout, SlotFactorByLineResolution) {
    EXPECT_EQ(SlotFactor(0), 2);
    EXPECT_EQ(SlotFactor(4), 3);
    EXPECT_EQ(SlotFactor(3), 4);
    EXPECT_EQ(SlotFactor(2), 4);
}

}  // namespace
}  // namespace rasterprep
