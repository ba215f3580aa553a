// How much finishing fluid each pixel gets: the ink of the pixel through the
// ink curve, scaled to the fluid level of the curve id.
#pragma once

#include <cstdint>
#include <span>

#include "encoder/ink_curve.h"
#include "lines/line_set.h"

namespace rasterprep {

inline constexpr std::uint16_t kFullInk = 0xFF00;

// Curve ids with a fluid level.
constexpr bool ValidFluidCurveId(std::int32_t curveId) { return curveId >= 0 && curveId <= 3; }

// The level m the curve's percentages refer to: {0, 13056, 19584, 26112}
// without white, {0, 32640, 65280, 65280} with white. `curveId` is 0-3.
std::int32_t FluidLevel(bool whiteUsed, std::int32_t curveId);

// The white plane's weight by the block's pass variant: 1, 1.125, 1.25,
// 1.375, 1.5 (1 outside 0-4).
float FluidWhiteWeight(std::int32_t passVariant);

// The fluid for an ink value v (0 gives 0). The curve is read between its
// points k = v >> 12 and k + 1 at f = (v >> 8) & 15 sixteenths:
//   t = trunc(curve[k] + float((curve[k+1] - curve[k]) * f) * 0.0625)
//   amount = trunc(float(t * level) / 100), held to 0 - 65280.
std::uint16_t FluidAmount(std::uint32_t v, const InkCurve& curve, std::int32_t level);

// The amounts of one 16-bit line into `out` (one per pixel, out.size() of
// them). Without white, v is the largest value of the pixel over all plane
// lines; with white, the value of the last plane line times `whiteWeight`,
// held to 65280.
void FluidAmounts(const LineRecord& line, bool whiteUsed, float whiteWeight, const InkCurve& curve,
                  std::int32_t level, std::span<std::uint16_t> out);

}  // namespace rasterprep
