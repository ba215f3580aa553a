#include "halftone/ym_halftone.h"

#include <vector>

#include <gtest/gtest.h>

#include "halftone/from2_variable.h"
#include "halftone_kit.h"
#include "stages/stage_table.h"

namespace rasterprep {
namespace {

using halftone_test::EngineArgs;
using halftone_test::Errdiff;
using halftone_test::Lines;
using halftone_test::Open;

int OpenError(HalftoneType type, int planes, int width = 8, int blockCount = 0,
              const YMBlockDesc* blocks = nullptr) {
    int error = 1;
    YMHalftone* engine = OpenYMHalftone(type, RESOLUTION{0, 0}, 0, width, planes, 4, 0, nullptr,
                                        blockCount, blocks, &error);
    EXPECT_EQ(engine == InvalidHalftone(), error != 0);
    CloseYMHalftone(engine);
    return error;
}

TEST(HalftoneEngineTest, CreationFailsForWhatItCannotServe) {
    struct Case {
        const char* name;
        HalftoneType type;
        int planes;
        int width;
    };
    const Case cases[] = {
        {"type 7", static_cast<HalftoneType>(7), 4, 8},
        {"type -1", static_cast<HalftoneType>(-1), 4, 8},
        {"8 planes", From2_Variable, 8, 8},
        {"8 planes, random threshold", RandomThreshold, 8, 8},
        {"no planes", PassThrough4, 0, 8},
        {"negative width", From2_Mirelda, 4, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenError(c.type, c.planes, c.width), kErrHalftoneCreate) << c.name;
    }
    EXPECT_EQ(OpenError(RandomThreshold, 4, 8, 2, nullptr), kErrHalftoneCreate) << "blocks missing";
    for (const HalftoneType type : {RandomThreshold, From2_Mirelda, PassThrough4, From2_Variable}) {
        for (const int planes : {1, 7})
            EXPECT_EQ(OpenError(type, planes), 0) << type << " " << planes;
    }
}

TEST(HalftoneEngineTest, NoEngineGetsItsCodes) {
    EXPECT_EQ(CloseYMHalftone(nullptr), kErrHalftoneClose);
    EXPECT_EQ(CloseYMHalftone(InvalidHalftone()), kErrHalftoneClose);
    EXPECT_EQ(ResetYMHalftone(nullptr), kErrHalftoneReset);
    EXPECT_EQ(ResetYMHalftone(InvalidHalftone()), kErrHalftoneReset);
}

// A line call without an engine copies the two flags and writes no byte.
TEST(HalftoneEngineTest, NoEngineLineCopiesFlagsOnly) {
    Lines lines(2, 8, 1);
    lines.In().leadIn = 1;
    lines.FillOut(0xAA);
    for (YMHalftone* engine : {static_cast<YMHalftone*>(nullptr), InvalidHalftone()}) {
        lines.Out().leadIn = 0;
        EXPECT_EQ(YMHalftoneLine(engine, &lines.In(), &lines.Out(), 0, 1), 0);
        EXPECT_EQ(YMHalftoneLineSplit(engine, &lines.In(), &lines.Out(), 0, 1), 0);
        EXPECT_EQ(lines.Out().leadIn, 1);
        EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0xAA});
    }
}

TEST(HalftoneEngineTest, RandomThresholdWithoutStateClosesWithItsCode) {
    auto* engine = new YMHalftone;
    engine->type = RandomThreshold;
    EXPECT_EQ(CloseYMHalftone(engine), kErrHalftoneNoState);  // and freed: ASan sees no leak
}

TEST(HalftoneEngineTest, DoubleWidthOnlyWithoutRawInput) {
    struct Case {
        int xMode;
        int rawInput;
        int doubleWidth;
    };
    for (const Case c : {Case{3, 0, 1}, Case{3, 1, 0}, Case{0, 0, 0}, Case{1, 0, 0}}) {
        EngineArgs args;
        args.xMode = c.xMode;
        args.rawInput = c.rawInput;
        args.width = 4;
        args.planes = 1;
        auto engine = Open(args);
        EXPECT_EQ(engine->doubleWidth, c.doubleWidth) << c.xMode << "/" << c.rawInput;
        // The dots show it: four full-ink pixels fill one byte or half of one.
        Lines lines(1, 4, 1);
        lines.SetAll(std::vector<std::uint16_t>(4, 0xFF00));
        ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 0), 0);
        EXPECT_EQ(lines.Bytes(0)[0], c.doubleWidth != 0 ? 0xFF : 0xF0);
    }
}

TEST(HalftoneEngineTest, WhiteBlockSetsBlockChannelFlag) {
    struct Case {
        std::vector<YMBlockDesc> blocks;
        int flag;
    };
    const Case cases[] = {
        {{}, 0},
        {{{1, -1, -1, 0, 1, 0}}, 0},
        {{{1, -1, -1, 0, 1, 0}, {0, 0, -1, 0, 1, 0}}, 1},
        {{{1, 6, -1, 0, 1, 0}}, 1},
    };
    for (const Case& c : cases) {
        int error = 1;
        YMHalftone* engine =
            OpenYMHalftone(From2_Variable, RESOLUTION{0, 0}, 0, 8, 5, 4, 0, nullptr,
                           static_cast<int>(c.blocks.size()), c.blocks.data(), &error);
        ASSERT_EQ(error, 0);
        EXPECT_EQ(engine->blockChannelFlag, c.flag);
        CloseYMHalftone(engine);
    }
}

TEST(HalftoneEngineTest, MissingOrShortLinesAreRefused) {
    auto engine = Open(EngineArgs{From2_Variable, 4, 16, 4, 0, 0});
    Lines lines(4, 16, 2);
    LineRecord noInput = lines.In();
    noInput.lines16 = nullptr;
    EXPECT_EQ(YMHalftoneLine(engine.get(), &noInput, &lines.Out(), 0, 1), kErrHalftoneNoLines);
    LineRecord noOutput = lines.Out();
    noOutput.lines8 = nullptr;
    EXPECT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &noOutput, 0, 1), kErrHalftoneNoLines);
    EXPECT_EQ(YMHalftoneLine(engine.get(), nullptr, &lines.Out(), 0, 1), kErrHalftoneNoLines);

    struct Case {
        const char* name;
        int first;
        int last;
        int inSamples;
        int outSamples;
    };
    const Case cases[] = {
        {"channel beyond the engine", 2, 4, 16, 2}, {"negative channel", -1, 0, 16, 2},
        {"wider than the engine", 0, 1, 17, 3},     {"output too short", 0, 1, 16, 1},
        {"9 dots in one byte", 0, 1, 9, 1},
    };
    Lines wide(5, 17, 3);
    for (const Case& c : cases) {
        LineRecord in = wide.In();
        LineRecord out = wide.Out();
        in.samples = c.inSamples;
        out.samples = c.outSamples;
        EXPECT_EQ(YMHalftoneLine(engine.get(), &in, &out, c.first, c.last), kErrHalftoneLineFit)
            << c.name;
    }
    EXPECT_EQ(engine->fresh.load(), 1) << "refused calls leave the engine as it was";
    EXPECT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 3, 2), 0) << "an empty range";
}

// A blank line copies the flags, writes no byte and moves no state: the
// next line comes out as if the blank one had not been there. (The random
// threshold keeps the blank line's place on the page: its own test.)
TEST(HalftoneEngineTest, BlankLineLeavesEverythingAsItWas) {
    for (const HalftoneType type : {From2_Mirelda, PassThrough4, From2_Variable}) {
        SCOPED_TRACE(type);
        constexpr std::int32_t kWidth = 24;
        std::vector<std::uint8_t> solo[2];
        for (const bool withBlank : {false, true}) {
            auto engine = Open(EngineArgs{type, 2, kWidth, 4, 0, 0});
            Lines lines(2, kWidth, 6);
            lines.SetAll(halftone_test::Ramp(kWidth));
            ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
            if (withBlank) {
                Lines blank(2, kWidth, 6);
                blank.SetAll(halftone_test::Ramp(kWidth, 3));
                blank.In().blank = 1;
                blank.In().leadIn = 1;
                blank.FillOut(0xAA);
                EXPECT_EQ(YMHalftoneLine(engine.get(), &blank.In(), &blank.Out(), 0, 1), 0);
                EXPECT_EQ(blank.Out().blank, 1);
                EXPECT_EQ(blank.Out().leadIn, 1);
                EXPECT_EQ(blank.Bytes(0), std::vector<std::uint8_t>(6, 0xAA));
                EXPECT_EQ(blank.Bytes(1), std::vector<std::uint8_t>(6, 0xAA));
            }
            lines.SetAll(halftone_test::Ramp(kWidth, 1));
            ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
            EXPECT_EQ(lines.Out().blank, 0);
            solo[withBlank ? 1 : 0] = lines.Bytes(1);
        }
        EXPECT_EQ(solo[0], solo[1]);
    }
}

void ExpectSameChannels(const ErrdiffState& a, const ErrdiffState& b) {
    ASSERT_EQ(a.planes, b.planes);
    for (int c = 0; c < a.planes; ++c) {
        const errdiff_f_st_tag& x = a.channels[static_cast<std::size_t>(c)];
        const errdiff_f_st_tag& y = b.channels[static_cast<std::size_t>(c)];
        ASSERT_EQ(x.length, y.length);
        EXPECT_TRUE(std::equal(x.residuals.get(), x.residuals.get() + x.length, y.residuals.get()))
            << "channel " << c;
        EXPECT_EQ(x.currentRow, y.currentRow);
        EXPECT_EQ(x.previousRow, y.previousRow);
        EXPECT_EQ(x.leftToRightNext, y.leftToRightNext);
        EXPECT_EQ(x.whiteIndex, y.whiteIndex);
    }
}

TEST(HalftoneEngineTest, ResetReturnsChannelsButNotGenerators) {
    for (const HalftoneType type : {From2_Mirelda, From2_Variable}) {
        SCOPED_TRACE(type);
        constexpr std::int32_t kWidth = 30;
        auto engine = Open(EngineArgs{type, 5, kWidth, 4, 0, 0});
        auto created = Open(EngineArgs{type, 5, kWidth, 4, 0, 0});
        EXPECT_EQ(ResetYMHalftone(engine.get()), 0);
        ExpectSameChannels(Errdiff(*engine), Errdiff(*created));

        Lines lines(5, kWidth, 4);
        lines.SetAll(halftone_test::Ramp(kWidth));
        lines.Set(4, std::vector<std::uint16_t>(kWidth, 0));  // white dots move the white index
        for (int line = 0; line < 3; ++line) {
            ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 0, 1), 0);
            ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 2, 3), 0);
            ASSERT_EQ(YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), 4, 4), 0);
        }
        EXPECT_EQ(engine->fresh.load(), 0);
        const auto generators = Errdiff(*engine).lineGenerators;
        EXPECT_EQ(ResetYMHalftone(engine.get()), 0);
        EXPECT_EQ(engine->fresh.load(), 1);
        ExpectSameChannels(Errdiff(*engine), Errdiff(*created));
        for (std::size_t g = 0; g < 4; ++g) {
            EXPECT_EQ(Errdiff(*engine).lineGenerators[g].state, generators[g].state);
        }
    }
}

// With the first white channel at 4, (2, 5) runs as (2, 3) and (4, 5), so
// channel 4 takes the first number of generator 4 (noise start 5), as a
// lone (4, 5) call does; a plain (2, 5) call takes generator 2's third.
TEST(HalftoneEngineTest, SplitKeepsEachCallOnOneSideOfWhite) {
    constexpr std::int32_t kWidth = 6;
    auto run = [&](int splitChannel, bool split, int first, int last) {
        auto engine = Open(EngineArgs{From2_Variable, 6, kWidth, splitChannel, 0, 0});
        Lines lines(6, kWidth, 1);
        lines.SetAll(std::vector<std::uint16_t>(kWidth, 0x7F80));
        const int code =
            split ? YMHalftoneLineSplit(engine.get(), &lines.In(), &lines.Out(), first, last)
                  : YMHalftoneLine(engine.get(), &lines.In(), &lines.Out(), first, last);
        EXPECT_EQ(code, 0);
        return std::vector<std::vector<std::uint8_t>>{lines.Bytes(4), lines.Bytes(5)};
    };
    auto fromNoise = [&](std::uint32_t noiseStart) {
        halftone_test::ErrdiffPtr state(CreateErrdiffState(kWidth, 0, 1));
        std::vector<std::uint8_t> out(1);
        halftone_test::RunKernel<VariableDotStep>(state->channels[0], true, false,
                                                  std::vector<std::uint16_t>(kWidth, 0x7F80), out,
                                                  noiseStart);
        return out;
    };
    const auto splitRun = run(4, true, 2, 5);
    EXPECT_EQ(splitRun[0], std::vector<std::uint8_t>{0x94});
    EXPECT_EQ(splitRun, run(4, true, 4, 5));
    EXPECT_EQ(run(4, false, 2, 5)[0], fromNoise(791));
    EXPECT_NE(fromNoise(791), fromNoise(5));
    // (4, 5) stays whole with either split channel: channel 5 takes
    // generator 4's second number.
    EXPECT_EQ(run(4, true, 4, 5)[1], fromNoise(2308));
    EXPECT_EQ(run(6, true, 4, 5)[1], fromNoise(2308));
}

// The production stage table makes this engine, and the stage passes the
// engine's answers through.
TEST(HalftoneStageTest, ProductionTableMakesTheEngine) {
    const StageTable table = ProductionStages();
    ASSERT_TRUE(table.halftone);
    HalftoneConfig config;
    config.type = From2_Variable;
    config.width = 6;
    config.planes = 1;
    config.splitChannel = 4;
    std::int32_t error = 1;
    std::unique_ptr<HalftoneEngine> stage = table.halftone(config, error);
    ASSERT_TRUE(stage);
    EXPECT_EQ(error, 0);
    Lines lines(1, 6, 1);
    lines.SetAll(std::vector<std::uint16_t>(6, 0x7F80));
    ASSERT_EQ(stage->LineSplit(lines.In(), lines.Out(), 0, 0), 0);
    EXPECT_EQ(lines.Bytes(0), std::vector<std::uint8_t>{0x94});
    // After a reset the channel starts from its seeds again, left to right,
    // while generator 0 goes on to its second number (noise start 2308).
    EXPECT_EQ(stage->Reset(), 0);
    ASSERT_EQ(stage->Line(lines.In(), lines.Out(), 0, 0), 0);
    halftone_test::ErrdiffPtr reference(CreateErrdiffState(6, 0, 1));
    std::vector<std::uint8_t> expected(1);
    halftone_test::RunKernel<VariableDotStep>(
        reference->channels[0], true, false, std::vector<std::uint16_t>(6, 0x7F80), expected, 2308);
    EXPECT_EQ(lines.Bytes(0), expected);
    EXPECT_EQ(stage->Release(), 0);
    EXPECT_EQ(stage->Release(), kErrHalftoneClose);

    config.type = 7;
    error = 0;
    EXPECT_FALSE(table.halftone(config, error));
    EXPECT_EQ(error, kErrHalftoneCreate);
}

}  // namespace
}  // namespace rasterprep
