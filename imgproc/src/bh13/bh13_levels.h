// Input levels (16-bit, full ink at 0xFF00) as dot levels 0..1023.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rasterprep {

inline constexpr std::int16_t kBH13FullDot = 1023;

// d = round(M x 1023 / 0xFF00), halves up, for every 16-bit input: levels
// above 0xFF00 (which calibration curves can produce) give full ink.
extern const std::array<std::int16_t, 65536> BH13DotLevels;

inline std::int16_t BH13DotLevel(std::uint16_t level) { return BH13DotLevels[level]; }

}  // namespace rasterprep
