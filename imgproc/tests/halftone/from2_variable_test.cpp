#include "halftone/from2_variable.h"

#include <algorithm>
#include <array>
#include <limits>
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
using halftone_test::Ramp;
using halftone_test::Residual;
using halftone_test::RunKernel;
using halftone_test::ShapeNamed;


EngineArgs Variable(std::int32_t planes, std::int32_t width, std::int32_t xMode = 0) {
    EngineArgs a;
    a.type = From2_Variable;
    a.planes = planes;
    a.width = width;
    a.xMode = xMode;
    a.splitChannel = planes == 5 || planes == 7 ? planes - 1 : planes;
    return a;
}

TEST(LineGeneratorTest, StartsAtOneAndStepsAsStated) {
    LineGenerator generator;
    const std::uint32_t expected[] = {41, 18467, 6334, 26500};
    for (const std::uint32_t e : expected) EXPECT_EQ(generator.Next(), e);
}

// The values the method fixes for a fresh engine; they read only the table
// entries it gives (noise 5 to 8, the first seeds).
TEST(From2VariableTest, FreshLinesGiveTheirDotsAndResiduals) {
    {
        SCOPED_TRACE("6 pixels at half ink");
        auto engine = Open(Variable(1, 6));
        Lines lines(1, 6, 1);
        lines.SetAll(std::vector<std::uint16_t>(6, kHalf));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0x94});
        const errdiff_f_st_tag& ch = halftone_test::Errdiff(*engine).channels[0];
        const std::int32_t expected[] = {-0x930000, 0x290000, 0x940000,
                                         -0x3B8000, 0x554000, -0x5B6000};
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Residual(ch, LastRow(ch), x), expected[x]) << "dot " << x;
    }
    {
        SCOPED_TRACE("double width, 3 pixels at half ink");
        auto engine = Open(Variable(1, 3, 3));
        Lines lines(1, 3, 1);
        lines.SetAll(std::vector<std::uint16_t>(3, kHalf));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0x94});
    }
    {
        SCOPED_TRACE("white channel of a five-channel job starts right to left");
        auto engine = Open(Variable(5, 5));
        Lines lines(5, 5, 1);
        lines.SetAll(std::vector<std::uint16_t>(5, kHalf));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 4, 4), 0);
        EXPECT_EQ(lines.Bytes(4), std::vector<std::uint8_t>{0x50});
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0x90});
    }
}

// Full ink, white and mid levels side by side: the white dot after a full
// one climbs, and only the mid levels take noise.
TEST(From2VariableTest, MixedLineFollowsEachLevelRule) {
    ErrdiffPtr state(CreateErrdiffState(6, 0, 1));
    errdiff_f_st_tag& ch = state->channels[0];
    std::vector<std::uint8_t> out(1);
    const std::uint32_t end =
        RunKernel<VariableDotStep>(ch, true, false, {0xFF00, 0, kHalf, 0, 0xFF00, kHalf}, out, 5);
    EXPECT_EQ(out[0], 0xA8);
    EXPECT_EQ(Residual(ch, LastRow(ch), 0), -0x138000);  // s of the two seeds
    EXPECT_EQ(Residual(ch, LastRow(ch), 1), -0x105000);  // -0x145000 climbs by 0x40000
    EXPECT_EQ(end, 7u);
}

TEST(From2VariableTest, FullInkPrintsEveryDotAndTakesNoNoise) {
    ErrdiffPtr state(CreateErrdiffState(20, 0, 1));
    errdiff_f_st_tag& ch = state->channels[0];
    std::vector<std::uint8_t> out(3);
    const std::vector<std::int32_t> above = [&] {
        std::vector<std::int32_t> row;
        for (int x = -1; x <= 20; ++x) row.push_back(Residual(ch, ch.previousRow, x));
        return row;
    }();
    const std::int32_t margin = Residual(ch, ch.currentRow, -1);
    EXPECT_EQ(RunKernel<VariableDotStep>(ch, true, false, std::vector<std::uint16_t>(20, 0xFF00),
                                         out, 1234),
              1234u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0}));
    // Each residual is the plain mean of its two neighbours.
    std::int32_t before = margin;
    for (int x = 0; x < 20; ++x) {
        const std::int32_t s = (before + above[static_cast<std::size_t>(x + 1)]) >> 1;
        EXPECT_EQ(Residual(ch, LastRow(ch), x), s) << "dot " << x;
        before = s;
    }
}

// The (0, 1) range draws from generator 0: 41, 18467, 6334, 26500, so the
// noise starts are 5 and 2308 on the first line, 791 and 3312 on the
// second (which runs right to left).
TEST(From2VariableTest, NoiseStartsComeFromTheRangeGenerator) {
    constexpr std::int32_t kWidth = 40;
    auto engine = Open(Variable(2, kWidth));
    ErrdiffPtr reference(CreateErrdiffState(kWidth, 0, 2));
    Lines lines(2, kWidth, 5);
    const std::uint32_t starts[2][2] = {{5, 2308}, {791, 3312}};
    for (int line = 0; line < 2; ++line) {
        lines.Set(0, Ramp(kWidth, line));
        lines.Set(1, Ramp(kWidth, line + 7));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
        for (int c = 0; c < 2; ++c) {
            std::vector<std::uint8_t> expected(5);
            RunKernel<VariableDotStep>(reference->channels[static_cast<std::size_t>(c)], line == 0,
                                       false, Ramp(kWidth, c == 0 ? line : line + 7), expected,
                                       starts[line][c]);
            EXPECT_EQ(lines.Bytes(c), expected) << "line " << line << " channel " << c;
        }
    }
}

// Serpentine: a channel alternates from left to right; the white channel of a
// five-channel job starts right to left.
TEST(From2VariableTest, DirectionAlternatesByLine) {
    constexpr std::int32_t kWidth = 37;
    constexpr std::int32_t kBytes = 5;
    auto engine = Open(Variable(5, kWidth));
    ErrdiffPtr reference(CreateErrdiffState(kWidth, 0, 5));
    LineGenerator colour;  // generator 0
    LineGenerator white;   // generator 4
    Lines lines(5, kWidth, kBytes);
    for (int line = 0; line < 5; ++line) {
        lines.SetAll(Ramp(kWidth, line));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 4, 4), 0);
        const bool even = line % 2 == 0;
        std::vector<std::uint8_t> expected(kBytes);
        RunKernel<VariableDotStep>(reference->channels[0], even, false, Ramp(kWidth, line),
                                   expected, colour.Next() >> 3);
        EXPECT_EQ(lines.Bytes(0), expected) << "colour, line " << line;
        RunKernel<VariableDotStep>(reference->channels[4], !even, false, Ramp(kWidth, line),
                                   expected, white.Next() >> 3);
        EXPECT_EQ(lines.Bytes(4), expected) << "white, line " << line;
    }
}

// A range whose channels run opposite ways (channel 0 had a line of its
// own before) still gives each channel its own serpentine line.
TEST(From2VariableTest, RangeOfChannelsRunningOppositeWays) {
    constexpr std::int32_t kWidth = 21;
    auto engine = Open(Variable(2, kWidth));
    ErrdiffPtr reference(CreateErrdiffState(kWidth, 0, 2));
    LineGenerator generator;
    Lines lines(2, kWidth, 3);
    std::vector<std::uint8_t> expected(3);
    lines.SetAll(Ramp(kWidth, 3));
    ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
    RunKernel<VariableDotStep>(reference->channels[0], true, false, Ramp(kWidth, 3), expected,
                               generator.Next() >> 3);
    bool forward[2] = {false, true};
    for (int line = 0; line < 3; ++line) {
        lines.Set(0, Ramp(kWidth, line));
        lines.Set(1, Ramp(kWidth, line + 5));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
        for (int c = 0; c < 2; ++c) {
            RunKernel<VariableDotStep>(reference->channels[static_cast<std::size_t>(c)], forward[c],
                                       false, Ramp(kWidth, c == 0 ? line : line + 5), expected,
                                       generator.Next() >> 3);
            EXPECT_EQ(lines.Bytes(c), expected) << "line " << line << " channel " << c;
            forward[c] = !forward[c];
        }
    }
}

TEST(From2VariableTest, DoubleWidthPairsShareTheirLevelNotTheirDecision) {
    constexpr std::int32_t kWidth = 13;
    auto engine = Open(Variable(1, kWidth, 3));
    ErrdiffPtr reference(CreateErrdiffState(kWidth, 1, 1));
    LineGenerator generator;
    Lines lines(1, kWidth, 4);
    for (int line = 0; line < 3; ++line) {
        lines.SetAll(Ramp(kWidth, line));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        std::vector<std::uint8_t> expected(4);
        RunKernel<VariableDotStep>(reference->channels[0], line % 2 == 0, true, Ramp(kWidth, line),
                                   expected, generator.Next() >> 3);
        EXPECT_EQ(lines.Bytes(0), expected);
        EXPECT_EQ(expected[3] & 0x3F, 0) << "26 dots: the last byte holds two";
    }
    // Half ink, doubled: pairs do not print alike throughout.
    lines.SetAll(std::vector<std::uint16_t>(kWidth, 0x7F80));
    ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
    const auto bytes = lines.Bytes(0);
    bool split = false;
    for (int x = 0; x < 2 * kWidth; x += 2) {
        const int a = (bytes[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
        const int b = (bytes[static_cast<std::size_t>((x + 1) / 8)] >> (7 - (x + 1) % 8)) & 1;
        split = split || a != b;
    }
    EXPECT_TRUE(split);
}

TEST(From2VariableTest, WidthZeroWritesNothingYetMovesOn) {
    auto engine = Open(Variable(2, 0));
    Lines lines(2, 0, 1);
    lines.FillOut(0xAA);
    ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
    EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0xAA});
    EXPECT_EQ(lines.Bytes(1), std::vector<std::uint8_t>{0xAA});
    const ErrdiffState& state = halftone_test::Errdiff(*engine);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(state.channels[static_cast<std::size_t>(c)].currentRow, 5);
        EXPECT_EQ(state.channels[static_cast<std::size_t>(c)].leftToRightNext, 0);
    }
    LineGenerator two;  // one number drawn per channel
    two.Next();
    two.Next();
    EXPECT_EQ(state.lineGenerators[0].state, two.state);
}

// Tables come in as a set: a noise table of one value decides every mid
// level alike.
TEST(From2VariableTest, KernelsReadTheGivenTables) {
    const halftone_test::ConstantNoiseTables constant(255);
    const ErrdiffTables tables = constant.tables();
    ErrdiffPtr state(CreateErrdiffState(16, 0, 1, tables));
    std::vector<std::uint8_t> out(2);
    // 0x7F80 + 0 never reaches (255 + 102) << 16.
    RunKernel<VariableDotStep>(state->channels[0], true, false,
                               std::vector<std::uint16_t>(16, kHalf), out, 0, tables);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0x00}));
    EXPECT_EQ(Residual(state->channels[0], LastRow(state->channels[0]), 0), 0x7F8000);
}

// A level whose value lands exactly on its threshold prints: with the noise
// table all 20, level 25600 gives v = 25600 * 256 and t = (20 + 25600 / 320)
// << 16, the same number.
TEST(From2VariableTest, AValueOnItsThresholdPrints) {
    const halftone_test::ConstantNoiseTables constant(20);
    const ErrdiffTables tables = constant.tables();
    ErrdiffPtr state(CreateErrdiffState(1, 0, 1, tables));
    std::vector<std::uint8_t> out(1);
    RunKernel<VariableDotStep>(state->channels[0], true, false, {25600}, out, 0, tables);
    EXPECT_EQ(out, std::vector<std::uint8_t>{0x80});
    EXPECT_EQ(Residual(state->channels[0], LastRow(state->channels[0]), 0), 25600 * 256 - 0xFF0000);
}

// The dot rule as the method states it, one dot at a time, against the
// kernel: bytes, every residual and the noise index after each line, for
// widths 1 to 33 (every tail of a byte), both directions, single and double
// width, over lines that mix random levels with the edges of each rule.
struct PlainVariableRule {
    std::vector<std::int32_t> residuals;
    std::int32_t current;
    std::int32_t previous;
    std::uint32_t index = 0;

    std::uint32_t Dot(std::int32_t before, std::int32_t above, std::uint32_t level,
                      std::int32_t& residual) {
        std::int64_t s = level > 512  ? (std::int64_t{before} + above) >> 1
                         : level > 32 ? (3 * std::int64_t{before} + above) >> 2
                                      : (7 * std::int64_t{before} + above) >> 3;
        const std::int64_t v = std::int64_t{level} * 256 + s;
        if (level == 0xFF00) {
            residual = static_cast<std::int32_t>(v - 0xFF0000);
            return 1;
        }
        if (level == 0) {
            residual = static_cast<std::int32_t>(v < -0x30000 ? v + 0x40000 : v - 0x950000);
            return 0;
        }
        const std::int64_t t = std::int64_t{ThresholdNoise[index] + level / 320} << 16;
        index = (index + 1) & 0xFFF;
        if (v >= t) {
            residual = static_cast<std::int32_t>(v - 0xFF0000);
            return 1;
        }
        residual = static_cast<std::int32_t>(v);
        return 0;
    }
};
using PlainVariable = halftone_test::PlainWalk<PlainVariableRule>;

PlainVariable PlainVariableOf(const errdiff_f_st_tag& ch) {
    return PlainVariable{{{ch.residuals.get(), ch.residuals.get() + ch.length}, ch.currentRow,
                          ch.previousRow}};
}
bool MatchesPlainVariable(const PlainVariable& plain, const errdiff_f_st_tag& ch) {
    return ch.currentRow == plain.current &&
           std::equal(plain.residuals.begin(), plain.residuals.end(), ch.residuals.get());
}

// Levels at each edge of the rule: white, the weight classes (32 | 33,
// 512 | 513), a level / 320 step, half, the last mid level and full ink.
constexpr std::uint16_t kVariableEdges[] = {0, 1, 32, 33, 320, 512, 513, 0x7F80, 0xFEFF, 0xFF00};

// Channel 0 alone through the kernel, and channels 0 and 1 walked together
// through the pair kernel, each against its own plain run.
TEST(From2VariableTest, KernelsFollowThePlainDotRuleOnEveryWidth) {
    halftone_test::CheckKernelsAgainstPlain<VariableDotStep, PlainVariable>(
        kVariableEdges, 5, PlainVariableOf, &MatchesPlainVariable);
}

// A pair whose two channels hold their rows the other way round from each
// other (the pair kernel then walks them one after the other), and a lone
// channel that starts on its second row.
TEST(From2VariableTest, KernelsFollowThePlainDotRuleWithRowsOutOfStep) {
    const auto prepare = [](ErrdiffState& single, ErrdiffState& paired) {
        for (errdiff_f_st_tag* ch : {&single.channels[0], &paired.channels[1]}) {
            std::swap(ch->currentRow, ch->previousRow);
        }
    };
    halftone_test::CheckKernelsAgainstPlain<VariableDotStep, PlainVariable>(
        kVariableEdges, 11, PlainVariableOf, &MatchesPlainVariable, prepare);
}

// Long lines of every shape: flat at each edge of the rule, ramps, noise,
// edges at random and in runs, on widths that are not whole bytes.
TEST(From2VariableTest, KernelsFollowThePlainDotRuleOnLongLines) {
    halftone_test::CheckKernelsOnLineShapes<VariableDotStep, PlainVariable>(
        halftone_test::LineShapes(kVariableEdges), PlainVariableOf, &MatchesPlainVariable);
}

// Lines outside the usual range: levels above full ink (their residuals
// climb line after line and wrap on 32 bits), and rows left holding
// residuals around +-2^27 and at both ends of 32 bits, which the 64-bit sums
// of the rule narrow back to 32 bits.
TEST(From2VariableTest, KernelsFollowThePlainDotRuleBeyondFullInk) {
    std::vector<halftone_test::LineShape> shapes = halftone_test::LineShapes(kVariableEdges);
    shapes.push_back({"above full ink", [](std::int32_t width, std::int32_t line) {
                          std::vector<std::uint16_t> levels(static_cast<std::size_t>(width),
                                                            0xFFFF);
                          if (line >= 4) levels[static_cast<std::size_t>(width / 2)] = 0xFF01;
                          return levels;
                      }});
    halftone_test::CheckKernelsOnLineShapes<VariableDotStep, PlainVariable>(
        {shapes.back(), ShapeNamed(shapes, "falling"), ShapeNamed(shapes, "flat 0")},
        PlainVariableOf, &MatchesPlainVariable);

    const std::int32_t large[] = {std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(),
                                  1 << 27,
                                  (1 << 27) + 1,
                                  -(1 << 27),
                                  -(1 << 27) - 1,
                                  0x1AA0000,
                                  -0x1AA0000};
    const auto prepare = [&](ErrdiffState& single, ErrdiffState& paired) {
        for (ErrdiffState* state : {&single, &paired}) {
            for (std::int32_t c = 0; c < state->planes; ++c) {
                errdiff_f_st_tag& ch = state->channels[static_cast<std::size_t>(c)];
                for (std::int32_t j = 0; j < ch.length; ++j) {
                    ch.residuals[static_cast<std::size_t>(j)] = large[(j / 7 + c) % 8];
                }
            }
        }
    };
    halftone_test::CheckKernelsOnLineShapes<VariableDotStep, PlainVariable>(
        {ShapeNamed(shapes, "falling"), ShapeNamed(shapes, "ramp"), ShapeNamed(shapes, "flat 0"),
         ShapeNamed(shapes, "flat 65280")}, PlainVariableOf, &MatchesPlainVariable, prepare);
}

}  // namespace
}  // namespace rasterprep
