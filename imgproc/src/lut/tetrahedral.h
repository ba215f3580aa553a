// The interpolation kernel of the lookup table: one RGB pixel to n channel
// values, shared by the single-pixel entry point and the line lookups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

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

// The corners a pixel of one weight entry reads, laid out for the kernel:
// the corners with a non-zero weight in ascending corner order (as grid
// point offsets), padded to four with corner 0 at weight 0, so that every
// pixel takes the same four steps and no loop count depends on the pixel.
// A zero weight adds 0 to the sums, which leaves them as they were.
//
// The division by the entry's divisor is a multiplication by
// m = ceil(2^47 / d) and a shift by 47. With n = q d + r the sum and
// e = m d - 2^47 (0 <= e < d), n m / 2^47 = q + r / d + n e / (d 2^47); a sum
// is a weighted mean of 16-bit values, so n <= 65535 d, and with
// d <= 43690, n e < 65535 x 43690^2 < 2^47: the last term stays below 1 / d
// and the shifted product is exactly q. n m < 65535 x 2^47 + 65535 d fits 64
// bits.
struct Tetrahedron {
    std::uint16_t offset[4];
    std::uint16_t weight[4];
    std::uint32_t reciprocal;
};

inline constexpr int kReciprocalShift = 47;

struct TetrahedronTable {
    std::array<Tetrahedron, kWeightEntries> entries;
};

constexpr TetrahedronTable MakeTetrahedronTable() {
    TetrahedronTable table{};
    for (int index = 0; index < kWeightEntries; ++index) {
        const WeightEntry& weights = kWeights.entries[static_cast<std::size_t>(index)];
        Tetrahedron& t = table.entries[static_cast<std::size_t>(index)];
        // A table with more than four corners to an entry, or a divisor
        // outside the bounds of the reciprocal's proof (above 32768 so that
        // m fits 32 bits), does not compile.
        int used = 0;
        for (int k = 0; k < kCorners; ++k) {
            if (weights.weight[k] == 0) continue;
            if (used == 4) throw "more than four corners";
            t.offset[used] = static_cast<std::uint16_t>(kCornerPointOffset[k]);
            t.weight[used] = weights.weight[k];
            ++used;
        }
        if (weights.divisor <= 32768 || weights.divisor > 43690) throw "divisor out of bounds";
        const std::uint64_t d = weights.divisor;
        t.reciprocal = static_cast<std::uint32_t>(((std::uint64_t{1} << kReciprocalShift) + d - 1) / d);
    }
    return table;
}

inline constexpr TetrahedronTable kTetrahedra = MakeTetrahedronTable();

// The four corners' sums of every channel, divided down. Sums in 32 bits:
// at most 43690 x 65535. The channels are spelled out through the index
// pack, so that every sum stays in a register.
template <int kChannels, std::size_t... kChannel>
inline void InterpolateChannels(const Tetrahedron& t, const std::uint16_t* base,
                                std::uint16_t* out, std::index_sequence<kChannel...>) {
    const std::uint16_t* c0 = base + t.offset[0] * kChannels;
    const std::uint16_t* c1 = base + t.offset[1] * kChannels;
    const std::uint16_t* c2 = base + t.offset[2] * kChannels;
    const std::uint16_t* c3 = base + t.offset[3] * kChannels;
    const std::uint32_t w0 = t.weight[0], w1 = t.weight[1], w2 = t.weight[2], w3 = t.weight[3];
    ((out[kChannel] = static_cast<std::uint16_t>(
          (std::uint64_t{w0 * c0[kChannel] + w1 * c1[kChannel] + w2 * c2[kChannel] +
                         w3 * c3[kChannel]} *
           t.reciprocal) >>
          kReciprocalShift)),
     ...);
}

// The channel values of (r, g, b) from `grid` (kChannels per point, 1..7).
template <int kChannels>
inline void InterpolatePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint16_t* out,
                             const std::uint16_t* grid) {
    static_assert(kChannels >= 1 && kChannels <= 7);
    const AxisPosition pr = PositionOf(r);
    const AxisPosition pg = PositionOf(g);
    const AxisPosition pb = PositionOf(b);
    const Tetrahedron& t =
        kTetrahedra.entries[static_cast<std::size_t>(WeightIndex(pr.fraction, pg.fraction, pb.fraction))];
    const int basePoint = (pr.cell * kFractionSteps + pg.cell) * kFractionSteps + pb.cell;
    const std::uint16_t* base = grid + static_cast<std::ptrdiff_t>(basePoint) * kChannels;
    InterpolateChannels<kChannels>(t, base, out, std::make_index_sequence<kChannels>{});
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
