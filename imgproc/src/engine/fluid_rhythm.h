// How often the finishing-fluid plane goes out. Its lines are at 600 or 300
// dpi whatever the raster lines are, so it is sent on `count` of every
// `period` raster lines.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"

namespace rasterprep {

struct FluidRhythm {
    std::int32_t count = 1;
    std::int32_t period = 1;

    // Raster line n (n >= 0) carries a fluid line.
    bool Carries(std::int64_t n) const { return n % period < count; }
};

// 600-dpi fluid lines when white is used and the fluid amount is above 2,
// else 300 dpi; raster lines at 1200 dpi (y mode 3), 900 (4) or 600
// (any other mode).
FluidRhythm FluidRhythmOf(const YMWhiteParam& white, const YMJobParam& job, std::int32_t yMode);

}  // namespace rasterprep
