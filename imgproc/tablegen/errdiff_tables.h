// The two tables of the serpentine error diffusions: the threshold noise
// (4096 bytes) and the seed residuals (256 values).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tablegen {

inline constexpr std::size_t kNoiseSize = 4096;
inline constexpr std::size_t kSeedsSize = 256;

// What the noise table must be made of.
inline constexpr std::int32_t kNoiseFloor = 2;      // the common entry
inline constexpr std::int32_t kNoiseTwos = 2869;    // entries of kNoiseFloor
inline constexpr std::int32_t kNoiseLow = 94;       // the other entries lie in
inline constexpr std::int32_t kNoiseHigh = 222;     //   kNoiseLow..kNoiseHigh,
inline constexpr std::int32_t kNoiseMinRepeat = 9;  //   each value 9 or 10 times
inline constexpr std::int32_t kNoiseMaxRun = 3;     // longest run of non-floor entries
inline constexpr std::array<std::int32_t, 16> kNoiseHead = {2, 2, 2, 2, 2,   2, 2,   221,
                                                            2, 2, 2, 2, 111, 2, 160, 171};
inline constexpr std::array<std::int32_t, 13> kNoiseTail = {127, 2, 2, 2, 2, 144, 2,
                                                            2,   2, 2, 2, 2, 2};

// What the seed table must be made of.
inline constexpr std::int32_t kSeedLow = -45;
inline constexpr std::int32_t kSeedHigh = 6;
inline constexpr std::int32_t kSeedSum = -3201;
inline constexpr std::array<std::int32_t, 16> kSeedHead = {1, 4, -3, -10, -15, -36, -15, -26,
                                                           3, 0, 3,  -12, -25, -25, -25, -13};

std::vector<std::int32_t> MakeThresholdNoise();
std::vector<std::int32_t> MakeResidualSeeds();

// The whole generated source file of both tables, byte for byte.
std::string ErrdiffTablesSource();

}  // namespace tablegen
