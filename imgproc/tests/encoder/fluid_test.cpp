// The finishing-fluid plane: amounts through the ink curve, screening with
// the two threshold tables, and the tables themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "encoder/fluid_amount.h"
#include "encoder/fluid_screen.h"
#include "encoder/fluid_tables.h"
#include "fluid_tables_source.h"
#include "ink_curve_files.h"

namespace rasterprep {
namespace {

// Copies the 17 even points in, so point k sits at input k x 0x1000 and the expected amounts can
// be worked by hand.
InkCurve EvenCurve() {
    InkCurve c{};
    const auto points = testing::EvenCurvePoints();
    std::copy(points.begin(), points.end(), c.begin());
    return c;
}

// The expected amounts are the curve value interpolated between neighbouring points and truncated
// to a whole percent, then that share of the level. For example, 0x1F00 lies 15/16 of the way from
// point 1 (6) to point 2 (12), which gives 11 %, and 11 % of 26112 truncates to 2872. With white,
// 0xFF00 gives 99 % of 65280, which is 64627.
TEST(FluidAmount, FollowsTheCurveAtTheLevelOfTheCurveId) {
    struct Case {
        bool white;
        std::int32_t curveId;
        std::uint32_t v;
        std::uint16_t amount;
    };
    const InkCurve curve = EvenCurve();
    for (const Case& c : {
             Case{false, 2, 0x8000, 9792},   // point 8 (50 %) of 19584
             Case{false, 2, 0x8C00, 10575},  // 50 + 6 x 12 / 16 = 54.5, truncated to 54
             Case{false, 3, 0x1F00, 2872},
             Case{true, 3, 0xFF00, 64627},
             Case{false, 3, 0, 0},
             Case{true, 0, 0xFF00, 0},  // level 0
         }) {
        EXPECT_EQ(FluidAmount(c.v, curve, FluidLevel(c.white, c.curveId)), c.amount)
            << c.white << " " << c.curveId << " " << c.v;
    }
}

TEST(FluidAmount, IsHeldToFullInkAndNeverWraps) {
    // Point 0 stays 0 and every later point is 120 %, so the curve passes full ink within the
    // first step.
    InkCurve steep{};
    std::fill(steep.begin() + 1, steep.end(), 120);
    EXPECT_EQ(FluidAmount(0x8000, steep, 65280), 65280);
    EXPECT_EQ(FluidAmount(0x0800, steep, 65280), 39168);  // halfway to 120 %: 60 %

    // A curve wholly below zero must give no fluid, not a wrapped large amount.
    InkCurve negative{};
    std::fill(negative.begin(), negative.end(), -50);
    EXPECT_EQ(FluidAmount(0x8000, negative, 65280), 0);
    // Point 0 at INT32_MIN against INT32_MAX elsewhere spans the whole int32 range. At 0x0100,
    // 1/16 of the first step, the interpolated value is still far below zero, so 0 comes out only
    // if the difference of the points does not wrap.
    InkCurve huge{};
    std::fill(huge.begin(), huge.end(), INT32_MAX);
    huge[0] = INT32_MIN;
    EXPECT_EQ(FluidAmount(0x0100, huge, 65280), 0);
    EXPECT_EQ(FluidAmount(0x8000, huge, 65280), 65280);
}

TEST(FluidAmount, TakesTheLargestInkWithoutWhiteAndTheWeightedWhiteWithIt) {
    LineSet set(LineSetShape{1, 3, 3, 2, true});
    const LineRecord& line = set[0];
    const std::uint16_t values[3][3] = {{0x1000, 0x0000, 0x8000},
                                        {0x2000, 0x0000, 0x0000},
                                        {0x0800, 0x4000, 0xFF00}};  // last plane: white
    // Plane c takes row c of values, one entry per pixel.
    for (int c = 0; c < 3; ++c) std::copy(values[c], values[c] + 3, line.lines16[c]);
    InkCurve linear{};
    for (std::size_t i = 0; i < linear.size(); ++i) linear[i] = static_cast<std::int32_t>(i * 100 / 16);

    std::uint16_t out[3];
    // Without white the last plane counts as ink too, so each pixel takes the largest of all three
    // planes: 0x2000, 0x4000 and 0xFF00.
    FluidAmounts(line, false, 1.0f, linear, 26112, out);
    EXPECT_EQ(out[0], FluidAmount(0x2000, linear, 26112));
    EXPECT_EQ(out[1], FluidAmount(0x4000, linear, 26112));
    EXPECT_EQ(out[2], FluidAmount(0xFF00, linear, 26112));

    // With white only the last plane sets the amount, scaled by the weight. Pixel 0 gets 0x0800 x
    // 1.25 = 0x0A00 although its ink planes reach 0x2000.
    FluidAmounts(line, true, FluidWhiteWeight(2), linear, 65280, out);  // x 1.25
    EXPECT_EQ(out[0], FluidAmount(0x0A00, linear, 65280));
    EXPECT_EQ(out[1], FluidAmount(0x5000, linear, 65280));
    EXPECT_EQ(out[2], FluidAmount(0xFF00, linear, 65280));  // held to full ink first
}

// The 2-bit field of pixel p in a screened output.
unsigned Field(const std::vector<std::uint8_t>& out, std::size_t p) {
    // Pixel 0 is the top two bits of byte 0; pixel 5 is byte 1 shifted right by 4.
    return (out[p / 4] >> (6 - 2 * (p % 4))) & 3u;
}

std::size_t SetBits(const std::vector<std::uint8_t>& out) {
    std::size_t n = 0;
    // Counts set bits, so a field of 3 adds two and a field of 1 or 2 adds one.
    for (const std::uint8_t v : out) n += static_cast<std::size_t>(__builtin_popcount(v));
    return n;
}

TEST(FluidScreen, FullInkLeavesOnlyTheHighestThresholdsClear) {
    const std::size_t pixels = kFluidTableSize / 2;  // one pass over the whole table
    std::vector<std::uint8_t> a(pixels / 4), b(pixels / 4);
    // A bit is set where a quarter of the amount exceeds its threshold, as the next test checks,
    // so 65280 compares as 16320.
    std::vector<std::uint16_t> amounts(pixels, 65280);
    ScreenFluid(amounts, 0, a, b);
    EXPECT_EQ(SetBits(a), kFluidTableSize - 64);  // thresholds 16320-16383 stay clear
    EXPECT_EQ(SetBits(b), kFluidTableSize - 64);

    std::fill(amounts.begin(), amounts.end(), std::uint16_t{0});
    // Filling the outputs with ones first shows the screen overwrites every field rather than
    // OR-ing into it.
    std::fill(a.begin(), a.end(), 0xFF);
    std::fill(b.begin(), b.end(), 0xFF);
    ScreenFluid(amounts, 0, a, b);
    EXPECT_EQ(SetBits(a), 0u);
    EXPECT_EQ(SetBits(b), 0u);
}

TEST(FluidScreen, ALineStartsAtItsTableRowAndWrapsAroundTheWholeTable) {
    const std::size_t pixels = 128;
    std::vector<std::uint8_t> a(pixels / 4), b(pixels / 4);
    const std::vector<std::uint16_t> amounts(pixels, 8000 << 2);
    for (const std::int32_t lineNumber : {127, 255, 3}) {
        ScreenFluid(amounts, lineNumber, a, b);
        std::size_t x = static_cast<std::size_t>(lineNumber % 128) * 128;
        for (std::size_t p = 0; p < pixels; ++p) {
            // The high bit of each field comes from the even entry and the low bit from the odd
            // one.
            const unsigned wantA = (8000 > kFluidTableA[x] ? 2u : 0u) | (8000 > kFluidTableA[x + 1] ? 1u : 0u);
            const unsigned wantB = (8000 > kFluidTableB[x] ? 2u : 0u) | (8000 > kFluidTableB[x + 1] ? 1u : 0u);
            ASSERT_EQ(Field(a, p), wantA) << lineNumber << " " << p;
            ASSERT_EQ(Field(b, p), wantB) << lineNumber << " " << p;
            x = (x + 2) % kFluidTableSize;
        }
    }
}

// ---- The tables ------------------------------------------------------------

std::vector<std::int32_t> AsVector(const std::array<std::int16_t, kFluidTableSize>& t) {
    // Copies the int16 thresholds into int32 values for the sort and spread helpers.
    return {t.begin(), t.end()};
}

// The worst deviation, over every 8 x 8 window of the torus, of the number
// of thresholds below `level` from its expected share. Blue noise keeps each
// window close to its share; independent values do not.
double WindowDeviation(const std::vector<std::int32_t>& t, std::int32_t level) {
    constexpr int kSide = 128, kWin = 8;
    // A window's share of the 16384 thresholds: level 4096 is a quarter, so 16 of the 64 cells.
    const double expected = static_cast<double>(level) * kWin * kWin / (kSide * kSide);
    double worst = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            int count = 0;
            for (int dy = 0; dy < kWin; ++dy) {
                for (int dx = 0; dx < kWin; ++dx) {
                    // Both coordinates wrap modulo 128, so windows cross the table edges.
                    count += t[static_cast<std::size_t>(((y + dy) % kSide) * kSide + (x + dx) % kSide)] < level;
                }
            }
            worst = std::max(worst, std::abs(count - expected));
        }
    }
    return worst;
}

bool WellSpread(const std::vector<std::int32_t>& t) {
    // Each of the five levels must stay within 6 of its share in every window.
    for (const std::int32_t level : {1024, 2048, 4096, 8192, 12288}) {
        if (WindowDeviation(t, level) > 6.0) return false;
    }
    return true;
}

TEST(FluidTables, ArePermutationsWithTheirGivenHeads) {
    for (const auto* table : {&kFluidTableA, &kFluidTableB}) {
        std::vector<std::int32_t> sorted = AsVector(*table);
        std::sort(sorted.begin(), sorted.end());
        // The sorted table must read 0, 1, 2, ..., so each threshold appears exactly once.
        for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], static_cast<std::int32_t>(i));
    }
    // The first eight entries pin the table contents, not only their shape.
    EXPECT_EQ(std::vector<std::int32_t>(kFluidTableA.begin(), kFluidTableA.begin() + 8),
              (std::vector<std::int32_t>{8762, 5409, 16143, 5012, 11052, 8037, 15797, 11976}));
    EXPECT_EQ(std::vector<std::int32_t>(kFluidTableB.begin(), kFluidTableB.begin() + 8),
              (std::vector<std::int32_t>{12948, 4585, 11256, 5003, 6705, 15, 12170, 7943}));
}

TEST(FluidTables, AreWellSpreadAndUnlikeEachOther) {
    EXPECT_TRUE(WellSpread(AsVector(kFluidTableA)));
    EXPECT_TRUE(WellSpread(AsVector(kFluidTableB)));
    std::vector<std::int32_t> random(kFluidTableSize);
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::int32_t>(i);
    // A shuffled permutation with a fixed seed must fail, which shows the limit of 6 tells blue
    // noise from independent values.
    std::shuffle(random.begin(), random.end(), std::mt19937(1));
    EXPECT_FALSE(WellSpread(random));

    // Independent: the tables are not one another in disguise.
    double sum = 0;
    // Both tables are permutations of 0..16383, each with mean 8191.5 and variance (16384² - 1) /
    // 12. Their normalised correlation must stay under 0.05.
    for (std::size_t i = 0; i < kFluidTableSize; ++i) {
        sum += (kFluidTableA[i] - 8191.5) * (kFluidTableB[i] - 8191.5);
    }
    const double variance = (16384.0 * 16384.0 - 1) / 12;
    EXPECT_LT(std::abs(sum / kFluidTableSize / variance), 0.05);
}

TEST(FluidTables, GeneratorReproducesTheCommittedSource) {
    // Binary mode keeps line ends as stored, so the file is compared byte for byte with the
    // generator's text.
    std::ifstream in(QZ_FLUID_TABLES_SOURCE, std::ios::binary);
    ASSERT_TRUE(in) << QZ_FLUID_TABLES_SOURCE;
    std::stringstream committed;
    committed << in.rdbuf();
    EXPECT_TRUE(committed.str() == fluidgen::FluidTablesSource())
        << "rerun fluidgen: " QZ_FLUID_TABLES_SOURCE " no longer matches its generator";
}

}  // namespace
}  // namespace rasterprep
