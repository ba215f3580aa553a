// The random threshold dither: each level is compared with a fresh 14-bit
// random number, so a dot prints with probability level / 16384 (level 0
// never, 0x4000 and above always). The numbers are xoshiro128++ draws from a
// generator of their own for every channel line: seeded from the line's
// place on the page and its channel, so the dots depend on nothing else:
// not on the band height, the threads, the other channels or the pages
// before.
#pragma once

#include <array>
#include <cstdint>

#include "halftone/halftone_type.h"
#include "halftone/xoshiro128pp.h"

namespace rasterprep {

struct RandomThresholdState {
    std::int32_t doubleWidth;  // 1: every level gives two dots
    // The line calls so far of each channel, blank lines included: the
    // place on the page of that channel's next line (every raster line of a
    // page makes one call for each channel, in order). Each count is only
    // written by the calls of its own channel range.
    std::array<std::int64_t, kHalftoneMaxPlanes> lines{};
};

// The generator of line `line` (from 0, on the page) of channel `channel`:
// the library's initial words, XORed with a mix of the two, so that line 0
// of channel 0 draws the initial sequence itself.
XoshiroState RandomThresholdGenerator(std::int32_t channel, std::int64_t line);

// Screens channels first..last of one line, the next line of each: channel
// c reads `width` levels from in[c] and writes ceil(W' / 8) bytes to out[c],
// W' = width, or 2 x width in double width. Calls for disjoint channel
// ranges may run at once.
void RandomThresholdLine(RandomThresholdState& state, const std::uint16_t* const* in,
                         std::uint8_t* const* out, std::int32_t width, std::int32_t first,
                         std::int32_t last);

// A blank line: channels first..last move on by one line, drawing nothing.
void RandomThresholdSkipLine(RandomThresholdState& state, std::int32_t first, std::int32_t last);

// Back to the page's first line (the state after creation).
void ResetRandomThreshold(RandomThresholdState& state);

}  // namespace rasterprep
