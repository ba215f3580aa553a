/*
 * Tests YMSelectPrintMode, which takes a print record and a job record and, from their keys, picks
 * a print mode row. It writes the block plan and layer count into a PrintModeResult and writes
 * capacity, levels and rescaled white limits back into the print record. Each test builds its
 * records from a Settings through MakeRecords, then checks the chosen blocks, the capacity and
 * levels, the truncating 16-bit rescale, the clamped minimum-whiteness lookup and 32-bit wrapping.
 * A refused lookup must return kErrNoPrintMode and leave both the print record and the result
 * unchanged.
 */
#include "printmode/print_mode.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace rasterprep {
namespace {

// The two constants differ only in the first field. In the cases below that field is 1 on the
// block that carries the colour, whether that is a separate colour block or the last white block.
constexpr YMBlockDesc kColor{1, -1, -1, 0, 1, 0};
constexpr YMBlockDesc kFluid{0, -1, -1, 0, 1, 0};

// The keys of the lookup; everything else in the records stays zero, except
// the lookup's outputs, which hold junk the lookup must overwrite.
struct Settings {
    std::int32_t inkSelect = 2;  // colour and white
    std::int32_t whiteUsed = 1;
    std::int32_t whiteBlocks = 1;
    std::int32_t yMode = 0;
    std::int32_t twoLayerWhite = 0;
    std::int32_t whiteColorPause = 0;
    std::int32_t passMode = 2;
    std::int32_t maxWhite = 400;
    std::int32_t extraInk = 0;
};

struct Records {
    YMJobParam job{};
    YMPrintParam print{};
};

// Fields the Settings do not name, such as minWhiteness, chokeWhite and fastMode, stay zero unless
// a test sets them afterwards.
Records MakeRecords(const Settings& s) {
    Records r;
    r.job.inkSelect = s.inkSelect;
    r.job.extraInk = s.extraInk;
    r.job.whiteBlocks = s.whiteBlocks;
    r.print.resolution.yMode = s.yMode;
    r.print.twoLayerWhite = s.twoLayerWhite;
    r.print.whiteColorPause = s.whiteColorPause;
    r.print.white.whiteUsed = s.whiteUsed;
    r.print.white.passMode = s.passMode;
    r.print.white.maxWhite = s.maxWhite;
    r.print.white.whiteScale = 12345;
    r.print.white.minWhiteScale = 12345;
    r.print.white.whiteLevels = 12345;
    r.print.white.whiteCapacity = 12345;
    return r;
}

// Only the first blockCount entries belong to the plan; entries past the count are ignored.
std::vector<YMBlockDesc> Blocks(const PrintModeResult& result) {
    return {result.blocks.begin(), result.blocks.begin() + result.blockCount};
}

struct LookupCase {
    std::string_view name;
    Settings settings;
    std::vector<YMBlockDesc> blocks;
    int layers;
    std::int32_t capacity;
    std::int32_t levels;
};

// Each case's capacity is the smallest in its group that is not below maxWhite. For example, yMode
// 3 with pass 3 offers 400, 450, 500, 550, 600 and 800; maxWhite 470 takes 500, whose row carries
// variant 2 in the sixth field. Cases whose keys lead to the no-white rows get capacity 9999 and
// levels 0.
TEST(SelectPrintMode, PlansTheBlocksOfEachCase) {
    const LookupCase cases[] = {
        {"colour + white, 1200 lines, pass 3, max 470: smallest capacity above 470",
         {.yMode = 3, .passMode = 3, .maxWhite = 470},
         {{1, 6, -1, 0, 1, 2}}, 1, 500, 1},
        {"colour + white, no pause: the last block carries the colour",
         {.yMode = 0, .passMode = 2, .maxWhite = 600},
         {{0, 6, -1, 0, 1, 0}, {1, 6, -1, 2, 1, 0}}, 2, 600, 3},
        {"white only takes the pause rows and gets no colour block",
         {.inkSelect = 1, .passMode = 4, .maxWhite = 600},
         {{0, 6, -1, 2, 1, 0}, {0, 6, -1, 0, 1, 0}}, 2, 600, 3},
        {"ink selection 4 behaves as white only",
         {.inkSelect = 4, .passMode = 4, .maxWhite = 600},
         {{0, 6, -1, 2, 1, 0}, {0, 6, -1, 0, 1, 0}}, 2, 600, 3},
        {"colour + white with pause: white blocks, then a colour block",
         {.whiteColorPause = 1, .passMode = 2, .maxWhite = 400},
         {{0, 6, -1, 2, 1, 0}, kColor}, 2, 400, 2},
        {"white in use but no white blocks: the rows without white",
         {.whiteBlocks = 0, .maxWhite = 400},
         {kColor}, 1, 9999, 0},
        {"colour only",
         {.inkSelect = 0, .whiteUsed = 0, .yMode = 4, .passMode = 3, .maxWhite = 250},
         {kColor}, 1, 9999, 0},
        {"white blocks keyed off while white is not used",
         {.whiteUsed = 0, .twoLayerWhite = 1, .whiteColorPause = 1, .maxWhite = 100},
         {kColor}, 1, 9999, 0},
        {"max white 0 takes the group's first row",
         {.maxWhite = 0},
         {{1, 6, -1, 0, 1, 0}}, 1, 200, 1},
        {"two-layer white: the repeat columns add up to the layer count",
         {.twoLayerWhite = 1, .passMode = 3, .maxWhite = 800},
         {{0, 6, -1, 0, 1, 0}, {1, 6, -1, 0, 3, 0}}, 4, 800, 4},
        {"finishing fluid adds its block last, after the colour block",
         {.yMode = 0, .passMode = 2, .maxWhite = 600, .extraInk = 3},
         {{0, 6, -1, 0, 1, 0}, {1, 6, -1, 2, 1, 0}, kFluid}, 3, 600, 3},
        {"kind 4 is finishing fluid too",
         {.whiteColorPause = 1, .maxWhite = 400, .extraInk = 4},
         {{0, 6, -1, 2, 1, 0}, kColor, kFluid}, 3, 400, 2},
        {"white only without white blocks has no block at all",
         {.inkSelect = 1, .whiteBlocks = 0, .maxWhite = 400},
         {}, 0, 9999, 0},
        {"... except the fluid block",
         {.inkSelect = 1, .whiteBlocks = 0, .maxWhite = 400, .extraInk = 3},
         {kFluid}, 1, 9999, 0},
        {"three white blocks and the colour block fill the page",
         {.yMode = 4, .twoLayerWhite = 1, .whiteColorPause = 1, .maxWhite = 900},
         {{0, 6, -1, 0, 1, 0}, {0, 6, -1, 0, 1, 0}, {0, 6, -1, 0, 1, 0}, kColor}, 4, 900, 3},
    };
    for (const LookupCase& c : cases) {
        // Names the failing case, since all cases share one test.
        SCOPED_TRACE(c.name);
        Records r = MakeRecords(c.settings);
        PrintModeResult result;
        // The outputs are checked only after a zero return.
        ASSERT_EQ(YMSelectPrintMode(r.print, r.job, result), 0);
        EXPECT_EQ(Blocks(result), c.blocks);
        EXPECT_EQ(result.layerCount, c.layers);
        EXPECT_EQ(r.print.white.whiteCapacity, c.capacity);
        EXPECT_EQ(r.print.white.whiteLevels, c.levels);
    }
}

// Percentages become the 16-bit ink scale of the chosen capacity, with
// truncating division: p * 65280 / capacity.
TEST(SelectPrintMode, RescalesTheWhiteLimitsToTheCapacity) {
    // These keys lead to capacity 500, as in the lookup case with maxWhite 470.
    Records r = MakeRecords({.yMode = 3, .passMode = 3, .maxWhite = 470});
    r.print.white.minWhiteness = 2;  // 200 %
    // Unlike maxWhite, whose scaled value goes to whiteScale, chokeWhite is rescaled in place.
    r.print.white.chokeWhite = 50;
    PrintModeResult result;
    ASSERT_EQ(YMSelectPrintMode(r.print, r.job, result), 0);
    EXPECT_EQ(r.print.white.whiteCapacity, 500);
    EXPECT_EQ(r.print.white.whiteScale, 61363);     // 470 * 65280 / 500 = 61363.2
    EXPECT_EQ(r.print.white.minWhiteScale, 26112);  // 200 * 65280 / 500
    EXPECT_EQ(r.print.white.chokeWhite, 6528);      // 50 * 65280 / 500

    // The no-white rows are rescaled too, using their capacity of 9999.
    Records noWhiteRows = MakeRecords({.whiteBlocks = 0, .maxWhite = 400});
    ASSERT_EQ(YMSelectPrintMode(noWhiteRows.print, noWhiteRows.job, result), 0);
    EXPECT_EQ(noWhiteRows.print.white.whiteScale, 2611);  // 400 * 65280 / 9999 = 2611.46
}

// The minimum white is the smaller of the max white and the table entry; an
// index outside the table takes its first or last entry.
TEST(SelectPrintMode, MinimumWhitenessIndexIsClampedToItsTable) {
    // fastMode 1 reads the three-entry kMinWhitenessFast table; 0 reads the seven-entry normal
    // table. Each expected value is the entry times 65280 / 500. For example, fast index 2 gives
    // 150 * 65280 / 500 = 19584. All entries here are below maxWhite 470, so the entry always
    // wins.
    struct Case {
        std::int32_t fastMode;
        std::int32_t index;
        std::int32_t minWhiteScale;
    };
    const Case cases[] = {
        {1, 0, 6528},     // 50
        {1, 2, 19584},    // 150
        {1, 5, 19584},    // beyond the short table: 150
        {1, -3, 6528},    // below it: 50
        {0, 0, 13056},    // 100
        {0, 2, 26112},    // 200
        {0, 5, 45696},    // 350
        {0, 6, 52224},    // 400
        {0, 9, 52224},    // beyond the table: 400
        {0, -1, 13056},   // below it: 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fastMode " << c.fastMode << " index " << c.index);
        Records r = MakeRecords({.yMode = 3, .passMode = 3, .maxWhite = 470});
        r.print.white.fastMode = c.fastMode;
        r.print.white.minWhiteness = c.index;
        PrintModeResult result;
        ASSERT_EQ(YMSelectPrintMode(r.print, r.job, result), 0);
        ASSERT_EQ(r.print.white.whiteCapacity, 500);
        EXPECT_EQ(r.print.white.minWhiteScale, c.minWhiteScale);
    }
}

TEST(SelectPrintMode, MaxWhiteBelowTheTableEntryBoundsTheMinimum) {
    // maxWhite 100 gives capacity 200. Entry 400 is above 100, so the minimum takes the max
    // white's scale: 100 * 65280 / 200 = 32640.
    Records r = MakeRecords({.maxWhite = 100});  // capacity 200
    r.print.white.minWhiteness = 6;              // 400 %, above the max white
    PrintModeResult result;
    ASSERT_EQ(YMSelectPrintMode(r.print, r.job, result), 0);
    EXPECT_EQ(r.print.white.minWhiteScale, r.print.white.whiteScale);
    EXPECT_EQ(r.print.white.minWhiteScale, 32640);
}

// The products are signed 32-bit: a choke white far beyond any percentage
// wraps instead of overflowing (the sanitizer build would stop on overflow).
TEST(SelectPrintMode, ScalingUsesWrappingThirtyTwoBitProducts) {
    Records r = MakeRecords({.yMode = 3, .passMode = 3, .maxWhite = 470});
    r.print.white.chokeWhite = 40000;  // 40000 * 65280 = 2611200000 > INT32_MAX
    PrintModeResult result;
    ASSERT_EQ(YMSelectPrintMode(r.print, r.job, result), 0);
    // 2611200000 - 4294967296 = -1683767296, and dividing by 500 truncates to -3367534.
    EXPECT_EQ(r.print.white.chokeWhite, (2611200000LL - 4294967296LL) / 500);
}

struct FailureCase {
    std::string_view name;
    Settings settings;
};

// A refused lookup leaves the records and the result as they were.
TEST(SelectPrintMode, NoFittingModeIsRefusedAndChangesNothing) {
    // The last case's keys lead to three white blocks and a colour block, which succeed alone as
    // the final lookup case shows. Adding the fluid block makes five, and that is refused.
    const FailureCase cases[] = {
        {"max white above every capacity of the group", {.yMode = 0, .maxWhite = 801}},
        {"max white above the 900-line capacities", {.yMode = 4, .maxWhite = 901}},
        {"no row for 300 dpi lines", {.yMode = 2, .maxWhite = 100}},
        {"no row for pass mode 5", {.passMode = 5, .maxWhite = 100}},
        {"white blocks key other than 0 or 1", {.whiteBlocks = 2, .maxWhite = 100}},
        {"five blocks: three white, colour and fluid",
         {.yMode = 4, .twoLayerWhite = 1, .whiteColorPause = 1, .passMode = 2, .maxWhite = 900,
          .extraInk = 3}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Records r = MakeRecords(c.settings);
        // Set to a nonzero value so that any rescale done before the refusal would show in the
        // comparison.
        r.print.white.chokeWhite = 50;
        const Records before = r;
        PrintModeResult result;
        // The values 7 and 9 reveal any write to the result.
        result.blockCount = 7;
        result.layerCount = 9;
        EXPECT_EQ(YMSelectPrintMode(r.print, r.job, result), kErrNoPrintMode);
        EXPECT_EQ(std::memcmp(&r.print, &before.print, sizeof r.print), 0);
        EXPECT_EQ(result.blockCount, 7);
        EXPECT_EQ(result.layerCount, 9);
    }
}

}  // namespace
}  // namespace rasterprep
