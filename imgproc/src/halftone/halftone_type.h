// The halftone algorithms a job can choose. The engine's result codes are
// in imgproc/rasterprep_codes.h.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

// The print record's halftoneType.
enum HalftoneType : std::int32_t {
    RandomThreshold = 0,  // random threshold dither, 1 bit per dot
    From2_Mirelda = 1,    // fixed two-neighbour error diffusion, 1 bit per dot
    From_BH13v2 = 2,      // six-neighbour error diffusion, 1 bit per dot
    From_BH13v4 = 3,      // six-neighbour error diffusion, 2 bits per dot
    PassThrough4 = 4,     // top bits of each level as a 2-bit dot code
    BH13Switch = 5,       // BH13v4 on the colour ranges, BH13v2 on the white one
    From2_Variable = 6,   // level-dependent two-neighbour error diffusion, 1 bit per dot
};

inline constexpr std::int32_t kHalftoneTypeCount = 7;
// An engine serves at most this many channels: the print modes use up to
// seven planes, and the error-diffusion states hold seven channel records.
inline constexpr std::int32_t kHalftoneMaxPlanes = 7;

}  // namespace rasterprep
