// The state of the six-neighbour error diffusions: seven channel slots, each
// with its parameters, its orientation of the two matrices and three rows of
// residuals, plus the values all slots share.
#pragma once

#include <cstdint>
#include <vector>

#include "bh13/bh13_matrices.h"
#include "bh13/bh13_params.h"
#include "halftone/bh13.h"

namespace rasterprep {

// Error rows. The three rows of a slot are interleaved by dot position: row
// slot k (0..2) of dot position p (-2..W'+1) is entry 3 x (p + 2) + k. The
// two margin positions at each end are never written.
inline constexpr std::int32_t kBH13Rows = 3;
inline constexpr std::int32_t kBH13Margin = 2;

struct BH13Slot {
    std::int16_t level = 0;       // dot level of the pixel being processed
    std::uint8_t dotByte = 0;     // output byte being filled
    std::int16_t* cursor = nullptr;  // entry of the current dot in errorRows
    BH13SlotParams params;
    std::vector<std::int16_t> patternMatrix;    // this slot's orientation
    std::vector<std::int16_t> thresholdMatrix;  //   of the two matrices
    std::vector<std::int16_t> errorRows;        // kBH13Rows x (W' + 4)
    std::int32_t ring = 0;         // 0, 1, 2: which row the next line writes
    std::int32_t x = 0;            // matrix column and row of the next dot
    std::int32_t y = 0;
    std::int32_t prevOffset = 0;   // the two earlier rows relative to the
    std::int32_t prev2Offset = 0;  //   current one (set per line)
    std::int32_t lineCount = 0;    // bit 0: direction of the next line
};

// The record every slot hangs off (named as the line functions know it).
struct EDDATA {
    BH13Slot slots[kBH13Slots];
    std::int16_t thresholdBase = 0;
    std::int16_t noiseSplit = 0;
    std::uint8_t shiftHigh = 0;
    std::uint8_t shiftLow = 0;
    std::int32_t splitChannel = 0;  // first white channel
};

struct BH13State {
    EDDATA data;
    std::uint8_t doubleWidth = 0;  // each input pixel gives two dots
    std::int32_t dots = 0;         // W': dots per line the rows are made for
};

// The slot of channel c (0..6): the white channel always has slot 6; with
// fewer than six colour channels slots 4 and 5 stay unused.
int BH13SlotOfChannel(std::int32_t splitChannel, int channel);

// A state from the given parameters and matrices; null when memory runs out
// or the width is not usable.
BH13State* MakeBH13State(const BH13Params& params, const BH13Matrices& matrices,
                         std::uint8_t doubleWidth, int width, int splitChannel);

// Row slot written by a line of the given ring, and where the previous and
// the one before lie relative to it.
struct BH13RingRows {
    std::int32_t current;
    std::int32_t prevOffset;
    std::int32_t prev2Offset;
};
BH13RingRows BH13RowsOfRing(std::int32_t ring);

}  // namespace rasterprep
