/*
 * Checks the built-in error-diffusion tables against fixed facts about their contents. For
 * ThresholdNoise, the tests check how often each value occurs, the longest run of entries other
 * than 2, and the exact first 16 and last 13 entries. For ResidualSeeds, they check the first 16
 * entries, the minimum, the maximum and the sum. BuiltInErrdiffTables must refer to these same two
 * arrays. A last test runs the table generator once for each table set into a temporary file and
 * requires the output to equal the committed source file byte for byte.
 */
#include "halftone/errdiff_tables.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "table_sets.h"

namespace rasterprep {
namespace {

// Every entry is counted exactly once, so the two totals checked here (2869 entries of 2, 1227
// others) also fix the table at 4096 entries. The 129 values from 94 to 222 each occur 9 or 10
// times, and 1227 = 129 * 9 + 66, so 66 of them occur 10 times and 63 occur 9 times.
TEST(ThresholdNoiseTest, HasTheStatedMakeUp) {
    std::map<int, int> counts;
    for (const std::uint8_t v : ThresholdNoise) ++counts[v];
    // Indexing with operator[] inserts key 2 even if no entry holds it, and the size check below
    // counts on that key being present.
    EXPECT_EQ(counts[2], 2869);
    int others = 0;
    long sum = 0;
    for (const auto& [value, count] : counts) {
        if (value == 2) continue;
        EXPECT_GE(value, 94);
        EXPECT_LE(value, 222);
        EXPECT_TRUE(count == 9 || count == 10)
            << "value " << value << " occurs " << count << " times";
        others += count;
        sum += static_cast<long>(value) * count;
    }
    EXPECT_EQ(others, 1227);
    // 130 keys: the inserted key 2 plus one key for each of the 129 values from 94 to 222. Any
    // value outside that range fails the range checks above before it can make this count match.
    EXPECT_EQ(counts.size(), 1u + (222 - 94 + 1)) << "every value of 94..222 occurs";
    // Only entries other than 2 go into the mean, so the many 2 entries do not pull it down.
    const double mean = static_cast<double>(sum) / others;
    EXPECT_NEAR(mean, 158.0, 2.0);
}

TEST(ThresholdNoiseTest, NonFloorEntriesComeInRunsOfAtMostThree) {
    int run = 0;
    int longest = 0;
    for (const std::uint8_t v : ThresholdNoise) {
        // Each 2 ends the current run, so `run` counts consecutive entries other than 2. For
        // example, "2, 160, 171, 2" gives a run of 2.
        run = v == 2 ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 3);
    // A table whose non-2 entries all stand alone would pass the first check, so this one requires
    // at least one run of 2 or more.
    EXPECT_GE(longest, 2) << "runs, not only single entries";
}

TEST(ThresholdNoiseTest, BeginsAndEndsAsGiven) {
    const std::array<int, 16> head = {2, 2, 2, 2, 2, 2, 2, 221, 2, 2, 2, 2, 111, 2, 160, 171};
    const std::array<int, 13> tail = {127, 2, 2, 2, 2, 144, 2, 2, 2, 2, 2, 2, 2};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), ThresholdNoise.begin()));
    // end() - 13 points at the start of the last 13 entries, which is the length of `tail`.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), ThresholdNoise.end() - 13));
}

TEST(ResidualSeedsTest, HasTheStatedMakeUp) {
    const std::array<int, 16> head = {1, 4, -3, -10, -15, -36, -15, -26,
                                      3, 0, 3,  -12, -25, -25, -25, -13};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), ResidualSeeds.begin()));
    // Together with the first 16 entries, these three numbers pin down the table's range and total
    // without listing every entry.
    EXPECT_EQ(*std::min_element(ResidualSeeds.begin(), ResidualSeeds.end()), -45);
    EXPECT_EQ(*std::max_element(ResidualSeeds.begin(), ResidualSeeds.end()), 6);
    EXPECT_EQ(std::accumulate(ResidualSeeds.begin(), ResidualSeeds.end(), 0), -3201);
}

TEST(ResidualSeedsTest, BuiltInSetIsTheseTables) {
    // The addresses are compared rather than the contents, so the built-in set must refer to these
    // exact arrays, not hold copies of them.
    EXPECT_EQ(&BuiltInErrdiffTables().noise, &ThresholdNoise);
    EXPECT_EQ(&BuiltInErrdiffTables().seeds, &ResidualSeeds);
}

// Reads the whole file as binary. If the file cannot be opened, nothing is inserted and the result
// is an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The generator program, run again, writes every committed table file byte
// for byte.
TEST(TableGeneratorTest, ReproducesEveryCommittedFile) {
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(tablegen::TableSets().empty());
    for (const tablegen::TableSet& set : tablegen::TableSets()) {
        // The process id in the name keeps runs of the test that happen at the same time from
        // writing the same temporary file.
        const std::filesystem::path out =
            std::filesystem::path(::testing::TempDir()) /
            ("tablegen_" + std::to_string(::getpid()) + "_" + std::string(set.name) + ".cpp");
        const std::string command =
            std::string(TABLEGEN_EXE) + " " + std::string(set.name) + " " + out.string();
        // std::system returns 0 only when the command ran and exited with status 0, so a failure
        // to start and a failing generator both stop the test here.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string committed =
            ReadFile(std::filesystem::path(REPO_ROOT) / set.committedPath);
        // A wrong path also reads as empty, so an empty committed file is rejected here rather
        // than compared against the output.
        ASSERT_FALSE(committed.empty()) << set.committedPath;
        EXPECT_TRUE(ReadFile(out) == committed)
            << set.name << " differs from " << set.committedPath;
        std::filesystem::remove(out);
    }
}

}  // namespace
}  // namespace rasterprep
