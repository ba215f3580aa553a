#include "lifecycle/plane_layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace rasterprep {
namespace {

TEST(PlaneLayout, PlaneAndChannelCountByExtraInkAndWhite) {
    struct Case {
        std::int32_t extraInk, withoutWhite, withWhite, channels;
    };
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

TEST(PlaneLayout, SlotFactorByLineResolution) {
    EXPECT_EQ(SlotFactor(0), 2);
    EXPECT_EQ(SlotFactor(4), 3);
    EXPECT_EQ(SlotFactor(3), 4);
    EXPECT_EQ(SlotFactor(2), 4);
}

}  // namespace
}  // namespace rasterprep
