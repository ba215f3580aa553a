// The dot step on constant matrices: threshold 64 (both reads take the low
// branch: t = (64 >> 5) + 2 = 4, v = 16) and pattern 255 (never forcing),
// channel 0 (slot 0, whose rows start at 0).
#include <gtest/gtest.h>

#include "bh13_kit.h"

namespace rasterprep::bh13_test {
namespace {

const BH13SlotParams kBuiltInSlot{0, 0, 0, 1023, 1023, 1023, 0, 388};

struct DotStepTest : ::testing::Test {
    ConstantMatrices low{64, 255};
};

TEST_F(DotStepTest, HalfLevelLinesRunSerpentineWithTheirResiduals) {
    const StatePtr state = Make(BuiltInBH13Params(), low.View(), 8);
    ASSERT_TRUE(state);
    Lines lines(1, 8, 1);
    lines.Set(0, 0x7F80);
    RunLine(state.get(), Dots::Two, lines, 8, 0, 0);
    EXPECT_EQ(lines.Out(0)[0], 0xFF);
    EXPECT_EQ(LastResiduals(*state, 0, 8), (std::vector<std::int16_t>{-511, -639, -735, -775, -797, -808, -813, -816}));
    RunLine(state.get(), Dots::Two, lines, 8, 0, 0);
    EXPECT_EQ(lines.Out(0)[0], 0xC9);
    EXPECT_EQ(LastResiduals(*state, 0, 8), (std::vector<std::int16_t>{-928, -838, 8, -108, -926, -19, -99, -817}));
}

TEST_F(DotStepTest, BlankDotAddsOneToItsGatheredShare) {
    const StatePtr state = Make(BuiltInBH13Params(), low.View(), 1);
    // N = 2 x prev[0] = 40: u = 0 + 5 + 1 = 6 < 16.
    ResidualRef(*state, 0, BH13RowsOfRing(2).current, 0) = 20;
    Lines lines(1, 1, 1);
    lines.Set(0, 0);
    RunLine(state.get(), Dots::Two, lines, 1, 0, 0);
    EXPECT_EQ(Residual(*state, 0, 0, 0), 6);
    EXPECT_EQ(lines.Out(0)[0], 0x00);
}

TEST_F(DotStepTest, ResidualOfAPrintlessDotIsClampedToItsLevel) {
    // Threshold 200: the high branch, t = (200 >> 3) + 2 + 128 = 155, v = 620.
    ConstantMatrices high{200, 255};
    const StatePtr state = Make(BuiltInBH13Params(), high.View(), 8);
    Lines lines(1, 8, 1);
    lines.Set(0, 0x4000);  // d = 257
    RunLine(state.get(), Dots::Two, lines, 8, 0, 0);
    EXPECT_EQ(lines.Out(0)[0], 0x00);
    EXPECT_EQ(LastResiduals(*state, 0, 8), std::vector<std::int16_t>(8, 257));
}

TEST_F(DotStepTest, FourLevelsPickTheDotSizeByThreshold) {
    const StatePtr state = Make(UniformParams({682, 341, 0, 1023, 682, 341, 0, 388}), low.View(), 4);
    Lines lines(1, 4, 1);
    lines.Set(0, 0x7F80);
    RunLine(state.get(), Dots::Four, lines, 4, 0, 0);
    EXPECT_EQ(lines.Out(0)[0], 0xAA);
    EXPECT_EQ(LastResiduals(*state, 0, 4), (std::vector<std::int16_t>{-170, -213, -245, -258}));
    RunLine(state.get(), Dots::Four, lines, 4, 0, 0);
    EXPECT_EQ(lines.Out(0)[0], 0xA6);
}

TEST_F(DotStepTest, ResidualsWrapInSixteenBits) {
    const StatePtr state = Make(UniformParams({0, 0, 0, 1023, 1023, 1023, -100, -30000}), low.View(), 3);
    Lines lines(1, 3, 1);
    lines.Set(0, 0);
    RunLine(state.get(), Dots::Two, lines, 3, 0, 0);
    EXPECT_EQ(LastResiduals(*state, 0, 3), (std::vector<std::int16_t>{30001, -691, -31958}));
}

TEST_F(DotStepTest, BlankAreasNeverPrintAndDropByBlankCut) {
    const StatePtr state = Make(BuiltInBH13Params(), low.View(), 20);
    Lines lines(1, 20, 3);
    lines.Set(0, 0);
    int firstDrop = 0;
    for (int line = 1; line <= 60; ++line) {
        lines.FillOut(0xAA);
        RunLine(state.get(), Dots::Two, lines, 20, 0, 0);
        EXPECT_EQ(lines.Out(0), std::vector<std::uint8_t>(3, 0)) << "line " << line;
        for (const std::int16_t r : LastResiduals(*state, 0, 20)) {
            EXPECT_LE(r, 15) << "line " << line;
            if (r < 0 && firstDrop == 0) firstDrop = line;
        }
    }
    EXPECT_EQ(firstDrop, 31);
}

TEST_F(DotStepTest, ShiftsOfSixteenOrMoreFillWithTheSign) {
    // noiseSplit 80 and a threshold of -64: the low branch; a shift of 40
    // acts as 15, so t = -1 + 2 = 1 and v = 4 for one bit per dot.
    ConstantMatrices negative{-64, 255};
    const StatePtr wide = Make(UniformParams(kBuiltInSlot, 128, 80, 3, 40), negative.View(), 8);
    const StatePtr fifteen = Make(UniformParams(kBuiltInSlot, 128, 80, 3, 15), negative.View(), 8);
    Lines lines(1, 8, 1);
    lines.Set(0, 0);
    for (int n = 0; n < 8; ++n) {
        RunLine(wide.get(), Dots::Two, lines, 8, 0, 0);
        RunLine(fifteen.get(), Dots::Two, lines, 8, 0, 0);
        EXPECT_EQ(wide->data.slots[0].errorRows, fifteen->data.slots[0].errorRows) << n;
    }
    // d = 0 with v = 4: the residuals reach 4 and drop by blankCut.
    EXPECT_LT(*std::min_element(wide->data.slots[0].errorRows.begin(), wide->data.slots[0].errorRows.end()), 0);
}

}  // namespace
}  // namespace rasterprep::bh13_test
