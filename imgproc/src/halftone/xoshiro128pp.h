// xoshiro128++: four 32-bit words of state, one 32-bit number per step.
#pragma once

#include <bit>
#include <cstdint>

namespace rasterprep {

struct XoshiroState {
    std::uint32_t s0;
    std::uint32_t s1;
    std::uint32_t s2;
    std::uint32_t s3;

    bool operator==(const XoshiroState&) const = default;
};

// The words the library starts with.
inline constexpr XoshiroState kXoshiroInitial = {0x8764000Bu, 0xF542D2D3u, 0x6FA035C3u,
                                                 0x77F2DB5Bu};

inline std::uint32_t XoshiroNext(XoshiroState& s) {
    const std::uint32_t result = std::rotl(s.s0 + s.s3, 7) + s.s0;
    const std::uint32_t t = s.s1 << 9;
    s.s2 ^= s.s0;
    s.s3 ^= s.s1;
    s.s1 ^= s.s2;
    s.s0 ^= s.s3;
    s.s2 ^= t;
    s.s3 = std::rotl(s.s3, 11);
    return result;
}

}  // namespace rasterprep
