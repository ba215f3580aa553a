// Brightness: built-in tone rows, blended for the level, give the control
// points that remap the grid and the curve kept for the black-only lookup.
#pragma once

#include <array>
#include <cstdint>

#include "lut/color_lut.h"

namespace rasterprep {

inline constexpr int kBrightnessPoints = 17;

// The new coordinate (a byte) of each grid point of an axis at `level`
// (1..40).
std::array<std::uint8_t, kBrightnessPoints> BrightnessControlPoints(int level);

// The brightness curve at `level` (1..40), on the quarter scale.
ToneCurve BrightnessCurve(int level);

}  // namespace rasterprep
