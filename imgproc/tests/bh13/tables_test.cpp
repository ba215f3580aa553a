#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "bh13/bh13_levels.h"
#include "bh13_kit.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep::bh13_test {
namespace {

TEST(BH13LevelsTest, RoundsHalvesUpAndHoldsFullInkAboveItsLevel) {
    const std::pair<std::uint16_t, std::int16_t> cases[] = {
        {0, 0}, {31, 0}, {32, 1}, {0x7F7F, 511}, {0x7F80, 512}, {0xFF00, 1023}, {0xFF01, 1023}, {0xFFFF, 1023}};
    for (const auto& [input, level] : cases) EXPECT_EQ(BH13DotLevel(input), level) << input;
    EXPECT_TRUE(std::is_sorted(BH13DotLevels.begin(), BH13DotLevels.end()));
}

TEST(BH13MatricesTest, PatternMatrixHasOneSmallEntryAndTwoTwosPerTile) {
    std::map<int, int> counts;
    for (const std::int16_t v : BH13PatternMatrix) ++counts[v];
    EXPECT_EQ(counts[0], 128);
    EXPECT_EQ(counts[1], 128);
    EXPECT_EQ(counts[2], 512);
    for (int v = 3; v <= 255; ++v) EXPECT_EQ(counts[v], 256) << v;
    EXPECT_EQ(counts.size(), 256u) << "no value outside 0..255";
    for (int ty = 0; ty < 16; ++ty) {
        for (int tx = 0; tx < 16; ++tx) {
            int small = 0, twos = 0, smallValue = -1;
            for (int y = ty * 16; y < ty * 16 + 16; ++y) {
                for (int x = tx * 16; x < tx * 16 + 16; ++x) {
                    const int v = BH13PatternMatrix[static_cast<std::size_t>(y * 256 + x)];
                    if (v < 2) ++small, smallValue = v;
                    if (v == 2) ++twos;
                }
            }
            EXPECT_EQ(small, 1);
            EXPECT_EQ(twos, 2);
            EXPECT_EQ(smallValue, (tx + ty) & 1) << "0 and 1 alternate like a checkerboard";
        }
    }
    const std::array<int, 16> row0 = {122, 251, 26, 224, 122, 219, 145, 104, 149, 92, 10, 180, 38, 143, 103, 157};
    EXPECT_TRUE(std::equal(row0.begin(), row0.end(), BH13PatternMatrix.begin()));
}

TEST(BH13MatricesTest, ThresholdMatrixHasTheStatedMakeUp) {
    std::map<int, int> counts;
    int below80 = 0;
    for (const std::int16_t v : BH13ThresholdMatrix) {
        ++counts[v];
        below80 += v < 80;
    }
    EXPECT_EQ(below80, 43028);
    EXPECT_EQ(counts.size(), 512u);
    EXPECT_EQ(counts.begin()->first, -256);
    EXPECT_EQ(counts.rbegin()->first, 255);
    int lowExtra = 0, highShort = 0;
    for (const auto& [v, n] : counts) {
        EXPECT_GE(n, 127);
        EXPECT_LE(n, 129);
        if (n == 129) {
            EXPECT_LT(v, 80);
            ++lowExtra;
        }
        if (n == 127) {
            EXPECT_GE(v, 80);
            ++highShort;
        }
    }
    EXPECT_EQ(lowExtra, 20);
    EXPECT_EQ(highShort, 20);
    const std::array<int, 16> row0 = {-92, 85, -47, -1, -12, -230, 222, -104, 55, -121, -150, 194, 27, -61, 52, -248};
    const std::array<int, 8> row255 = {152, -5, -25, 104, -222, 254, -208, -12};
    EXPECT_TRUE(std::equal(row0.begin(), row0.end(), BH13ThresholdMatrix.begin()));
    EXPECT_TRUE(std::equal(row255.begin(), row255.end(), BH13ThresholdMatrix.begin() + 255 * 256));
}

TEST(BH13StateTest, EachSlotHasItsOrientationOfTheMatrices) {
    const StatePtr state = BuiltIn();
    ASSERT_TRUE(state);
    auto threshold = [&](int slot, int y, int x) { return state->data.slots[slot].thresholdMatrix[static_cast<std::size_t>(y * 256 + x)]; };
    auto pattern = [&](int slot, int y, int x) { return state->data.slots[slot].patternMatrix[static_cast<std::size_t>(y * 256 + x)]; };
    EXPECT_EQ(threshold(0, 0, 0), -92);
    EXPECT_EQ(threshold(2, 0, 0), 152);
    EXPECT_EQ(threshold(5, 0, 0), 152);
    EXPECT_EQ(threshold(1, 0, 255), -92);
    EXPECT_EQ(threshold(6, 0, 255), -92);
    EXPECT_EQ(threshold(3, 0, 255), 152);
    EXPECT_EQ(threshold(4, 0, 255), 152);
    EXPECT_EQ(pattern(6, 0, 255), 122);
    // A point away from the edges, for every slot and both matrices.
    const int y = 37, x = 201;
    const int flips[7][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {1, 0}};
    for (int s = 0; s < 7; ++s) {
        const std::size_t sy = static_cast<std::size_t>(flips[s][1] ? 255 - y : y);
        const std::size_t sx = static_cast<std::size_t>(flips[s][0] ? 255 - x : x);
        EXPECT_EQ(threshold(s, y, x), BH13ThresholdMatrix[sy * 256 + sx]) << s;
        EXPECT_EQ(pattern(s, y, x), BH13PatternMatrix[sy * 256 + sx]) << s;
    }
}

TEST(BH13StateTest, ChannelsMapToSlots) {
    const int four[7] = {0, 3, 1, 2, 6, 4, 5};
    const int six[7] = {0, 3, 1, 2, 4, 5, 6};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(BH13SlotOfChannel(4, c), four[c]);
        EXPECT_EQ(BH13SlotOfChannel(0, c), four[c]);
        EXPECT_EQ(BH13SlotOfChannel(6, c), six[c]);
        EXPECT_EQ(BH13SlotOfChannel(7, c), six[c]);
        EXPECT_EQ(BH13SlotOfChannel(-1, c), six[c]) << "negative counts as large";
    }
}

TEST(BH13StateTest, RingsGiveTheirRowsAndOffsets) {
    const BH13RingRows expected[3] = {{0, 1, 2}, {2, -2, -1}, {1, 1, -1}};
    const int cursorEntry[3] = {6, 8, 7};
    for (int r = 0; r < 3; ++r) {
        const BH13RingRows rows = BH13RowsOfRing(r);
        EXPECT_EQ(rows.current, expected[r].current);
        EXPECT_EQ(rows.prevOffset, expected[r].prevOffset);
        EXPECT_EQ(rows.prev2Offset, expected[r].prev2Offset);
        // Cursor entries 6, 8, 7 for dot 0; the other two rows are the
        // rings before.
        EXPECT_EQ(kBH13Rows * kBH13Margin + rows.current, cursorEntry[r]);
        EXPECT_EQ(rows.current + rows.prevOffset, BH13RowsOfRing((r + 2) % 3).current);
        EXPECT_EQ(rows.current + rows.prev2Offset, BH13RowsOfRing((r + 1) % 3).current);
    }
}

TEST(BH13StateTest, ErrorBuffersStartWithTheirSeeds) {
    const int width = 100;  // 3 x 104 = 312 entries: past one 256 cycle
    const StatePtr state = BuiltIn(width, 0, 6);
    ASSERT_TRUE(state);
    for (int s = 0; s < 7; ++s) {
        const auto& rows = state->data.slots[s].errorRows;
        ASSERT_EQ(rows.size(), 312u);
        for (std::size_t n = 0; n < rows.size(); ++n) {
            const std::size_t j = n & 255;
            std::int16_t expected = 0;
            if (s == 1) expected = ResidualSeeds[j];
            if (s == 6) expected = j < 128 ? ResidualSeeds[2 * j] : 0;
            ASSERT_EQ(rows[n], expected) << "slot " << s << " entry " << n;
        }
    }
    const auto& s1 = state->data.slots[1].errorRows;
    const auto& s6 = state->data.slots[6].errorRows;
    EXPECT_EQ((std::vector<int>{s1[0], s1[1], s1[2], s1[3]}), (std::vector<int>{1, 4, -3, -10}));
    EXPECT_EQ((std::vector<int>{s6[0], s6[1], s6[2], s6[3]}), (std::vector<int>{1, -3, -15, -15}));
    EXPECT_EQ(s6[256], 1);
}

TEST(BH13StateTest, ACallMovesOnlyItsLeadSlot) {
    const StatePtr state = BuiltIn();
    Lines lines(7, 8, 1);
    lines.Set(0, 0x8000);
    lines.Set(1, 0x8000);
    RunLine(state.get(), Dots::Two, lines, 8, 0, 1);
    for (int s = 0; s < 7; ++s) {
        const BH13Slot& slot = state->data.slots[s];
        const bool lead = s == 0;
        EXPECT_EQ(slot.x, lead ? 8 : 0) << s;
        EXPECT_EQ(slot.y, lead ? 1 : 0) << s;
        EXPECT_EQ(slot.ring, lead ? 1 : 0) << s;
        EXPECT_EQ(slot.lineCount, lead ? 1 : 0) << s;
    }
    // Channel 1 (slot 3) was halftoned all the same.
    EXPECT_NE(Residual(*state, 3, 0, 0), 0);
}

TEST(BH13StateTest, ResetReturnsRingAndLineCountOnly) {
    const StatePtr state = BuiltIn(300);
    Lines lines(7, 300, 38);
    for (int c = 0; c < 7; ++c) lines.Set(c, 0x4000);
    RunLine(state.get(), Dots::Two, lines, 300, 0, 1);
    RunLine(state.get(), Dots::Two, lines, 300, 4, 4);
    const std::vector<std::int16_t> before = state->data.slots[0].errorRows;
    ResetBH13State(state.get());
    for (const BH13Slot& slot : state->data.slots) {
        EXPECT_EQ(slot.ring, 0);
        EXPECT_EQ(slot.lineCount, 0);
    }
    EXPECT_EQ(state->data.slots[0].x, 44);
    EXPECT_EQ(state->data.slots[0].y, 1);
    EXPECT_EQ(state->data.slots[6].x, 44);
    EXPECT_EQ(state->data.slots[0].errorRows, before);
    // The next line runs left to right again: from column 44 upwards.
    RunLine(state.get(), Dots::Two, lines, 300, 0, 1);
    EXPECT_EQ(state->data.slots[0].x, (44 + 300) & 255);
}

TEST(BH13StateTest, UnusableWidthsMakeNoState) {
    EXPECT_EQ(MakeBH13State(BuiltInBH13Params(), BuiltInBH13Matrices(), 0, -1, 4), nullptr);
    EXPECT_EQ(MakeBH13State(BuiltInBH13Params(), BuiltInBH13Matrices(), 1, 0x7FFFFFFF, 4), nullptr);
    const StatePtr empty = BuiltIn(0);
    EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace rasterprep::bh13_test
