// The two 256 x 256 matrices of the six-neighbour error diffusions, row-major.
// The values are generated; see imgproc/tablegen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rasterprep {

inline constexpr std::size_t kBH13MatrixSide = 256;
inline constexpr std::size_t kBH13MatrixSize = kBH13MatrixSide * kBH13MatrixSide;

// 0..255. Only the small entries matter: a dot may be forced where the entry
// is below 2 (one bit per dot) or 0 (two bits per dot). Each 16 x 16 tile has
// one entry below 2 and two entries of 2.
extern const std::array<std::int16_t, kBH13MatrixSize> BH13PatternMatrix;
// -256..255, each value about 128 times; 43028 entries lie below 80.
extern const std::array<std::int16_t, kBH13MatrixSize> BH13ThresholdMatrix;

// The matrices a state is made from; tests may bring their own.
struct BH13Matrices {
    std::span<const std::int16_t, kBH13MatrixSize> pattern;
    std::span<const std::int16_t, kBH13MatrixSize> threshold;
};

BH13Matrices BuiltInBH13Matrices();

}  // namespace rasterprep
