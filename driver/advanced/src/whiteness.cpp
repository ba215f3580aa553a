/*
 * Works out the minimum-whiteness slider's range from SetupMode and Special, clamps positions into
 * it, and places its tick labels.
 */
#include "whiteness.h"

#include <algorithm>

namespace advdlg {

WhitenessRange MinimumWhitenessRange(std::uint32_t setupMode, bool special) {
    return WhitenessRange{(setupMode & kSetupModeWhitenessZero) != 0 ? 0 : 1, special ? 6 : 2};
}

int ClampToRange(int value, const WhitenessRange& range) { return std::clamp(value, range.low, range.high); }

int TickX(int k, const WhitenessRange& range, int x0, int x6) {
    const int span = range.high - range.low;
    // With low equal to high there is no span, so the single label sits at x0.
    if (span <= 0) {
        return x0;
    }
    return x0 + (k - range.low) * (x6 - x0) / span;
}

}  // namespace advdlg
