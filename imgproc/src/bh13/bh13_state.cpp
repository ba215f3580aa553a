// Making, resetting and freeing the state of the six-neighbour error
// diffusions.
#include "bh13/bh13_state.h"

#include <limits>
#include <memory>
#include <new>

#include "halftone/errdiff_tables.h"

namespace rasterprep {

namespace {

// How each slot reads the stored matrices (the same for both): flipped
// left-right, top-bottom, or both (a half turn).
struct Orientation {
    bool mirrorX;
    bool mirrorY;
};
constexpr Orientation kOrientations[kBH13Slots] = {
    {false, false},  // slot 0: as stored
    {true, false},   // slot 1
    {false, true},   // slot 2
    {true, true},    // slot 3
    {true, true},    // slot 4
    {false, true},   // slot 5
    {true, false},   // slot 6
};

void Orient(std::span<const std::int16_t, kBH13MatrixSize> stored, Orientation o,
            std::vector<std::int16_t>& out) {
    constexpr std::size_t last = kBH13MatrixSide - 1;
    out.resize(kBH13MatrixSize);
    for (std::size_t y = 0; y < kBH13MatrixSide; ++y) {
        const std::size_t sy = o.mirrorY ? last - y : y;
        for (std::size_t x = 0; x < kBH13MatrixSide; ++x) {
            const std::size_t sx = o.mirrorX ? last - x : x;
            out[y * kBH13MatrixSide + x] = stored[sy * kBH13MatrixSide + sx];
        }
    }
}

// Starting residuals, by entry n of the whole buffer (all three rows) and
// j = n AND 255: slot 1 takes the seed residuals, slot 6 every second seed
// for j below 128 and 0 above; the other slots start at 0.
void Seed(int slot, std::vector<std::int16_t>& rows) {
    const auto& seeds = ResidualSeeds;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::size_t j = n & 255;
        if (slot == 1) {
            rows[n] = seeds[j];
        } else if (slot == 6) {
            rows[n] = j < 128 ? seeds[2 * j] : std::int16_t{0};
        } else {
            rows[n] = 0;
        }
    }
}

// The widest line whose rows still have int32 entry indices.
constexpr std::int64_t kMaxDots = std::numeric_limits<std::int32_t>::max() / kBH13Rows - 2 * kBH13Margin;

}  // namespace

int BH13SlotOfChannel(std::int32_t splitChannel, int channel) {
    static constexpr int kFourColour[kBH13Slots] = {0, 3, 1, 2, 6, 4, 5};
    static constexpr int kSixColour[kBH13Slots] = {0, 3, 1, 2, 4, 5, 6};
    // Unsigned, so a negative splitChannel counts as large.
    const bool six = static_cast<std::uint32_t>(splitChannel) >= 6u;
    return (six ? kSixColour : kFourColour)[channel];
}

BH13RingRows BH13RowsOfRing(std::int32_t ring) {
    static constexpr BH13RingRows kRows[3] = {{0, 1, 2}, {2, -2, -1}, {1, 1, -1}};
    return kRows[ring];
}

BH13State* MakeBH13State(const BH13Params& params, const BH13Matrices& matrices,
                         std::uint8_t doubleWidth, int width, int splitChannel) {
    const std::int64_t dots = static_cast<std::int64_t>(width) * (doubleWidth != 0 ? 2 : 1);
    if (width < 0 || dots > kMaxDots) return nullptr;
    try {
        auto state = std::make_unique<BH13State>();
        state->doubleWidth = doubleWidth;
        state->dots = static_cast<std::int32_t>(dots);
        EDDATA& data = state->data;
        data.splitChannel = splitChannel;
        data.thresholdBase = params.thresholdBase;
        data.noiseSplit = params.noiseSplit;
        data.shiftHigh = params.shiftHigh;
        data.shiftLow = params.shiftLow;
        for (std::size_t s = 0; s < kBH13Slots; ++s) {
            BH13Slot& slot = data.slots[s];
            slot.params = params.slots[s];
            Orient(matrices.pattern, kOrientations[s], slot.patternMatrix);
            Orient(matrices.threshold, kOrientations[s], slot.thresholdMatrix);
            slot.errorRows.resize(static_cast<std::size_t>(kBH13Rows * (dots + 2 * kBH13Margin)));
            Seed(static_cast<int>(s), slot.errorRows);
        }
        return state.release();
    } catch (const std::bad_alloc&) {
        return nullptr;  // the unique_ptr has freed what was made
    }
}

void ResetBH13State(BH13State* state) {
    if (state == nullptr) return;
    for (BH13Slot& slot : state->data.slots) {
        slot.ring = 0;
        slot.lineCount = 0;
    }
}

void FreeBH13State(BH13State* state) { delete state; }

}  // namespace rasterprep
