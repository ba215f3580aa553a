// The built-in table of print modes and the minimum whiteness tables.
#pragma once

#include <array>
#include <cstdint>

namespace rasterprep {

// Columns of a print mode row. Blocks 1-3 follow from kColFirstBlock, four
// values each: white code A, white code B, layer repeats, pass variant (all
// zero when the block is unused).
enum PrintModeColumn : int {
    kColWhiteKey = 0,    // 1 plans white, 0 plans no white; -1 ends the table
    kColYMode = 1,
    kColTwoLayerKey = 2,
    kColPauseKey = 3,
    kColCapacity = 4,    // largest maximum white (percent); 9999 without white
    kColPassMode = 5,
    kColWhiteLevels = 6,
    kColBlockCount = 7,  // 1-3
    kColFirstBlock = 8,
};

inline constexpr int kPrintModeColumns = 20;
inline constexpr int kPrintModeBlockStride = 4;
inline constexpr int kPrintModeMaxTableBlocks = 3;
// 120 modes and the end row.
inline constexpr int kPrintModeRows = 121;

using PrintModeRow = std::array<std::int32_t, kPrintModeColumns>;

extern const std::array<PrintModeRow, kPrintModeRows> kPrintModeTable;

// Minimum whiteness in percent, indexed by minWhiteness: the short table
// applies in fast mode.
extern const std::array<std::int32_t, 3> kMinWhitenessFast;
extern const std::array<std::int32_t, 7> kMinWhitenessNormal;

}  // namespace rasterprep
