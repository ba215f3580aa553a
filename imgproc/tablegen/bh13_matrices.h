// The two 256 x 256 matrices of the six-neighbour error diffusions: the
// pattern matrix (where a dot may be forced) and the threshold matrix.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tablegen {

inline constexpr std::size_t kBH13Side = 256;
inline constexpr std::size_t kBH13Size = kBH13Side * kBH13Side;

// Pattern matrix: each 16 x 16 tile holds one entry below 2 (0 and 1
// alternate from tile to tile like a checkerboard) and two entries of 2;
// every value 3..255 occurs 256 times.
inline constexpr std::size_t kPatternTile = 16;
inline constexpr std::int32_t kPatternHigh = 255;
inline constexpr std::array<std::int32_t, 16> kPatternRow0 = {122, 251, 26,  224, 122, 219, 145, 104,
                                                              149, 92,  10,  180, 38,  143, 103, 157};

// Threshold matrix: every value of -256..255 128 times, except
// kThresholdShifted values of noiseSplit..255 that occur once less and as
// many values below noiseSplit that occur once more.
inline constexpr std::int32_t kThresholdLow = -256;
inline constexpr std::int32_t kThresholdHigh = 255;
inline constexpr std::int32_t kThresholdRepeat = 128;
inline constexpr std::int32_t kThresholdSplit = 80;
inline constexpr std::int32_t kThresholdShifted = 20;
inline constexpr std::array<std::int32_t, 16> kThresholdRow0 = {-92, 85,   -47, -1,  -12, -230, 222, -104,
                                                                55,  -121, -150, 194, 27,  -61, 52,  -248};
inline constexpr std::array<std::int32_t, 8> kThresholdRow255 = {152, -5, -25, 104, -222, 254, -208, -12};

// Row-major, kBH13Size entries each.
std::vector<std::int32_t> MakeBH13PatternMatrix();
std::vector<std::int32_t> MakeBH13ThresholdMatrix();

// The whole generated source file of both matrices, byte for byte.
std::string BH13MatricesSource();

}  // namespace tablegen
