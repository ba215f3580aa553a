// The read-only tables of the two-neighbour error diffusions, shared by both
// families: the threshold noise that each mid-level dot reads at its running
// noise index, and the seed residuals that fill a fresh channel record (and,
// in the fixed family, restart the residual of every white dot). The values
// are generated; see imgproc/tablegen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rasterprep {

inline constexpr std::size_t kThresholdNoiseSize = 4096;
inline constexpr std::size_t kResidualSeedsSize = 256;

// 8-bit thresholds: 2869 entries of 2, the other 1227 in 94..222.
extern const std::array<std::uint8_t, kThresholdNoiseSize> ThresholdNoise;
// Seed residuals in 8-bit steps, -45..6.
extern const std::array<std::int16_t, kResidualSeedsSize> ResidualSeeds;

// The tables a state and its kernels work with; tests may bring their own.
struct ErrdiffTables {
    const std::array<std::uint8_t, kThresholdNoiseSize>& noise;
    const std::array<std::int16_t, kResidualSeedsSize>& seeds;
};

const ErrdiffTables& BuiltInErrdiffTables();

}  // namespace rasterprep
