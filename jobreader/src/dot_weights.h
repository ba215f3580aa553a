// The ink a raster data byte puts down, in plane units (2048 for a full
// byte): for 1-bit dots 256 per set bit, for 2-bit dots 512 / 3 per dot level.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace ympreader {

using DotWeightTable = std::array<std::uint16_t, 256>;

constexpr DotWeightTable MakeDotWeights(int dotMode) {
    DotWeightTable t{};
    for (unsigned b = 0; b < 256; ++b) {
        if (dotMode == 0) {
            t[b] = static_cast<std::uint16_t>(256 * std::popcount(b));
        } else {
            const unsigned s = (b & 3) + ((b >> 2) & 3) + ((b >> 4) & 3) + ((b >> 6) & 3);
            t[b] = static_cast<std::uint16_t>(512 * s / 3);
        }
    }
    return t;
}

inline constexpr DotWeightTable kOneBitWeights = MakeDotWeights(0);
inline constexpr DotWeightTable kTwoBitWeights = MakeDotWeights(1);

constexpr const DotWeightTable& DotWeights(int dotMode) {
    return dotMode == 0 ? kOneBitWeights : kTwoBitWeights;
}

}  // namespace ympreader
