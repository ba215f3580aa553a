// The random threshold dither: each level is compared with a fresh 14-bit
// random number, so a dot prints with probability level / 16384 (level 0
// never, 0x4000 and above always). The numbers come from one xoshiro128++
// sequence for the whole process, which runs on across lines, pages and
// jobs and is never re-seeded.
#pragma once

#include <cstdint>

#include "halftone/xoshiro128pp.h"

namespace rasterprep {

struct RandomThresholdState {
    std::int32_t doubleWidth;  // 1: every level gives two dots
};

// Screens channels first..last of one line: channel c reads `width` levels
// from in[c] and writes ceil(W' / 8) bytes to out[c], W' = width, or 2 x
// width in double width. Safe to call from several threads at once: each
// channel line takes the process-wide words under a lock and stores them
// back before the next channel.
void RandomThresholdLine(const RandomThresholdState& state, const std::uint16_t* const* in,
                         std::uint8_t* const* out, std::int32_t width, std::int32_t first,
                         std::int32_t last);

// The process-wide words as they stand.
XoshiroState CurrentXoshiroState();

// Tests only: puts the process-wide words back to their initial values.
void ResetXoshiroStateForTesting();

}  // namespace rasterprep
