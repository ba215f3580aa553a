// The plane ranges a line is halftoned in: each range is one call of the
// halftone engine, and in a band each worker range has its own thread.
#pragma once

#include <array>
#include <cstdint>

namespace rasterprep {

struct PlaneRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// Range slots in plane order. The first three are the worker ranges of a
// band; the white range runs on the calling thread.
enum HalftoneRangeSlot : std::int32_t {
    kRangeColourLow = 0,   // planes 0-1
    kRangeColourHigh = 1,  // planes 2-3
    kRangeSpecial = 2,     // planes 4-5
    kRangeWhite = 3,       // the white plane
    kRangeSlots = 4,
};

struct HalftoneRanges {
    std::array<PlaneRange, kRangeSlots> range{};
    std::array<bool, kRangeSlots> used{};
};

// Colour: planes 0-1 and 2-3; special inks: 4-5; white: (planes - 1) to
// `channels`, which is the single white plane 4 or 6.
HalftoneRanges PlanHalftoneRanges(bool colour, bool special, bool white, std::int32_t planes,
                                  std::int32_t channels);

}  // namespace rasterprep
