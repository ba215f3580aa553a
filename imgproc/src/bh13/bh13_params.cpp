/*
 * Builds the parameters used when no table file is given.
 */
#include "bh13/bh13_params.h"

namespace rasterprep {

BH13Params BuiltInBH13Params() {
    BH13Params params;
    // Every slot is the same: large dot worth 1023, blank cut 388.
    params.slots.fill(BH13SlotParams{0, 0, 0, 1023, 1023, 1023, 0, 388});
    params.thresholdBase = 128;
    params.noiseSplit = 80;
    params.shiftHigh = 3;
    params.shiftLow = 5;
    return params;
}

}  // namespace rasterprep
