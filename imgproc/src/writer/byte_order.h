// Byte-order stores of the job language: payload numbers are big-endian, the
// job stamp and the settings time little-endian. Numbers too large for a
// field saturate instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

#include "joblang/joblang.h"

namespace rasterprep {

using joblang::PutBe16;
using joblang::PutBe32;
using joblang::PutLe32;

// A count held in 64 bits, stored in a 32-bit field: at most 0xFFFFFFFF.
inline std::uint32_t Saturate32(std::uint64_t v) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v > kMax ? kMax : v);
}

// The low byte of a 32-bit field, as the payload tables name it.
inline std::uint8_t Low8(std::int32_t v) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v));
}

}  // namespace rasterprep
