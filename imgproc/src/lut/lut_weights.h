// The interpolation weights of the lookup table, built at compile time.
//
// A pixel falls into a grid cell at fractions (fR, fG, fB), each 0..16 in
// sixteenths of the cell. Tetrahedral interpolation uses four of the cell's
// eight corners: order the axes by falling fraction fa >= fb >= fc and walk
// from corner (0,0,0) by setting axis a, then b, then c. The corners passed
// get the weights
//     (0,0,0): 16 - fa,  {a}: fa - fb,  {a,b}: fb - fc,  (1,1,1): fc
// which sum to 16. Tied fractions make a step's weight 0, so it does not
// matter which of the tied orders is taken.
//
// The weights are held in fixed point, w sixteenths as (8192 w - 1) / 3
// (a full weight of 16 is 43690), and each entry carries the sum of its
// weights as the divisor, so rounding in the weights never biases a result by
// more than one unit.
#pragma once

#include <array>
#include <cstdint>

namespace rasterprep::lut {

inline constexpr int kFractionSteps = 17;  // fractions 0..16
inline constexpr int kCorners = 8;

// Corner k of a cell, as offsets (red, green, blue):
// (0,0,0), (0,1,0), (0,0,1), (0,1,1), (1,0,0), (1,1,0), (1,0,1), (1,1,1).
// So the corner index is 4 x red + 2 x blue + green.
inline constexpr int kCornerRed = 4;
inline constexpr int kCornerBlue = 2;
inline constexpr int kCornerGreen = 1;

struct WeightEntry {
    std::uint16_t divisor;
    std::uint16_t weight[kCorners];
};
static_assert(sizeof(WeightEntry) == 9 * sizeof(std::uint16_t));

// Fixed-point weight of w sixteenths.
constexpr std::uint16_t FixedWeight(int sixteenths) {
    return sixteenths > 0 ? static_cast<std::uint16_t>((8192 * sixteenths - 1) / 3) : 0;
}

constexpr WeightEntry MakeWeightEntry(int fr, int fg, int fb) {
    struct Axis {
        int fraction;
        int bit;
    };
    Axis axes[3] = {{fr, kCornerRed}, {fg, kCornerGreen}, {fb, kCornerBlue}};
    // Three-element sort by falling fraction.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2 - i; ++j) {
            if (axes[j].fraction < axes[j + 1].fraction) {
                const Axis t = axes[j];
                axes[j] = axes[j + 1];
                axes[j + 1] = t;
            }
        }
    }
    const Axis a = axes[0], b = axes[1], c = axes[2];
    WeightEntry entry{};
    entry.weight[0] = FixedWeight(16 - a.fraction);
    entry.weight[a.bit] = FixedWeight(a.fraction - b.fraction);
    entry.weight[a.bit | b.bit] = FixedWeight(b.fraction - c.fraction);
    entry.weight[kCorners - 1] = FixedWeight(c.fraction);
    int sum = 0;
    for (std::uint16_t w : entry.weight) sum += w;
    entry.divisor = static_cast<std::uint16_t>(sum);
    return entry;
}

constexpr int WeightIndex(int fr, int fg, int fb) {
    return (fr * kFractionSteps + fg) * kFractionSteps + fb;
}

inline constexpr int kWeightEntries = kFractionSteps * kFractionSteps * kFractionSteps;

struct WeightTable {
    std::array<WeightEntry, kWeightEntries> entries;
    // Bit k set when corner k has a non-zero weight: the corners a pixel reads.
    std::array<std::uint8_t, kWeightEntries> cornerMask;
};

constexpr WeightTable MakeWeightTable() {
    WeightTable table{};
    for (int fr = 0; fr < kFractionSteps; ++fr) {
        for (int fg = 0; fg < kFractionSteps; ++fg) {
            for (int fb = 0; fb < kFractionSteps; ++fb) {
                const int index = WeightIndex(fr, fg, fb);
                table.entries[index] = MakeWeightEntry(fr, fg, fb);
                std::uint8_t mask = 0;
                for (int k = 0; k < kCorners; ++k) {
                    if (table.entries[index].weight[k] != 0) mask |= static_cast<std::uint8_t>(1u << k);
                }
                table.cornerMask[index] = mask;
            }
        }
    }
    return table;
}

inline constexpr WeightTable kWeights = MakeWeightTable();

static_assert(kWeights.entries[WeightIndex(0, 0, 0)].divisor == 43690);
static_assert(kWeights.entries[WeightIndex(16, 16, 16)].weight[7] == 43690);
static_assert(kWeights.entries[WeightIndex(3, 5, 9)].divisor == 43688);

}  // namespace rasterprep::lut
