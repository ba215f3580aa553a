// The per-byte kernels of the encoder: blank trimming, dot counting and the
// diagnostic masks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "encoder/blank_trim.h"
#include "encoder/dot_count.h"
#include "encoder/plane_masks.h"

namespace rasterprep {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 0x81 sets both end bits, so no trim can round into a single ink byte.
Bytes Line(std::size_t leading, std::size_t ink, std::size_t trailing) {
    Bytes line(leading, 0);
    line.insert(line.end(), ink, 0x81);
    line.insert(line.end(), trailing, 0);
    return line;
}

struct TrimCase {
    const char* name;
    Bytes line;
    bool twoBit;
    std::int32_t leading;
    std::int32_t trailing;
};

// Prints the case name in gtest output instead of the raw bytes.
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class TrimCases : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimCases, CutsTheBlankEnds) {
    const TrimCase& c = GetParam();
    const BlankTrim trim = TrimBlank(c.line, c.twoBit);
    EXPECT_EQ(trim.leading, c.leading);
    EXPECT_EQ(trim.trailing, c.trailing);
}

// With 2-bit dots an odd blank end is evened down, 7 leading bytes to 6 and 3 trailing to 2. A
// wholly blank line keeps its odd leading count and reports no trailing bytes.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrimCases,
    ::testing::Values(TrimCase{"OddLeadingOn2BitIsEvened", Line(7, 3, 0), true, 6, 0},
                      TrimCase{"OddLeadingOn1BitStays", Line(5, 3, 0), false, 5, 0},
                      TrimCase{"OddTrailingOn2BitIsEvened", Line(0, 3, 3), true, 0, 2},
                      TrimCase{"AcrossWords", Line(9, 1, 10), false, 9, 10},
                      TrimCase{"WholeWordsOnly", Line(8, 4, 8), true, 8, 8},
                      TrimCase{"NoBlankEnds", Line(0, 13, 0), false, 0, 0},
                      TrimCase{"BlankOddLineOn2BitIsWhollyBlank", Line(7, 0, 0), true, 7, 0},
                      TrimCase{"Empty", Line(0, 0, 0), false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimBlank, MatchesAByteScanOnRandomLines) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const Bytes line = Line(rng() % 40, rng() % 5, rng() % 40);
        const BlankTrim trim = TrimBlank(line, false);
        std::size_t lead = 0;
        while (lead < line.size() && line[lead] == 0) ++lead;
        // The trailing scan runs only on lines with ink, so a blank line expects trailing 0 and
        // all of it counted as leading.
        std::size_t trail = 0;
        while (lead < line.size() && line[line.size() - 1 - trail] == 0) ++trail;
        EXPECT_EQ(trim.leading, static_cast<std::int32_t>(lead));
        EXPECT_EQ(trim.trailing, static_cast<std::int32_t>(trail));
        // Blank holds exactly when the leading count covers the whole line.
        EXPECT_EQ(trim.Blank(static_cast<std::int32_t>(line.size())), lead == line.size());
    }
}

TEST(DotCount, CountsByDotSize) {
    // 0xE4 splits into fields 3, 2, 1 and 0: one large, one medium and one small dot. Read as
    // 1-bit it has four set bits, all large.
    const DotSizes mixed = CountTwoBitDots(Bytes{0xE4});
    EXPECT_EQ(mixed.large, 1u);
    EXPECT_EQ(mixed.medium, 1u);
    EXPECT_EQ(mixed.small, 1u);
    EXPECT_EQ(CountTwoBitDots(Bytes{0xFF}).large, 4u);
    EXPECT_EQ(CountOneBitDots(Bytes{0xE4}).large, 4u);
    EXPECT_EQ(CountOneBitDots(Bytes{0xE4}).medium, 0u);
}

TEST(DotCount, TablesMatchNaiveCountsOnRandomLines) {
    std::mt19937 rng(3);
    // Lengths around the 16-byte step, and a long line of every dot.
    for (const std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 1001u,
                                40000u}) {
        Bytes line(n);
        for (auto& v : line) v = static_cast<std::uint8_t>(rng());
        if (n == 40000) std::fill(line.begin(), line.end(), 0xFF);  // every lane at its most
        // Reference counts: bits for 1-bit lines, and fields[v] for each 2-bit value, with 3
        // large, 2 medium and 1 small.
        std::uint64_t bits = 0, fields[4] = {0, 0, 0, 0};
        for (const std::uint8_t v : line) {
            for (int k = 0; k < 8; ++k) bits += (v >> k) & 1;
            for (int k = 0; k < 8; k += 2) ++fields[(v >> k) & 3];
        }
        const DotSizes two = CountTwoBitDots(line);
        EXPECT_EQ(two.large, fields[3]) << n;
        EXPECT_EQ(two.medium, fields[2]) << n;
        EXPECT_EQ(two.small, fields[1]) << n;
        EXPECT_EQ(CountOneBitDots(line).large, bits) << n;
    }
}

TEST(DotCount, CountersHoldAtTheirLimit) {
    DotCounters counts{};
    // Channel 6's three counters start at index 18. 0x7FFFFFF0 + 100 would pass the int32 maximum,
    // so the large count must stop at 0x7FFFFFFF while the others add normally.
    counts[3 * 6] = 0x7FFFFFF0;
    AddDots(counts, 6, {100, 2, 3});
    EXPECT_EQ(counts[3 * 6], 0x7FFFFFFF);
    EXPECT_EQ(counts[3 * 6 + 1], 2);
    EXPECT_EQ(counts[3 * 6 + 2], 3);
}

TEST(PlaneMask, KeepsTheChannelsOfItsBits) {
    struct Case {
        std::int32_t mask;
        std::vector<std::int32_t> kept;
    };
    // Mask bits map to channels out of bit order: 0x08 keeps 0, 0x04 keeps 1, 0x01 keeps 2, 0x02
    // keeps 3, and 0x10 and 0x20 keep 4 and 5.
    for (const Case& c : {Case{0x08, {0}}, Case{0x04, {1}}, Case{0x01, {2}}, Case{0x02, {3}},
                          Case{0x10, {4}}, Case{0x20, {5}}, Case{0x3F, {0, 1, 2, 3, 4, 5}}}) {
        for (std::int32_t channel = 0; channel < 10; ++channel) {
            // Channels the masks do not cover, 6 and 7 among them, are skipped.
            if (!MaskableChannel(channel)) continue;
            const bool kept = std::find(c.kept.begin(), c.kept.end(), channel) != c.kept.end();
            EXPECT_EQ(PlaneMaskKeeps(c.mask, channel), kept) << c.mask << " " << channel;
        }
    }
    EXPECT_FALSE(MaskableChannel(6));
    EXPECT_FALSE(MaskableChannel(7));
}

TEST(DotSizeFilter, KeepsTheSizesOfItsBits) {
    struct Case {
        std::int32_t mask;
        std::uint8_t in;
        std::uint8_t out;
    };
    // Bit 0x01 keeps small dots, 0x02 medium and 0x04 large. 0xE4 under 0x05 keeps fields 3 and 1,
    // giving 0xC4, and 0x08 holds no size bit, so it clears 0xFF.
    for (const Case& c : {Case{0x02, 0xE4, 0x20}, Case{0x05, 0xE4, 0xC4}, Case{0x01, 0x55, 0x55},
                          Case{0x04, 0xE4, 0xC0}, Case{0x07, 0xE4, 0xE4}, Case{0x08, 0xFF, 0x00}}) {
        // The zero last byte checks the filter leaves empty fields empty.
        Bytes line{c.in, c.in, 0};
        DotSizeFilter(c.mask).Apply(line);
        EXPECT_EQ(line, (Bytes{c.out, c.out, 0})) << c.mask;
    }
}

}  // namespace
}  // namespace rasterprep
