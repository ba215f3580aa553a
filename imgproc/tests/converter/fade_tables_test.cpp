/*
 * Pins the two constant fade tables by their sums, their ordering and chosen entries, so any edit
 * to a value shows up here.
 */
#include "converter/fade_tables.h"

#include <numeric>

#include <gtest/gtest.h>

namespace rasterprep {
namespace {

// The falloff never decreases, and it holds at 254 from index 218 to the end.
TEST(FadeTablesTest, TransparentFalloffRisesFrom0To254) {
    const auto& f = kTransparentFalloff;
    EXPECT_EQ(std::accumulate(f.begin(), f.end(), 0), 49185);
    for (std::size_t i = 1; i < f.size(); ++i) EXPECT_GE(f[i], f[i - 1]) << i;
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], 3);
    EXPECT_EQ(f[127], 225);
    EXPECT_EQ(f[203], 253);
    EXPECT_EQ(f[217], 253);
    for (std::size_t i = 218; i < f.size(); ++i) EXPECT_EQ(f[i], 254) << i;
}

TEST(FadeTablesTest, WhiteMaskCurveRisesFrom6To65535) {
    const auto& m = kWhiteMaskCurve;
    EXPECT_EQ(std::accumulate(m.begin(), m.end(), 0), 4741094);
    // The first six entries are 0; from index 6 on, each entry is strictly greater than the one
    // before.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(m[6], 100);
    EXPECT_EQ(m[128], 10942);
    EXPECT_EQ(m[254], 64947);
    EXPECT_EQ(m[255], 65535);
    for (std::size_t i = 7; i < m.size(); ++i) EXPECT_GT(m[i], m[i - 1]) << i;
}

}  // namespace
}  // namespace rasterprep
