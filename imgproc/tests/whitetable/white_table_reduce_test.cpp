/*
 * Tests YMReduceWhiteTable, which scales the cells in rows 1 to 14 of columns whose breakpoint is
 * below 254 by a factor taken from enhance and maxWhite. The breakpoint row and the columns at 254
 * and 255 are left alone. TableOf builds four columns whose non-breakpoint cells are all equal, so
 * one value per column shows the effect. Scaled values are truncated and held to 0 to 255, with
 * NaN giving 0. Enhance 0 leaves the table untouched, and a null or invalid table gives
 * kErrWhiteTableMissing.
 */
#include <gtest/gtest.h>

#include "platform_testing/temp_root.h"
#include "white_table_test_support.h"
#include "whitetable/white_table.h"

namespace rasterprep {
namespace {

using testing::OpenColumns;
using testing::WhiteTablePtr;

// Columns at the breakpoints 0, 100, 254 and 255, every other field `value`.
WhiteTablePtr TableOf(int value) {
    std::vector<fixtures::WhiteTableColumn> columns;
    for (int b : {0, 100, 254, 255}) {
        fixtures::WhiteTableColumn c;
        c.fill(value);
        c[0] = b;
        columns.push_back(c);
    }
    return OpenColumns(columns);
}

class WhiteTableReduceTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(WhiteTableReduceTest, ScalesRows1To14BelowBreakpoint254) {
    // enhance 4, maxWhite 300: factor (float)(1 - 100 / 300) = 0.6666667.
    for (const auto& [before, after] : {std::pair{150, 100}, {200, 133}, {100, 66}}) {
        const WhiteTablePtr table = TableOf(before);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(YMReduceWhiteTable(table.get(), 4, 300), 0);
        for (int r = 0; r < kWhiteTableRows; ++r) {
            const int expected = r == kWhiteRowBreakpoint ? 0 : after;
            EXPECT_EQ(table->rows[r][0], expected) << before << " row " << r;
            EXPECT_EQ(table->rows[r][1], r == kWhiteRowBreakpoint ? 100 : after) << r;
            EXPECT_EQ(table->rows[r][2], r == kWhiteRowBreakpoint ? 254 : before) << r;
            EXPECT_EQ(table->rows[r][3], r == kWhiteRowBreakpoint ? 255 : before) << r;
        }
    }
}

TEST_F(WhiteTableReduceTest, EnhanceZeroChangesNothing) {
    const WhiteTablePtr table = TableOf(150);
    ASSERT_NE(table, nullptr);
    const auto rows = table->rows;
    // maxWhite 0 would make the factor 0 / 0, yet with enhance 0 every row, breakpoints included,
    // stays as it was.
    EXPECT_EQ(YMReduceWhiteTable(table.get(), 0, 0), 0);
    EXPECT_EQ(table->rows, rows);
}

TEST_F(WhiteTableReduceTest, MissingTableGives554) {
    EXPECT_EQ(YMReduceWhiteTable(nullptr, 4, 300), kErrWhiteTableMissing);
    EXPECT_EQ(YMReduceWhiteTable(InvalidWhiteTable(), 4, 300), kErrWhiteTableMissing);
}

TEST_F(WhiteTableReduceTest, FactorsOutsideZeroToOneHoldTheBytes) {
    struct Case {
        int enhance, maxWhite, before, after;
        const char* why;
    };
    // Products outside a byte are held to it: 150 × -infinity and NaN give 0, and +infinity gives
    // 255. With enhance 20 the factor is negative, so 0. With enhance -4 it is above 1, so 200
    // passes 255 and is held there while 150 becomes 200. Two cells in different rows and columns
    // must both show the result.
    const Case cases[] = {
        {4, 0, 150, 0, "maxWhite 0: factor -infinity"},
        {4, 0, 0, 0, "maxWhite 0: 0 x -infinity is NaN"},
        {-4, 0, 150, 255, "maxWhite 0, negative enhance: +infinity"},
        {20, 300, 150, 0, "negative factor"},
        {-4, 300, 200, 255, "factor above 1 passing 255"},
        {-4, 300, 150, 200, "factor above 1 within a byte"},
    };
    for (const Case& c : cases) {
        const WhiteTablePtr table = TableOf(c.before);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(YMReduceWhiteTable(table.get(), c.enhance, c.maxWhite), 0);
        EXPECT_EQ(table->rows[kWhiteRowGrey][0], c.after) << c.why;
        EXPECT_EQ(table->rows[kWhiteRowWrap][1], c.after) << c.why;
    }
}

}  // namespace
}  // namespace rasterprep
