#include "halftone/from2_mirelda.h"

#include <vector>

#include <gtest/gtest.h>

#include "halftone_kit.h"

namespace rasterprep {
namespace {

using halftone_test::kHalf;
using halftone_test::EngineArgs;
using halftone_test::ErrdiffPtr;
using halftone_test::LastRow;
using halftone_test::Lines;
using halftone_test::Open;
using halftone_test::Residual;
using halftone_test::RunKernel;


EngineArgs Mirelda(std::int32_t planes, std::int32_t width) {
    EngineArgs a;
    a.type = From2_Mirelda;
    a.planes = planes;
    a.width = width;
    a.splitChannel = planes == 5 ? 4 : planes;
    return a;
}

TEST(From2MireldaTest, FreshLinesGiveTheirDots) {
    {
        SCOPED_TRACE("6 pixels at half ink");
        auto engine = Open(Mirelda(1, 6));
        Lines lines(1, 6, 1);
        lines.SetAll(std::vector<std::uint16_t>(6, kHalf));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0xDC});
    }
    {
        SCOPED_TRACE("white channel of a five-channel job");
        auto engine = Open(Mirelda(5, 5));
        Lines lines(5, 5, 1);
        lines.SetAll(std::vector<std::uint16_t>(5, kHalf));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 4, 4), 0);
        EXPECT_EQ(lines.Bytes(4), std::vector<std::uint8_t>{0xD8});
    }
}

// White dots take the next seed whatever their neighbours hold, and take
// noise like every level below full ink.
TEST(From2MireldaTest, MixedLineFollowsEachLevelRule) {
    ErrdiffPtr state(CreateErrdiffState(6, 0, 1));
    errdiff_f_st_tag& ch = state->channels[0];
    std::vector<std::uint8_t> out(1);
    const std::uint32_t end =
        RunKernel<MireldaDotStep>(ch, true, false, {0xFF00, 0, kHalf, 0, 0xFF00, kHalf}, out, 5);
    EXPECT_EQ(out[0], 0xAC);
    EXPECT_EQ(Residual(ch, LastRow(ch), 1), 1 << 16);
    EXPECT_EQ(Residual(ch, LastRow(ch), 3), 4 << 16);
    EXPECT_EQ(end, 9u);
    EXPECT_EQ(ch.whiteIndex, 2);
}

// Counted across lines and both directions, the k-th white dot of a channel
// stores seed k mod 256.
TEST(From2MireldaTest, WhiteDotsWalkThroughTheSeeds) {
    constexpr std::int32_t kWidth = 200;
    auto engine = Open(Mirelda(1, kWidth));
    Lines lines(1, kWidth, 25);
    lines.SetAll(std::vector<std::uint16_t>(kWidth, 0));
    const errdiff_f_st_tag& ch = halftone_test::Errdiff(*engine).channels[0];
    int k = 0;
    for (int line = 0; line < 3; ++line) {
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>(25, 0));
        for (int step = 0; step < kWidth; ++step, ++k) {
            const int x = line % 2 == 0 ? step : kWidth - 1 - step;
            ASSERT_EQ(Residual(ch, LastRow(ch), x),
                      ResidualSeeds[static_cast<std::size_t>(k % 256)] * 65536)
                << "line " << line << " dot " << x;
        }
    }
    EXPECT_EQ(ch.whiteIndex, 600 % 256);
}

TEST(From2MireldaTest, FullInkMovesNeitherIndex) {
    ErrdiffPtr state(CreateErrdiffState(12, 0, 1));
    errdiff_f_st_tag& ch = state->channels[0];
    ch.whiteIndex = 77;
    std::vector<std::uint8_t> out(2);
    EXPECT_EQ(RunKernel<MireldaDotStep>(ch, false, false, std::vector<std::uint16_t>(12, 0xFF00),
                                        out, 4000),
              4000u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0xF0}));
    EXPECT_EQ(ch.whiteIndex, 77);
}

}  // namespace
}  // namespace rasterprep
