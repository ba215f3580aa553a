// The two threshold tables that screen the finishing-fluid plane into its
// outputs A and B: 128 x 128 thresholds each, row after row, every one of
// 0-16383 exactly once, spread as blue noise. Made by imgproc/tablegen/fluidgen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rasterprep {

inline constexpr std::size_t kFluidTableSide = 128;
inline constexpr std::size_t kFluidTableSize = kFluidTableSide * kFluidTableSide;

extern const std::array<std::int16_t, kFluidTableSize> kFluidTableA;
extern const std::array<std::int16_t, kFluidTableSize> kFluidTableB;

}  // namespace rasterprep
