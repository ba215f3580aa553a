// The literal print mode table against an expansion of its compact
// description: each group of keys with its loops (outer first) and the
// values each capacity gives.
#include "printmode/print_mode_table.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

namespace rasterprep {
namespace {

// One block's four table columns, written in this order from column 8 of a row onward, four
// columns per block.
struct Block {
    std::int32_t codeA;
    std::int32_t codeB;
    std::int32_t repeats;
    std::int32_t variant;
};

// kSingle and kDouble differ only in codeB (-1 against 6). Rows spell out their own Block only
// where repeats or variant differ from these two.
constexpr Block kSingle{6, -1, 1, 0};
constexpr Block kDouble{6, 6, 1, 0};

// Rows are kept in the order Add is called, and the table test compares by index, so the order of
// the calls below must match the table's row order exactly.
class Expansion {
public:
    void Add(std::int32_t whiteKey, std::int32_t yMode, std::int32_t twoLayer, std::int32_t pause,
             std::int32_t capacity, std::int32_t passMode, std::int32_t levels,
             std::initializer_list<Block> blocks) {
        // Value-initialised so that columns past the last block stay zero, as they are in table
        // rows with fewer blocks.
        PrintModeRow row{};
        row[0] = whiteKey;
        row[1] = yMode;
        row[2] = twoLayer;
        row[3] = pause;
        row[4] = capacity;
        row[5] = passMode;
        row[6] = levels;
        // Column 7 holds the block count. For example, three kSingle blocks set it to 3 and fill
        // columns 8 to 19.
        row[7] = static_cast<std::int32_t>(blocks.size());
        std::size_t at = 8;
        for (const Block& b : blocks) {
            row[at++] = b.codeA;
            row[at++] = b.codeB;
            row[at++] = b.repeats;
            row[at++] = b.variant;
        }
        rows.push_back(row);
    }

    std::vector<PrintModeRow> rows;
};

// White at 600 dpi lines, one layer; the pause groups differ only in the
// order of the two blocks at capacity 600.
void AddSixHundredLines(Expansion& e, std::int32_t pause) {
    // Twelve rows per call: capacity is the outer loop, pass mode the inner one. Levels are
    // capacity / 200, so 200 gives 1 and 800 gives 4.
    for (std::int32_t c : {200, 400, 600, 800}) {
        for (std::int32_t p : {2, 3, 4}) {
            switch (c) {
            case 200: e.Add(1, 0, 0, pause, c, p, 1, {kSingle}); break;
            case 400: e.Add(1, 0, 0, pause, c, p, 2, {kDouble}); break;
            case 600:
                // Pause 0 puts the single block first; pause 1 puts the double block first.
                if (pause == 0) {
                    e.Add(1, 0, 0, pause, c, p, 3, {kSingle, kDouble});
                } else {
                    e.Add(1, 0, 0, pause, c, p, 3, {kDouble, kSingle});
                }
                break;
            default: e.Add(1, 0, 0, pause, c, p, 4, {kDouble, kDouble}); break;
            }
        }
    }
}

// Nine rows per call with yMode 4. Levels are capacity / 300, so 300 gives 1 and 900 gives 3.
void AddNineHundredLines(Expansion& e, std::int32_t pause) {
    for (std::int32_t c : {300, 600, 900}) {
        for (std::int32_t p : {2, 3, 4}) {
            if (c == 300) {
                e.Add(1, 4, 0, pause, c, p, 1, {kSingle});
            } else if (c == 600) {
                e.Add(1, 4, 0, pause, c, p, 2, {kDouble});
            } else {
                e.Add(1, 4, 0, pause, c, p, 3, {kSingle, kDouble});
            }
        }
    }
}

// Eight groups of rows, 120 in all, in the table's order. Pass mode is outer and pause inner in
// the two-layer groups, but the other way round in the no-white group.
std::vector<PrintModeRow> ExpandDescription() {
    Expansion e;
    // Rows 0-23.
    AddSixHundredLines(e, 0);
    AddSixHundredLines(e, 1);
    // Rows 24-41: two-layer white at 600 dpi lines.
    for (std::int32_t c : {400, 600, 800}) {
        for (std::int32_t p : {2, 3, 4}) {
            for (std::int32_t pause : {0, 1}) {
                // The second block's repeats plus the first block's one always equal the levels.
                // For c = 800: second is 3 and levels are 800 / 200 = 4.
                const std::int32_t second = c == 400 ? 1 : (c == 600 ? 2 : 3);
                e.Add(1, 0, 1, pause, c, p, c / 200, {kSingle, {6, -1, second, 0}});
            }
        }
    }
    // Rows 42-59.
    AddNineHundredLines(e, 0);
    AddNineHundredLines(e, 1);
    // Rows 60-71: two-layer white at 900 dpi lines.
    for (std::int32_t c : {600, 900}) {
        for (std::int32_t p : {2, 3, 4}) {
            for (std::int32_t pause : {0, 1}) {
                if (c == 600) {
                    e.Add(1, 4, 1, pause, c, p, 2, {kSingle, kSingle});
                } else {
                    e.Add(1, 4, 1, pause, c, p, 3, {kSingle, kSingle, kSingle});
                }
            }
        }
    }
    // Rows 72-75: 1200 dpi lines, pass mode 2.
    for (std::int32_t pause : {0, 1}) {
        e.Add(1, 3, 0, pause, 400, 2, 1, {kSingle});
        e.Add(1, 3, 0, pause, 800, 2, 2, {kDouble});
    }
    // Rows 76-87: pass mode 3, the pass variant rising with the capacity.
    for (std::int32_t pause : {0, 1}) {
        std::int32_t variant = 0;
        for (std::int32_t c : {400, 450, 500, 550, 600}) {
            // The variant runs from 0 to 4 across the five capacities, so 500 gets variant 2.
            e.Add(1, 3, 0, pause, c, 3, 1, {{6, -1, 1, variant++}});
        }
        e.Add(1, 3, 0, pause, 800, 3, 2, {kDouble});
    }
    // Rows 88-95: pass mode 4.
    for (std::int32_t pause : {0, 1}) {
        // Variants 0, 2 and 4 match those the pass-3 rows give the same capacities, 400, 500 and
        // 600.
        e.Add(1, 3, 0, pause, 400, 4, 1, {{6, -1, 1, 0}});
        e.Add(1, 3, 0, pause, 500, 4, 1, {{6, -1, 1, 2}});
        e.Add(1, 3, 0, pause, 600, 4, 1, {{6, -1, 1, 4}});
        e.Add(1, 3, 0, pause, 800, 4, 2, {kDouble});
    }
    // Rows 96-101: two-layer white at 1200 dpi lines.
    for (std::int32_t p : {2, 3, 4}) {
        for (std::int32_t pause : {0, 1}) {
            e.Add(1, 3, 1, pause, 800, p, 2, {kSingle, kSingle});
        }
    }
    // Rows 102-119: no white.
    for (std::int32_t y : {0, 4, 3}) {
        for (std::int32_t pause : {0, 1}) {
            for (std::int32_t p : {2, 3, 4}) {
                // Rows without white all carry capacity 9999, levels 0 and one block whose codeA
                // is -1.
                e.Add(0, y, 0, pause, 9999, p, 0, {{-1, -1, 1, 0}});
            }
        }
    }
    return e.rows;
}

TEST(PrintModeTable, EqualsTheExpandedDescriptionRowByRow) {
    const std::vector<PrintModeRow> expected = ExpandDescription();
    // 24 + 18 + 18 + 12 + 4 + 12 + 8 + 6 + 18 = 120.
    ASSERT_EQ(expected.size(), 120u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kPrintModeTable[i], expected[i]) << "row " << i;
    }
    // The table goes on past the 120 described rows with a row whose first column is -1.
    EXPECT_EQ(kPrintModeTable[120][0], -1);
}

TEST(PrintModeTable, MinimumWhitenessTables) {
    EXPECT_EQ(kMinWhitenessFast, (std::array<std::int32_t, 3>{50, 100, 150}));
    EXPECT_EQ(kMinWhitenessNormal, (std::array<std::int32_t, 7>{100, 150, 200, 250, 300, 350, 400}));
}

}  // namespace
}  // namespace rasterprep
