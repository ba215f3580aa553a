// The parameters of a six-neighbour error-diffusion state: eight per channel
// slot and four shared ones, from a table file or built in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rasterprep {

inline constexpr std::size_t kBH13Slots = 7;

// In the order of a table file line.
struct BH13SlotParams {
    std::int16_t thresholdLarge = 0;
    std::int16_t thresholdMedium = 0;
    std::int16_t thresholdSmall = 0;
    std::int16_t dotValueLarge = 0;
    std::int16_t dotValueMedium = 0;
    std::int16_t dotValueSmall = 0;
    std::int16_t blankThreshold = 0;
    std::int16_t blankCut = 0;
};

struct BH13Params {
    std::array<BH13SlotParams, kBH13Slots> slots{};
    std::int16_t thresholdBase = 0;  // added to the threshold in its high branch
    std::int16_t noiseSplit = 0;     // threshold-matrix value that selects the branch
    std::uint8_t shiftHigh = 0;      // right shift of the matrix value, high branch
    std::uint8_t shiftLow = 0;       //   and low branch
};

// One bit per dot without a table file: every slot 0,0,0,1023,1023,1023,0,388
// with 128,80,3,5.
BH13Params BuiltInBH13Params();

// Reads a table file (.ymbh) into `params`, which start all zero. False only
// when the file cannot be opened.
bool ReadBH13TableFile(std::string_view ansiPath, BH13Params& params);

}  // namespace rasterprep
