// Shared by the white table tests: tables opened from fixture files.
#pragma once

#include <memory>
#include <span>

#include <gtest/gtest.h>

#include "whitetable/white_table.h"
#include "whitetable_fixtures/white_table_fixtures.h"

namespace rasterprep::testing {

struct WhiteTableFreer {
    void operator()(YMWhiteTable* table) const { FreeYMWhiteTable(table); }
};
using WhiteTablePtr = std::unique_ptr<YMWhiteTable, WhiteTableFreer>;

// `columns` written as level 6's file and opened (a machine root must be in
// force).
inline WhiteTablePtr OpenColumns(std::span<const fixtures::WhiteTableColumn> columns) {
    fixtures::InstallWhiteTable("QZK8n.ymw6", columns);
    int error = 1;
    YMWhiteTable* table = OpenYMWhiteTable(64, 6, RESOLUTION{0, 0}, 0, &error);
    EXPECT_EQ(error, 0);
    if (table == InvalidWhiteTable()) return nullptr;
    return WhiteTablePtr(table);
}

// Breakpoints 0, 128, 200; grey 20, 80, 100; sector s at column j holds
// 50 + 10 s + 20 j.
inline std::vector<fixtures::WhiteTableColumn> ThreeColumnTable() {
    const int breakpoints[3] = {0, 128, 200};
    const int grey[3] = {20, 80, 100};
    std::vector<fixtures::WhiteTableColumn> columns;
    for (int j = 0; j < 3; ++j) {
        fixtures::WhiteTableColumn c;
        c[0] = breakpoints[j];
        c[1] = grey[j];
        for (int s = 0; s < 12; ++s) c[static_cast<std::size_t>(2 + s)] = 50 + 10 * s + 20 * j;
        columns.push_back(c);
    }
    return columns;
}

}  // namespace rasterprep::testing
