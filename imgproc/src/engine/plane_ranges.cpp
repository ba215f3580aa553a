/*
 * Fills the four slots with the fixed pairs 0-1, 2-3 and 4-5 and the white range (planes - 1) to
 * channels, each marked used by its own flag; unused slots still get their range.
 */
#include "engine/plane_ranges.h"

namespace rasterprep {

HalftoneRanges PlanHalftoneRanges(bool colour, bool special, bool white, std::int32_t planes,
                                  std::int32_t channels) {
    HalftoneRanges plan;
    plan.range[kRangeColourLow] = {0, 1};
    plan.range[kRangeColourHigh] = {2, 3};
    plan.range[kRangeSpecial] = {4, 5};
    plan.range[kRangeWhite] = {planes - 1, channels};
    plan.used[kRangeColourLow] = colour;
    plan.used[kRangeColourHigh] = colour;
    plan.used[kRangeSpecial] = special;
    plan.used[kRangeWhite] = white;
    return plan;
}

}  // namespace rasterprep
