// The interpolation kernel of the lookup table: one RGB pixel to n channel
// values, shared by the single-pixel entry point and the line lookups.
#pragma once

#include <bit>
#include <cstdint>

#include "lut/lut_weights.h"

namespace rasterprep::lut {

// Grid points between a cell's corner k and its base point: one step of blue
// is 1 point, of green 17, of red 289; in the corner order of the weights.
inline constexpr int kCornerPointOffset[kCorners] = {0, 17, 1, 18, 289, 306, 290, 307};

// Cell and fraction of one input byte. Grid point k stands for 16 k (k < 16)
// and point 16 for 255, so 240..254 fall at fractions 0..14 of the last cell
// and 255 is its far corner (fraction 16); fraction 15 never occurs.
struct AxisPosition {
    int cell;
    int fraction;
};

constexpr AxisPosition PositionOf(std::uint8_t v) {
    if (v == 255) return {15, 16};
    return {v >> 4, v & 15};
}

// The channel values of (r, g, b) from `grid` (kChannels per point, 1..7).
// Sums in 32 bits: at most 43690 x 65535 per corner, four corners. The
// channel count is a template argument so that the per-corner loop unrolls.
template <int kChannels>
inline void InterpolatePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint16_t* out,
                             const std::uint16_t* grid) {
    static_assert(kChannels >= 1 && kChannels <= 7);
    const AxisPosition pr = PositionOf(r);
    const AxisPosition pg = PositionOf(g);
    const AxisPosition pb = PositionOf(b);
    const int weightIndex = WeightIndex(pr.fraction, pg.fraction, pb.fraction);
    const WeightEntry& entry = kWeights.entries[weightIndex];
    const int basePoint = (pr.cell * kFractionSteps + pg.cell) * kFractionSteps + pb.cell;
    const std::uint16_t* base = grid + static_cast<std::ptrdiff_t>(basePoint) * kChannels;

    std::uint32_t acc[kChannels] = {};
    for (unsigned mask = kWeights.cornerMask[weightIndex]; mask != 0; mask &= mask - 1) {
        const int k = std::countr_zero(mask);
        const std::uint32_t w = entry.weight[k];
        const std::uint16_t* corner = base + kCornerPointOffset[k] * kChannels;
        for (int c = 0; c < kChannels; ++c) acc[c] += w * corner[c];
    }
    for (int c = 0; c < kChannels; ++c) out[c] = static_cast<std::uint16_t>(acc[c] / entry.divisor);
}

// Calls `f.template operator()<n>()` with the channel count as a constant;
// false for a count outside 1..7.
template <typename F>
inline bool WithChannelCount(int n, F&& f) {
    switch (n) {
        case 1: f.template operator()<1>(); return true;
        case 2: f.template operator()<2>(); return true;
        case 3: f.template operator()<3>(); return true;
        case 4: f.template operator()<4>(); return true;
        case 5: f.template operator()<5>(); return true;
        case 6: f.template operator()<6>(); return true;
        case 7: f.template operator()<7>(); return true;
        default: return false;
    }
}

}  // namespace rasterprep::lut
