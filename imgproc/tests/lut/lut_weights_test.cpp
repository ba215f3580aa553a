/*
 * Checks the precomputed weight table used to interpolate inside one grid cell. Entries are found
 * by WeightIndex from fractions 0 to 16, in sixteenths, on each axis. Spot checks compare chosen
 * entries with exact weights and divisors. A sweep over all 17 × 17 × 17 entries checks that each
 * entry has the shape of a tetrahedron.
 */
#include "lut/lut_weights.h"

#include <bit>

#include <gtest/gtest.h>

namespace rasterprep::lut {
namespace {

// Corner indexes in the weight order.
constexpr int k000 = 0, k010 = 1, k001 = 2, k011 = 3, k100 = 4, k110 = 5, k111 = 7;

// Expected entry for one fraction triple; any corner not listed must weigh zero.
struct TellingEntry {
    int fr, fg, fb;
    std::uint16_t divisor;
    std::initializer_list<std::pair<int, std::uint16_t>> weights;  // the non-zero ones
};

TEST(LutWeights, TellingEntries) {
    // For (8, 4, 0), corners 000, 100 and 110 get 8, 4 and 4 sixteenths. Each weight is (8192 w −
    // 1) / 3 rounded down, giving 21845, 10922 and 10922, which sum to the divisor 43689.
    const TellingEntry cases[] = {
        {0, 0, 0, 43690, {{k000, 43690}}},
        {16, 0, 0, 43690, {{k100, 43690}}},
        {16, 16, 16, 43690, {{k111, 43690}}},
        {8, 4, 0, 43689, {{k000, 21845}, {k100, 10922}, {k110, 10922}}},
        {3, 5, 9, 43688, {{k000, 19114}, {k001, 10922}, {k011, 5461}, {k111, 8191}}},
        {1, 0, 0, 43689, {{k000, 40959}, {k100, 2730}}},
        {0, 16, 0, 43690, {{k010, 43690}}},
    };
    for (const TellingEntry& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fr << "," << c.fg << "," << c.fb);
        const WeightEntry& e = kWeights.entries[WeightIndex(c.fr, c.fg, c.fb)];
        EXPECT_EQ(e.divisor, c.divisor);
        std::uint16_t expected[kCorners] = {};
        for (const auto& [corner, w] : c.weights) expected[corner] = w;
        for (int k = 0; k < kCorners; ++k) EXPECT_EQ(e.weight[k], expected[k]) << "corner " << k;
    }
}

// Every entry: at most four weights, the divisor their sum, the mask naming
// exactly the non-zero ones, and each weight (8192 w - 1) / 3 of a whole
// number w of sixteenths that add up to 16.
TEST(LutWeights, EveryEntryIsATetrahedron) {
    for (int fr = 0; fr <= 16; ++fr) {
        for (int fg = 0; fg <= 16; ++fg) {
            for (int fb = 0; fb <= 16; ++fb) {
                const int index = WeightIndex(fr, fg, fb);
                const WeightEntry& e = kWeights.entries[index];
                int nonZero = 0, sum = 0, sixteenths = 0;
                for (int k = 0; k < kCorners; ++k) {
                    sum += e.weight[k];
                    if (e.weight[k] == 0) continue;
                    ++nonZero;
                    ASSERT_TRUE(kWeights.cornerMask[index] & (1u << k));
                    int w = 1;
                    while (w <= 16 && FixedWeight(w) != e.weight[k]) ++w;
                    ASSERT_LE(w, 16) << index;
                    sixteenths += w;
                }
                ASSERT_LE(nonZero, 4) << index;
                ASSERT_EQ(std::popcount(kWeights.cornerMask[index]), nonZero);
                ASSERT_EQ(e.divisor, sum);
                // The corners' sixteenths must make a whole cell, which guarantees a constant grid
                // interpolates to itself.
                ASSERT_EQ(sixteenths, 16) << index;
            }
        }
    }
}

}  // namespace
}  // namespace rasterprep::lut
