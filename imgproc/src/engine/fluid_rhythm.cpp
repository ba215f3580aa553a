#include "engine/fluid_rhythm.h"

namespace rasterprep {

FluidRhythm FluidRhythmOf(const YMWhiteParam& white, const YMJobParam& job, std::int32_t yMode) {
    const bool fine = white.whiteUsed != 0 && job.finishingFluid > 2;
    if (yMode == 3) return fine ? FluidRhythm{1, 2} : FluidRhythm{1, 4};
    if (yMode == 4) return fine ? FluidRhythm{2, 3} : FluidRhythm{1, 3};
    return fine ? FluidRhythm{1, 1} : FluidRhythm{1, 2};
}

}  // namespace rasterprep
