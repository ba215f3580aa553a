// Curve arithmetic of the calibration set: the 256-entry curves of the file
// expanded to one entry per 12-bit ink value, the white curve blended for the
// white level, floored and normalised, and the gamma bend of an ink curve.
#pragma once

#include <array>
#include <cstdint>

#include "colourfiles/calibration.h"

namespace rasterprep {

// A curve as the file holds it: entry i is the output for the 12-bit input 16 x i.
using RawCurve = std::array<std::uint16_t, 256>;
using ExpandedCurve = std::array<std::uint16_t, kCalibrationEntries>;

// Linear interpolation between the file's entries: entry e (< 4080) lies f/16
// of the way from raw[e/16] to raw[e/16 + 1] (f = e mod 16), truncated;
// entry 4080 is raw[255].
void ExpandCurve(const RawCurve& raw, ExpandedCurve& out);

// The white curve for `level` from the curves of the levels 0, 10, 20, 30 and
// 40: the two neighbouring curves weighted by distance, truncated. Levels
// above 40 take the level-0 curve; below 0 the first pair is extrapolated and
// held within 0..65535.
RawCurve BlendWhiteCurves(const std::array<RawCurve, 5>& curves, int level);

// Raises every entry below `floor` to it.
void ApplyWhiteFloor(ExpandedCurve& curve, std::uint16_t floor);

// Scales the white curve so that the input 254 (entry 4064) gives full ink:
// entries below 4064 become entry x 65280 / entry 4064 (held at 65535 for a
// curve that falls back), 4064..4079 become 65280, entry 4080 stays. A curve
// that is 0 at 4064 is left alone.
void NormaliseWhiteCurve(ExpandedCurve& curve);

// Bends an ink curve by the gamma exponent g (finite, > 0): the interior
// entries j = 1..254 first take raw[trunc(255 x (j/255)^(1/g))], then each is
// replaced by the mean of its two new neighbours. The end entries stay. An
// exponent of exactly 1 leaves the curve as it is.
void ApplyGammaToCurve(RawCurve& raw, double g);

}  // namespace rasterprep
