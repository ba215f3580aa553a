#include "halftone/from2_mirelda.h"

#include <algorithm>
#include <array>
#include <utility>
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

// A level whose value lands exactly on its threshold prints, one just under it
// does not: with the noise table all 100 the threshold is 100 << 16, which
// level 25600 reaches exactly.
TEST(From2MireldaTest, AValueOnItsThresholdPrints) {
    const halftone_test::ConstantNoiseTables constant(100);
    const ErrdiffTables tables = constant.tables();
    for (const auto& [level, bits] : {std::pair<std::uint16_t, std::uint8_t>{25600, 0x80}, {25599, 0x00}}) {
        ErrdiffPtr state(CreateErrdiffState(1, 0, 1, tables));
        std::vector<std::uint8_t> out(1);
        RunKernel<MireldaDotStep>(state->channels[0], true, false, {level}, out, 0, tables);
        EXPECT_EQ(out, std::vector<std::uint8_t>{bits}) << level;
        const std::int32_t v = level * 256;
        EXPECT_EQ(Residual(state->channels[0], LastRow(state->channels[0]), 0),
                  bits != 0 ? v - 0xFF0000 : v)
            << level;
    }
}

// The fixed dot rule one dot at a time, against the kernel: bytes, every
// residual, the noise and seed indexes after each line, for widths 1 to 33
// (every tail of a byte), both directions, single and double width, over
// lines that mix random levels with white, full ink and the levels next to
// them.
struct PlainMireldaRule {
    std::vector<std::int32_t> residuals;
    std::int32_t current;
    std::int32_t previous;
    std::uint32_t white;
    std::uint32_t index = 0;

    std::uint32_t Dot(std::int32_t before, std::int32_t above, std::uint32_t level,
                      std::int32_t& residual) {
        const std::int64_t v = ((std::int64_t{before} + above) >> 1) + std::int64_t{level} * 256;
        if (level == 0xFF00) {
            residual = static_cast<std::int32_t>(v - 0xFF0000);
            return 1;
        }
        const std::int64_t t = std::int64_t{ThresholdNoise[index]} << 16;
        index = (index + 1) & 0xFFF;
        if (level == 0) {
            residual = ResidualSeeds[white] * 0x10000;
            white = (white + 1) & 0xFF;
            return 0;
        }
        if (v >= t) {
            residual = static_cast<std::int32_t>(v - 0xFF0000);
            return 1;
        }
        residual = static_cast<std::int32_t>(v);
        return 0;
    }
};
using PlainMirelda = halftone_test::PlainWalk<PlainMireldaRule>;

PlainMirelda PlainMireldaOf(const errdiff_f_st_tag& ch) {
    return PlainMirelda{{{ch.residuals.get(), ch.residuals.get() + ch.length},
                        ch.currentRow,
                        ch.previousRow,
                        static_cast<std::uint32_t>(ch.whiteIndex) & 0xFF}};
}
bool MatchesPlainMirelda(const PlainMirelda& plain, const errdiff_f_st_tag& ch) {
    return ch.currentRow == plain.current &&
           static_cast<std::uint32_t>(ch.whiteIndex) == plain.white &&
           std::equal(plain.residuals.begin(), plain.residuals.end(), ch.residuals.get());
}

// White, full ink and the levels next to them, half ink.
constexpr std::uint16_t kMireldaEdges[] = {0, 1, 2, 0x7F80, 0xFEFF, 0xFF00};

// Channel 0 alone through the kernel, and channels 0 and 1 walked together
// through the pair kernel, each against its own plain run.
TEST(From2MireldaTest, KernelsFollowThePlainDotRuleOnEveryWidth) {
    const auto seedsWrap = [](ErrdiffState& single, ErrdiffState& paired) {
        single.channels[0].whiteIndex = 250;  // the seed walk wraps within the run
        paired.channels[1].whiteIndex = 253;
    };
    halftone_test::CheckKernelsAgainstPlain<MireldaDotStep, PlainMirelda>(
        kMireldaEdges, 11, PlainMireldaOf, &MatchesPlainMirelda, seedsWrap);
}

// Long lines of every shape: flat at each edge of the rule, ramps, noise,
// edges at random and in runs, on widths that are not whole bytes; the seed
// walk of the white dots wraps many times over.
TEST(From2MireldaTest, KernelsFollowThePlainDotRuleOnLongLines) {
    halftone_test::CheckKernelsOnLineShapes<MireldaDotStep, PlainMirelda>(
        halftone_test::LineShapes(kMireldaEdges), PlainMireldaOf, &MatchesPlainMirelda);
}

}  // namespace
}  // namespace rasterprep
