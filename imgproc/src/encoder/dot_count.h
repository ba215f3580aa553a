// Dot counting of plane lines for the page's dot count records.
#pragma once

#include <cstdint>
#include <span>

#include "stages/job_writer.h"

namespace rasterprep {

// Counter groups of an encoder (three counters each: large, medium, small).
inline constexpr std::int32_t kWhiteDotGroup = 6;
inline constexpr std::int32_t kFluidDotGroupA = 8;
inline constexpr std::int32_t kFluidDotGroupB = 9;

struct DotSizes {
    std::uint64_t large = 0;
    std::uint64_t medium = 0;
    std::uint64_t small = 0;
};

// 2-bit dots, four per byte: fields of 3 are large, 2 medium, 1 small.
DotSizes CountTwoBitDots(std::span<const std::uint8_t> line);

// 1-bit dots: every set bit is a large dot.
DotSizes CountOneBitDots(std::span<const std::uint8_t> line);

// Adds to counter group `group`, holding each counter at INT32_MAX.
void AddDots(DotCounters& counts, std::int32_t group, const DotSizes& dots);

}  // namespace rasterprep
