// Page totals of the dot counts and the ink values derived from them, for
// the dot count records of the page end.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "stages/job_writer.h"

namespace rasterprep {

// Counter groups of a plane encoder: 0-3 colour (black, yellow, cyan,
// magenta), 4-5 special inks, 6 white (7 never filled), 8-9 the two outputs
// of the finishing-fluid plane; each holds large, medium and small dots.
inline constexpr int kDotGroupCount = 10;
enum DotSize { kLargeDots = 0, kMediumDots = 1, kSmallDots = 2 };
using DotGroup = std::array<std::uint64_t, 3>;
using DotTotals = std::array<DotGroup, kDotGroupCount>;

// total[k] = sum over the blocks of trunc(float(repeats * count[k]) * weight),
// the weight 1 except for the white groups 6 and 7, where it grows with the
// block's pass variant (1, 1.125, 1.25, 1.375, 1.5). The product is formed in
// 64 bits before the single-precision step; negative counts and repeats count
// as 0, and a block without counters adds nothing.
DotTotals PageDotTotals(std::span<const BlockDots> blocks);

// Ink value of every group in single precision, by the resolution across the
// line (xMode 3 has its own weights per group family); the white groups
// divided by 0.95 when the white margin is on.
std::array<float, kDotGroupCount> InkValues(const DotTotals& totals, std::int32_t xMode,
                                            std::int32_t whiteMargin);

// 0 for a sum of 0, else trunc((sum + a + 5) / 10), at most 0xFFFFFFFF.
std::uint32_t InkTotal(float sum, float a);

}  // namespace rasterprep
