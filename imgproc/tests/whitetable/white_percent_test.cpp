/*
 * Checks the white percentage of a colour against ThreeColumnTable, whose breakpoints 0, 128 and
 * 200 carry the grey values 20, 80 and 100. YMWhitePercent and ComputeWhitePercent must agree on
 * every case. Grey colours are interpolated between the breakpoints around them or extrapolated
 * from the last two. Coloured ones also draw on the sector rows chosen through WhiteTableHue.
 */
#include <gtest/gtest.h>

#include "platform_testing/temp_root.h"
#include "white_table_test_support.h"
#include "whitetable/white_table.h"

namespace rasterprep {
namespace {

using testing::OpenColumns;
using testing::ThreeColumnTable;

struct PercentCase {
    std::uint8_t r, g, b;
    int percent;
    const char* why;
};

TEST(WhitePercentTest, BlendsGreyAndHueRowsByLightnessHueAndSaturation) {
    qz::testing::TempRoot root;
    const auto table = OpenColumns(ThreeColumnTable());
    ASSERT_NE(table, nullptr);
    // Grey 100 lies between breakpoints 0 and 128: 20 + 60 × 100 / 128 = 66.875, truncated to 66.
    // Grey 250 extends the 128 to 200 line: 80 + 20 × 122 / 72 = 113.9, giving 113.
    const PercentCase cases[] = {
        {100, 100, 100, 66, "grey between breakpoints 0 and 128"},
        {255, 0, 0, 69, "pure red: sector 0 only"},
        {255, 64, 0, 74, "hue 60: sectors 0 and 1 half and half"},
        {200, 100, 101, 82, "hue 405 reads as sector 0"},
        {0, 0, 255, 149, "pure blue: sector 8"},
        {250, 250, 250, 113, "above the last breakpoint: extrapolated"},
        {0, 0, 0, 20, "at the first breakpoint: column 0"},
        {200, 200, 200, 100, "at the last breakpoint"},
    };
    for (const PercentCase& c : cases) {
        EXPECT_EQ(YMWhitePercent(*table, c.r, c.g, c.b), c.percent) << c.why;
        EXPECT_EQ(ComputeWhitePercent(*table, c.r, c.g, c.b), c.percent) << c.why;
    }
}

TEST(WhitePercentTest, HueIsTheHexconeHuePlus45) {
    struct HueCase {
        int r, g, b, hue;
    };
    // Sector s sits at hue 45 + 30 s. 255,64,0 has a hexcone hue of 60 × 64 / 255, about 15, so
    // its 60 lies halfway between sectors 0 and 1, and blue's 285 is sector 8. Hues can pass 360,
    // as 405 does.
    const HueCase cases[] = {
        {255, 0, 0, 45},   {255, 255, 0, 105}, {0, 255, 0, 165},  {0, 255, 255, 225},
        {0, 0, 255, 285},  {255, 0, 255, 345}, {255, 64, 0, 60},  {200, 100, 101, 405},
        {10, 20, 30, 255}, {30, 20, 10, 75},   {20, 30, 10, 135}, {10, 30, 20, 195},
        {20, 10, 30, 315}, {30, 10, 20, 375},
    };
    for (const HueCase& c : cases) {
        EXPECT_EQ(WhiteTableHue(c.r, c.g, c.b), c.hue) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(WhitePercentTest, EqualBreakpointsTakeTheLowerColumnInsteadOfDividingByZero) {
    qz::testing::TempRoot root;
    std::vector<fixtures::WhiteTableColumn> columns(3);
    // The last two breakpoints are both 200, so grey 230 would divide by 200 - 200. The expected
    // 40 is column 1's grey, the lower column of the pair.
    const int breakpoints[3] = {0, 200, 200};
    const int grey[3] = {10, 40, 70};
    for (int j = 0; j < 3; ++j) {
        columns[static_cast<std::size_t>(j)].fill(grey[j] + 1);
        columns[static_cast<std::size_t>(j)][0] = breakpoints[j];
        columns[static_cast<std::size_t>(j)][1] = grey[j];
    }
    const auto table = OpenColumns(columns);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(YMWhitePercent(*table, 230, 230, 230), 40);
}

TEST(WhitePercentTest, IntermediatesWrapToTheirLow8Bits) {
    // Extrapolating far above the last breakpoint of a steep grey row: the
    // grey part (250 x 65 + 0 x (10 - 65)) / 10 = 1625 is kept as 1625 mod 256.
    qz::testing::TempRoot root;
    std::vector<fixtures::WhiteTableColumn> columns(2);
    columns[0].fill(0);
    columns[1].fill(250);
    columns[1][0] = 10;
    const auto table = OpenColumns(columns);
    ASSERT_NE(table, nullptr);
    // 1625 % 256 is 89.
    EXPECT_EQ(YMWhitePercent(*table, 65, 65, 65), 1625 % 256);
}

}  // namespace
}  // namespace rasterprep
