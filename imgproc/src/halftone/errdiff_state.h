// The state of the two-neighbour error diffusions (both families share its
// layout): per channel two rows of residuals, interleaved so that a dot's
// residual and the one above it are neighbours in memory, and the channel's
// serpentine direction; per state the four line generators.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "halftone/errdiff_tables.h"
#include "halftone/halftone_type.h"
#include "halftone/line_generator.h"

namespace rasterprep {

// Levels are 0 (no ink) to 0xFF00 (full ink).
inline constexpr std::uint32_t kFullLevel = 0xFF00;
// Residuals are int32 on the scale where a level M counts M x 256: a full
// dot is worth 0xFF0000 and one 8-bit step 0x10000.
inline constexpr std::int32_t kFullDot = 0xFF0000;

// Row bases: dot x of the row based at b is residuals[b + 2x].
inline constexpr std::int32_t kFirstRowBase = 4;
inline constexpr std::int32_t kSecondRowBase = 5;
// Cells beyond each end of a row (-2, -1 before dot 0; W' .. W' + 5 after the
// last) that no line writes: they keep their seeds for good.
inline constexpr std::int32_t kRowMarginCells = 16;

// One channel.
struct errdiff_f_st_tag {
    std::unique_ptr<std::int32_t[]> residuals;
    std::int32_t currentRow;       // base of the row the next line writes
    std::int32_t previousRow;      // base of the row that holds the last line
    std::int32_t length;           // 2 x W' + kRowMarginCells
    std::int32_t leftToRightNext;  // direction flag, flipped by every line
    std::int32_t whiteIndex;       // the fixed family's position in the seeds, 0..255
};

struct ErrdiffState {
    std::array<errdiff_f_st_tag, kHalftoneMaxPlanes> channels;
    std::int32_t planes;       // channels in use, 1..7
    std::uint8_t doubleWidth;  // 1: every level gives two dots
    // The generators of calls that start at channel 0, 2, 4 and 6. They
    // belong to the state, not to the process, so that two jobs halftoned
    // at once never draw from each other's sequences.
    std::array<LineGenerator, 4> lineGenerators;
    const ErrdiffTables* tables;
};

// A state for lines of `width` input pixels: every channel in use filled
// with seed residuals (element j = seeds[j AND 0xFF] << 16), rows 4 and 5,
// first line left to right, white index 0; the four generators at 1.
// Null when memory runs out, when planes is outside 1..7 or the width is
// negative or too large for the rows; nothing stays allocated then.
// `tables` must outlive the state.
ErrdiffState* CreateErrdiffState(std::int32_t width, std::int32_t doubleWidth, std::int32_t planes,
                                 const ErrdiffTables& tables = BuiltInErrdiffTables());

// Every channel in use back to its state after creation; the generators
// keep their place.
void ResetErrdiffState(ErrdiffState* state);

// Frees every channel's residuals, then the state; null is accepted.
void DestroyErrdiffState(ErrdiffState* state);

}  // namespace rasterprep
