// Blending the five level curves of an adjustment file (levels 0, 10, 20, 30
// and 40) into the curve of one level.
#pragma once

#include <array>

#include "lut/color_lut.h"

namespace rasterprep {

// curves[j] stands for level 10 j. Between two of them the blend is linear
// in integers, truncating toward zero; levels below 10 (negative ones too)
// use curves 0 and 1, levels above 30 (above 40 too) curves 3 and 4, so
// levels outside 0..40 extrapolate. Values keep their low 16 bits.
ToneCurve BlendLevelCurves(const std::array<ToneCurve, 5>& curves, int level);

}  // namespace rasterprep
