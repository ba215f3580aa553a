/*
 * Checks that YMWhitePercent keeps each colour's result per table. After the first lookup, the
 * same colour returns its stored value even when the table's rows change, while any other colour
 * is worked out from the rows as they are now. The second test has four threads look up the same
 * 10000 pseudo-random colours on one table at once. Every result must equal ComputeWhitePercent
 * for that colour, so filling the cache concurrently must not change any value. The TempRoot
 * member supplies the machine root that OpenColumns needs.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform_testing/temp_root.h"
#include "white_table_test_support.h"
#include "whitetable/white_table.h"

namespace rasterprep {
namespace {

using testing::OpenColumns;
using testing::ThreeColumnTable;

class WhiteCacheTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

TEST_F(WhiteCacheTest, AColourIsWorkedOutOncePerTable) {
    const auto table = OpenColumns(ThreeColumnTable());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(YMWhitePercent(*table, 100, 100, 100), 66);
    // With every row zeroed, a fresh computation gives 0, so 66 after this can only come from the
    // stored entry.
    for (auto& row : table->rows) row.fill(0);
    EXPECT_EQ(YMWhitePercent(*table, 100, 100, 100), 66);  // from the cache
    EXPECT_EQ(YMWhitePercent(*table, 100, 100, 101), 0);   // a new colour sees the change
    // The entry is the colour's own: blue, green and red are not mixed up.
    EXPECT_EQ(YMWhitePercent(*table, 101, 100, 100), 0);
}

TEST_F(WhiteCacheTest, ThreadsFillingOneTableAgree) {
    const auto table = OpenColumns(ThreeColumnTable());
    ASSERT_NE(table, nullptr);
    std::vector<std::array<std::uint8_t, 3>> colours;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 10000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        colours.push_back({static_cast<std::uint8_t>(seed >> 8),
                           static_cast<std::uint8_t>(seed >> 16),
                           static_cast<std::uint8_t>(seed >> 24)});
    }
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // Each thread gets its own result vector, so the table and its cache are the only things
        // the threads share.
        threads.emplace_back([&, out = &result] {
            for (const auto& c : colours) out->push_back(YMWhitePercent(*table, c[0], c[1], c[2]));
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        const std::uint8_t expected = ComputeWhitePercent(*table, c[0], c[1], c[2]);
        for (const auto& result : results) ASSERT_EQ(result[i], expected) << i;
    }
}

}  // namespace
}  // namespace rasterprep
