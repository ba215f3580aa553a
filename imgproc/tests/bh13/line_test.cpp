// Whole lines on the generated matrices.
#include <gtest/gtest.h>

#include "bh13_kit.h"
#include "bh13/bh13_levels.h"

namespace rasterprep::bh13_test {
namespace {

TEST(BH13LineTest, PartialLastBytesHoldTheirDotsHighInBothDirections) {
    const StatePtr state = BuiltIn(20);
    Lines lines(1, 20, 3);
    for (const std::uint16_t level : {std::uint16_t{0xFF00}, std::uint16_t{0}}) {
        lines.Set(0, level);
        const std::vector<std::uint8_t> expected =
            level != 0 ? std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0} : std::vector<std::uint8_t>{0, 0, 0};
        for (const char* direction : {"left to right", "right to left"}) {
            lines.FillOut(0xAA);
            RunLine(state.get(), Dots::Two, lines, 20, 0, 0);
            EXPECT_EQ(lines.Out(0), expected) << direction << " at " << level;
        }
    }
}

// Calibration curves can lift levels above 0xFF00; they print as full ink.
TEST(BH13LineTest, LevelsAboveFullInkPrintAsFullInk) {
    const StatePtr over = BuiltIn(40);
    const StatePtr full = BuiltIn(40);
    Lines a(1, 40, 10);  // two bits a dot
    Lines b(1, 40, 10);
    a.Set(0, 0xFFFF);
    b.Set(0, 0xFF00);
    for (int line = 0; line < 3; ++line) {
        RunLine(over.get(), Dots::Four, a, 40, 0, 0);
        RunLine(full.get(), Dots::Four, b, 40, 0, 0);
        EXPECT_EQ(a.Out(0), b.Out(0)) << line;
    }
}

TEST(BH13LineTest, FullInkGivesLargeDotsUnderFourLevels) {
    const StatePtr state =
        Make(UniformParams({0, 0, 0, 1023, 1023, 1023, 0, 388}), BuiltInBH13Matrices(), 10);
    Lines lines(1, 10, 3);
    lines.Set(0, 0xFF00);
    for (int line = 0; line < 2; ++line) {
        lines.FillOut(0xAA);
        RunLine(state.get(), Dots::Four, lines, 10, 0, 0);
        EXPECT_EQ(lines.Out(0), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0})) << line;
    }
}

TEST(BH13LineTest, MatrixColumnFollowsTheSerpentine) {
    const StatePtr state = BuiltIn(300);
    Lines lines(1, 300, 38);
    lines.Set(0, 0x3000);
    const int xs[3] = {44, 0, 44};
    for (int line = 0; line < 3; ++line) {
        RunLine(state.get(), Dots::Two, lines, 300, 0, 0);
        EXPECT_EQ(state->data.slots[0].x, xs[line]) << line;
    }
    EXPECT_EQ(state->data.slots[0].y, 3);
}

// A pixel's two dots share only the level: a double-width line equals a
// single-width line of twice the pixels with every level repeated.
TEST(BH13LineTest, DoubleWidthEqualsRepeatedPixels) {
    for (const Dots dots : {Dots::Two, Dots::Four}) {
        const StatePtr doubled = BuiltIn(10, 1);
        const StatePtr single = BuiltIn(20);
        Lines a(1, 10, 5);
        Lines b(1, 20, 5);
        for (std::uint32_t line = 0; line < 6; ++line) {
            const std::vector<std::uint16_t> levels = Noise(10, line);
            std::vector<std::uint16_t> repeated;
            for (const std::uint16_t v : levels) repeated.insert(repeated.end(), 2, v);
            a.Set(0, levels);
            b.Set(0, repeated);
            RunLine(doubled.get(), dots, a, 10, 0, 0);
            RunLine(single.get(), dots, b, 20, 0, 0);
            EXPECT_EQ(a.Out(0), b.Out(0)) << line;
        }
        EXPECT_EQ(doubled->data.slots[0].errorRows, single->data.slots[0].errorRows);
    }
}

TEST(BH13LineTest, NoInkedDotKeepsMoreThanItsLevel) {
    for (const Dots dots : {Dots::Two, Dots::Four}) {
        const StatePtr state = Make(UniformParams({682, 341, 0, 1023, 682, 341, 0, 388}),
                                    BuiltInBH13Matrices(), 97);
        Lines lines(7, 97, 25);
        for (std::uint32_t line = 0; line < 40; ++line) {
            for (int c = 0; c < 4; ++c) lines.Set(c, Noise(97, line * 4 + static_cast<std::uint32_t>(c)));
            RunLine(state.get(), dots, lines, 97, 0, 3);
            for (int c = 0; c < 4; ++c) {
                const int slot = BH13SlotOfChannel(4, c);
                const std::vector<std::int16_t> row = LastResiduals(*state, slot, 97, 0);
                for (int p = 0; p < 97; ++p) {
                    const std::int16_t d = BH13DotLevel(lines.In(c)[static_cast<std::size_t>(p)]);
                    if (d > 0) {
                        ASSERT_LE(row[static_cast<std::size_t>(p)], d) << "line " << line << " dot " << p;
                    }
                }
            }
        }
    }
}

// Mean printed dot value over a flat 256 x 256 patch, as a fraction of full.
double MeanDotValue(Dots dots, const BH13Params& params, double coverage) {
    const int side = 256;
    const StatePtr state = Make(params, BuiltInBH13Matrices(), side);
    const int perByte = dots == Dots::Two ? 8 : 4;
    Lines lines(1, side, side / perByte);
    const auto level = static_cast<std::uint16_t>(coverage * 0xFF00 + 0.5);
    lines.Set(0, level);
    const BH13SlotParams& p = params.slots[0];
    const double value[4] = {0.0, dots == Dots::Two ? 1023.0 : p.dotValueSmall, static_cast<double>(p.dotValueMedium),
                             static_cast<double>(p.dotValueLarge)};
    double sum = 0;
    for (int line = 0; line < side; ++line) {
        RunLine(state.get(), dots, lines, side, 0, 0);
        for (const std::uint8_t byte : lines.Out(0)) {
            for (int k = 0; k < perByte; ++k) {
                const int code = dots == Dots::Two ? (byte >> (7 - k)) & 1 : (byte >> (6 - 2 * k)) & 3;
                sum += value[code];
            }
        }
    }
    return sum / (1023.0 * side * side);
}

TEST(BH13LineTest, FlatPatchesKeepTheirTone) {
    const BH13Params co = UniformParams({682, 341, 0, 1023, 682, 341, 0, 388});
    const BH13Params white = UniformParams({640, 320, 0, 1023, 682, 341, 0, 388});
    for (const double coverage : {0.02, 0.10, 0.25, 0.50, 0.75, 0.90, 0.98}) {
        EXPECT_NEAR(MeanDotValue(Dots::Two, BuiltInBH13Params(), coverage), coverage, 0.02) << "v2 " << coverage;
        EXPECT_NEAR(MeanDotValue(Dots::Four, co, coverage), coverage, 0.02) << "v4 CO " << coverage;
        EXPECT_NEAR(MeanDotValue(Dots::Four, white, coverage), coverage, 0.02) << "v4 WCMYK " << coverage;
    }
}

TEST(BH13LineTest, CallsOutsideTheStateDoNothing) {
    const StatePtr state = BuiltIn(8);
    Lines lines(7, 16, 2);
    lines.Set(0, 0xFF00);
    RunLine(state.get(), Dots::Two, lines, 16, 0, 0);  // wider than the state
    RunLine(state.get(), Dots::Two, lines, 8, 3, 7);   // channel 7 does not exist
    RunLine(state.get(), Dots::Two, lines, 8, 2, 1);
    EXPECT_EQ(lines.Out(0), (std::vector<std::uint8_t>{0xAA, 0xAA}));
    EXPECT_EQ(state->data.slots[0].lineCount, 0);
    WriteErrdiff_From_BH13v2_InFF00(nullptr, lines.InPtrs(), lines.OutPtrs(), 8, 0, 0, 0);
}

}  // namespace
}  // namespace rasterprep::bh13_test
