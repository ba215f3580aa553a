// The graphics start payload of a block.
#include <gtest/gtest.h>

#include <vector>

#include "joblang/joblang.h"
#include "job_records.h"
#include "writer/graphics_start.h"

namespace rasterprep {
namespace {

using namespace joblang;
using testing::Hex;

// V copies the payload's bytes into a vector so that a whole payload can be compared with Hex(...)
// in one EXPECT_EQ, and a mismatch prints both byte lists.
std::vector<std::uint8_t> V(const GraphicsStartPayload& p) { return {p.begin(), p.end()}; }

// Colour-only block. Initialiser order, as the cases below use it: colour present, first white
// code, second white code (-1 is none), white mode, a field the tests keep at 1, then the pass
// variant.
constexpr YMBlockDesc kColourOnlyBlock{1, -1, -1, 0, 1, 0};
// White-only block: first white code 6, no colour, no second code, white mode 0, variant 0.
constexpr YMBlockDesc kWhiteBlock{0, 6, -1, 0, 1, 0};
// Neither colour nor a white code. The layer tag and pass code tests treat this as the fluid
// block: with extraInk 3 or 4 it gets layer tag 1.
constexpr YMBlockDesc kFluidBlock{0, -1, -1, 0, 1, 0};

// Value-initialised records plus resolution {3, 3}. ResolutionInDpi shows this gives 1200 x 1200
// dpi, so each test starts from one known baseline and changes only the fields it checks.
struct Settings {
    YMJobParam job{};
    YMPrintParam print{};
    Settings() { print.resolution = {3, 3}; }
};

// The block index defaults to 0, the first block, which TwoLayerSpan shows never gets the
// two-layer span. setupBit defaults to false, so the SetupMode bit plays no part unless a test
// passes true.
GraphicsStartPayload Build(const YMBlockDesc& b, const Settings& s, int index = 0,
                           bool setupBit = false) {
    return BuildGraphicsStartPayload(b, s.job, s.print, index, setupBit);
}

// Bytes 6-7 and 8-9 are each 04 B0, big-endian 1200, which is the dpi that ResolutionInDpi gives
// for x and y mode 3.
TEST(GraphicsStart, ColourAndWhiteBlockOfPassModeThree) {
    Settings s;
    s.print.white.whiteUsed = 1;
    s.print.white.passMode = 3;
    s.print.halftoneType = 6;
    s.job.compression = 1;
    EXPECT_EQ(V(Build({1, 6, -1, 0, 1, 2}, s)),
              Hex("01 01 00 01 01 00 04 B0 04 B0 00 00 00 00 04 00"));
}

// Byte 2 is 0x44 = 68, the pass code PassCode expects for 300 dpi lines on a block with neither
// colour nor white. Bytes 8-9 are 01 2C = 300, which yMode 2 gives.
TEST(GraphicsStart, FluidBlockAtThreeHundredDpiLines) {
    Settings s;
    s.job.extraInk = 3;
    s.print.white.whiteUsed = 1;
    s.print.resolution = {3, 2};
    s.job.compression = 1;
    EXPECT_EQ(V(Build(kFluidBlock, s)), Hex("00 00 44 01 01 00 04 B0 01 2C 00 00 00 00 00 01"));
}

// Read case by case with white used: two white codes and mode 2 give 3, one code and mode 2 give
// 2, one code and mode 0 give 1. No first white code gives 0, and so does whiteUsed 0 even with
// both codes.
TEST(GraphicsStart, WhiteModeByte) {
    struct Case {
        YMBlockDesc block;
        int whiteUsed;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {{0, 6, 6, 2, 1, 0}, 1, 3}, {{0, 6, -1, 2, 1, 0}, 1, 2}, {{0, 6, -1, 0, 1, 0}, 1, 1},
        {{0, -1, 6, 2, 1, 0}, 1, 0}, {{0, 6, 6, 2, 1, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        Settings s;
        s.print.white.whiteUsed = c.whiteUsed;
        EXPECT_EQ(Build(c.block, s)[kGsWhiteMode], c.expected)
            << c.block.whiteCodeA << "," << c.block.whiteCodeB << "," << c.block.whiteMode;
    }
}

TEST(GraphicsStart, PassCode) {
    Settings s;
    s.print.white.whiteUsed = 1;
    s.print.white.passMode = 4;
    // Expected pass code at pass mode 4, indexed by the block's last field (the variant): for
    // example variant 3 gives 12.
    const std::uint8_t byVariant[] = {0, 11, 8, 12, 9};
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(Build({0, 6, -1, 0, 1, v}, s)[kGsPassCode], byVariant[v]) << v;
    }
    // High quality at variant 0: 60, or 59 with bit 2 of "SetupMode".
    s.print.highQuality = 1;
    // The setup bit can only matter where this returns true. Here that is high quality with a
    // variant-0 white block.
    EXPECT_TRUE(GraphicsStartReadsSetupMode(kWhiteBlock, s.job, s.print));
    EXPECT_EQ(Build(kWhiteBlock, s, 0, false)[kGsPassCode], 60);
    EXPECT_EQ(Build(kWhiteBlock, s, 0, true)[kGsPassCode], 59);
    // A colour-only block at variant 0 also gets 60 without the bit.
    EXPECT_EQ(Build(kColourOnlyBlock, s, 0, false)[kGsPassCode], 60);
    // Variant 1 does not read SetupMode even with high quality on, and it keeps its table code 11
    // from byVariant.
    EXPECT_FALSE(GraphicsStartReadsSetupMode({0, 6, -1, 0, 1, 1}, s.job, s.print));
    EXPECT_EQ(Build({0, 6, -1, 0, 1, 1}, s)[kGsPassCode], 11);
    // Pass mode 2 without high quality: 0.
    s.print.highQuality = 0;
    s.print.white.passMode = 2;
    // Pass mode 2 without high quality gives 0 even on the white block.
    EXPECT_EQ(Build(kWhiteBlock, s)[kGsPassCode], 0);
    // 300 dpi lines on a block without colour and white: 68, whatever else.
    s.print.resolution.yMode = 2;
    s.print.highQuality = 1;
    // 68 holds for the fluid block with high quality on. The colour-only block at the same 300 dpi
    // y mode still gets 60, so 68 only applies when neither colour nor white is present.
    EXPECT_EQ(Build(kFluidBlock, s)[kGsPassCode], 68);
    EXPECT_EQ(Build(kColourOnlyBlock, s)[kGsPassCode], 60);
}

TEST(GraphicsStart, AlternativeForm) {
    Settings s;
    // altStartFlags 1 selects the other form. The same two-code, mode-2 colour block that gives
    // white mode 3 in the plain form here gets colour byte 0, white mode 1 and pass code 59, with
    // no high quality and no setup bit.
    s.job.altStartFlags = 1;
    s.print.white.whiteUsed = 1;
    const auto p = Build({1, 6, 6, 2, 1, 0}, s);
    EXPECT_EQ(p[kGsColour], 0);
    EXPECT_EQ(p[kGsWhiteMode], 1);
    EXPECT_EQ(p[kGsPassCode], 59);
    s.print.highQuality = 1;
    // In this form high quality reads no SetupMode, and the colour-only block gets pass code 0
    // where the plain form gives 60.
    EXPECT_FALSE(GraphicsStartReadsSetupMode(kColourOnlyBlock, s.job, s.print));
    EXPECT_EQ(Build(kColourOnlyBlock, s)[kGsPassCode], 0);
    s.print.highQuality = 0;
    s.job.colorMultiplePass = 1;
    EXPECT_EQ(Build(kColourOnlyBlock, s)[kGsPassCode], 0);
    s.print.resolution.yMode = 2;  // byte 1 is 1: never 68
    EXPECT_EQ(Build(kFluidBlock, s)[kGsPassCode], 0);
}

TEST(GraphicsStart, PauseAndDoublePrint) {
    Settings s;
    s.print.whiteColorPause = 1;
    s.print.whiteColorPauseSpan = 30;
    // whiteColorPause copies the span 30 into the span byte and sets the pause flag on a colour
    // block. The pass value stays 0.
    auto p = Build(kColourOnlyBlock, s);
    EXPECT_EQ(p[kGsSpan], 30);
    EXPECT_EQ(p[kGsPauseFlag], 1);
    EXPECT_EQ(p[kGsPassValue], 0);

    // doublePrinting 3 with inkSelect 0 replaces the pause span with the strength 70 for level 3
    // and sets the pass value to 1. The pause flag stays set.
    s.job.doublePrinting = 3;
    s.job.inkSelect = 0;
    p = Build(kColourOnlyBlock, s);
    EXPECT_EQ(p[kGsSpan], 70);
    EXPECT_EQ(p[kGsPassValue], 1);
    EXPECT_EQ(p[kGsPauseFlag], 1);

    // Span by doublePrinting level with inkSelect 3: levels 1-3 give 20, 45 and 70. Level 0 gives
    // 0, and so does the out-of-table level 4.
    const std::uint8_t strength[] = {0, 20, 45, 70, 0};
    for (int d = 0; d <= 4; ++d) {
        Settings t;
        t.job.doublePrinting = d;
        t.job.inkSelect = 3;
        EXPECT_EQ(Build(kColourOnlyBlock, t)[kGsSpan], strength[d]) << d;
        t.job.inkSelect = 2;  // colour and white: never
        EXPECT_EQ(Build(kColourOnlyBlock, t)[kGsSpan], 0) << d;
    }

    // No pause on a block without colour.
    Settings w;
    w.print.white.whiteUsed = 1;
    w.print.whiteColorPause = 1;
    w.print.whiteColorPauseSpan = 30;
    // The white-only block has no colour, so the same pause settings leave the flag 0.
    EXPECT_EQ(Build(kWhiteBlock, w)[kGsPauseFlag], 0);
}

TEST(GraphicsStart, TwoLayerSpanOnlyOnAWhiteBlockAfterTheFirst) {
    Settings s;
    s.print.white.whiteUsed = 1;
    s.print.twoLayerWhite = 1;
    s.print.twoLayerWhiteSpan = 12;
    // Index 0 is the first block and gets span 0. Index 1 gets the span 12 and the pause flag. A
    // colour-only block at index 1 gets 0.
    EXPECT_EQ(Build(kWhiteBlock, s, 0)[kGsSpan], 0);
    EXPECT_EQ(Build(kWhiteBlock, s, 1)[kGsSpan], 12);
    EXPECT_EQ(Build(kWhiteBlock, s, 1)[kGsPauseFlag], 1);
    EXPECT_EQ(Build(kColourOnlyBlock, s, 1)[kGsSpan], 0);
}

TEST(GraphicsStart, DotModesByHalftoneType) {
    // Dot modes by halftone type: types 3 and 4 give 5, type 5 gives 1, and 0-2 and 6 give 0.
    const std::uint8_t expected[] = {0, 0, 0, 5, 5, 1, 0};
    for (int t = 0; t < 7; ++t) {
        Settings s;
        s.print.halftoneType = t;
        EXPECT_EQ(Build(kColourOnlyBlock, s)[kGsDotModes], expected[t]) << t;
    }
}

TEST(GraphicsStart, LayerTag) {
    struct Case {
        YMBlockDesc block;
        int extraInk;
        std::uint8_t expected;
    };
    // Colour-only: extraInk 1 or 4 gives 2, 2 gives 3, 3 gives 0. Fluid block: 3 or 4 gives 1, 1
    // gives 0. White block with 4 gives 0.
    const Case cases[] = {
        {kColourOnlyBlock, 1, 2}, {kColourOnlyBlock, 4, 2}, {kColourOnlyBlock, 2, 3}, {kColourOnlyBlock, 3, 0},
        {kFluidBlock, 3, 1},  {kFluidBlock, 4, 1},  {kFluidBlock, 1, 0},  {kWhiteBlock, 4, 0},
    };
    for (const Case& c : cases) {
        Settings s;
        s.print.white.whiteUsed = 1;
        s.job.extraInk = c.extraInk;
        EXPECT_EQ(Build(c.block, s)[kGsLayerTag], c.expected)
            << "colour " << c.block.colorPresent << " white " << c.block.whiteCodeA << " extraInk "
            << c.extraInk;
    }
}

// Layer option over roll x colour x multiple pass x high quality, for a
// block of white mode 0.
TEST(GraphicsStart, LayerOptionTable) {
    struct Case {
        int roll, colour, multiplePass, hq;
        std::uint8_t expected;
    };
    // Without roll, only colour with multiple pass gives 2. With roll 2: colour with multiple pass
    // gives 3, no multiple pass with high quality gives 2, and multiple pass without colour gives
    // 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 0},
        {0, 1, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 1, 1, 0, 2}, {0, 1, 1, 1, 2},
        {2, 0, 0, 0, 0}, {2, 0, 0, 1, 2}, {2, 0, 1, 0, 0}, {2, 0, 1, 1, 0},
        {2, 1, 0, 0, 0}, {2, 1, 0, 1, 2}, {2, 1, 1, 0, 3}, {2, 1, 1, 1, 3},
    };
    for (const Case& c : cases) {
        Settings s;
        s.print.white.whiteUsed = 1;
        s.job.withRoll = c.roll;
        s.job.colorMultiplePass = c.multiplePass;
        s.print.highQuality = c.hq;
        // White mode 0, so the option depends only on these four settings.
        // LayerOptionWithoutRollCarriesTheWhiteMode shows that a mode-2 block without roll carries
        // 2.
        const YMBlockDesc block{c.colour, 6, -1, 0, 1, 0};
        EXPECT_EQ(Build(block, s)[kGsLayerOption], c.expected)
            << "roll " << c.roll << " colour " << c.colour << " mp " << c.multiplePass << " hq "
            << c.hq;
    }
}

TEST(GraphicsStart, LayerOptionWithoutRollCarriesTheWhiteMode) {
    Settings s;
    s.print.white.whiteUsed = 1;
    const YMBlockDesc twoCodes{0, 6, 6, 2, 1, 0};
    // Two codes with white mode 2 and no roll give 2. Roll 2 turns this to 0.
    EXPECT_EQ(Build(twoCodes, s)[kGsLayerOption], 2);
    s.job.withRoll = 2;
    EXPECT_EQ(Build(twoCodes, s)[kGsLayerOption], 0);
    // Ink selection 1 counts as colour for the multiple-pass layer.
    s.job.withRoll = 2;
    s.job.colorMultiplePass = 1;
    s.job.inkSelect = 1;
    // inkSelect 1 makes the white-only block behave like the colour rows: with roll 2 and multiple
    // pass it gives 3, as row {2, 1, 1, 0} does, and without roll it gives 2, as row {0, 1, 1, 0}
    // does.
    EXPECT_EQ(Build(kWhiteBlock, s)[kGsLayerOption], 3);
    s.job.withRoll = 0;
    EXPECT_EQ(Build(kWhiteBlock, s)[kGsLayerOption], 2);
}

TEST(GraphicsStart, ResolutionInDpi) {
    // x mode 0 is 600 dpi and 4 is 900 dpi. Modes 1-3 and the unlisted -1 all give 1200. The y
    // list adds mode 2 as 300, and 7 falls to 1200.
    const std::pair<int, int> x[] = {{0, 600}, {4, 900}, {3, 1200}, {1, 1200}, {2, 1200}, {-1, 1200}};
    const std::pair<int, int> y[] = {{2, 300}, {0, 600}, {4, 900}, {3, 1200}, {1, 1200}, {7, 1200}};
    for (auto [mode, dpi] : x) {
        Settings s;
        s.print.resolution.xMode = mode;
        const auto p = Build(kColourOnlyBlock, s);
        // Be16 reads the big-endian 16-bit value at the given offset.
        EXPECT_EQ(testing::Be16(p, kGsXDpi), dpi) << mode;
    }
    for (auto [mode, dpi] : y) {
        Settings s;
        s.print.resolution.yMode = mode;
        const auto p = Build(kColourOnlyBlock, s);
        EXPECT_EQ(testing::Be16(p, kGsYDpi), dpi) << mode;
    }
}

TEST(GraphicsStart, OutOfRangePassVariantReadsTheFirstEntry) {
    Settings s;
    s.print.white.whiteUsed = 1;
    s.print.white.passMode = 3;
    // Variant 9 is past the end of the pass tables and reads entry 0, so the pass value is 0.
    // Variant -3 at pass mode 4 reads byVariant's entry 0, which is also 0.
    EXPECT_EQ(Build({0, 6, -1, 0, 1, 9}, s)[kGsPassValue], 0);
    s.print.white.passMode = 4;
    EXPECT_EQ(Build({0, 6, -1, 0, 1, -3}, s)[kGsPassCode], 0);
}

}  // namespace
}  // namespace rasterprep
