// Byte-order stores of the job language: payload numbers are big-endian, the
// job stamp and the settings time little-endian. Numbers too large for a
// field saturate instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

namespace rasterprep {

inline void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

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
