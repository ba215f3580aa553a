// Small fixtures of the six-neighbour error-diffusion tests: states that
// free themselves, constant matrices, and one-line runs on plain buffers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bh13/bh13_state.h"

namespace rasterprep::bh13_test {

struct StateFree {
    void operator()(BH13State* state) const { FreeBH13State(state); }
};
using StatePtr = std::unique_ptr<BH13State, StateFree>;

// Matrices of one value each.
struct ConstantMatrices {
    ConstantMatrices(std::int16_t threshold, std::int16_t pattern) {
        this->threshold.fill(threshold);
        this->pattern.fill(pattern);
    }
    BH13Matrices View() const { return {pattern, threshold}; }

    std::array<std::int16_t, kBH13MatrixSize> pattern;
    std::array<std::int16_t, kBH13MatrixSize> threshold;
};

inline BH13Params UniformParams(const BH13SlotParams& slot, std::int16_t base = 128,
                                std::int16_t split = 80, std::uint8_t high = 3,
                                std::uint8_t low = 5) {
    BH13Params params;
    params.slots.fill(slot);
    params.thresholdBase = base;
    params.noiseSplit = split;
    params.shiftHigh = high;
    params.shiftLow = low;
    return params;
}

inline StatePtr Make(const BH13Params& params, const BH13Matrices& matrices, int width,
                     std::uint8_t doubleWidth = 0, int splitChannel = 4) {
    return StatePtr(MakeBH13State(params, matrices, doubleWidth, width, splitChannel));
}

// A state on the built-in parameters and matrices.
inline StatePtr BuiltIn(int width = 8, std::uint8_t doubleWidth = 0, int splitChannel = 4) {
    return Make(BuiltInBH13Params(), BuiltInBH13Matrices(), width, doubleWidth, splitChannel);
}

// Input and output lines of `channels` channels.
class Lines {
public:
    Lines(int channels, int width, int bytes)
        : in_(static_cast<std::size_t>(channels), std::vector<std::uint16_t>(static_cast<std::size_t>(width))),
          out_(static_cast<std::size_t>(channels), std::vector<std::uint8_t>(static_cast<std::size_t>(bytes), 0xAA)) {
        for (auto& line : in_) inPtrs_.push_back(line.data());
        for (auto& line : out_) outPtrs_.push_back(line.data());
    }
    void Set(int c, std::uint16_t level) { std::fill(in_[c].begin(), in_[c].end(), level); }
    void Set(int c, const std::vector<std::uint16_t>& levels) { in_[c] = levels; inPtrs_[c] = in_[c].data(); }
    std::vector<std::uint16_t>& In(int c) { return in_[static_cast<std::size_t>(c)]; }
    const std::vector<std::uint8_t>& Out(int c) const { return out_[static_cast<std::size_t>(c)]; }
    std::uint16_t** InPtrs() { return inPtrs_.data(); }
    std::uint8_t** OutPtrs() { return outPtrs_.data(); }
    void FillOut(std::uint8_t v) {
        for (auto& line : out_) std::fill(line.begin(), line.end(), v);
    }

private:
    std::vector<std::vector<std::uint16_t>> in_;
    std::vector<std::vector<std::uint8_t>> out_;
    std::vector<std::uint16_t*> inPtrs_;
    std::vector<std::uint8_t*> outPtrs_;
};

enum class Dots { Two, Four };

inline void RunLine(BH13State* state, Dots dots, Lines& lines, int width, int first, int last) {
    if (dots == Dots::Two) {
        WriteErrdiff_From_BH13v2_InFF00(state, lines.InPtrs(), lines.OutPtrs(), width, 0, first, last);
    } else {
        WriteErrdiff_From_BH13v4_InFF00(state, lines.InPtrs(), lines.OutPtrs(), width, 0, first, last);
    }
}

// Residual of dot position p in row slot `row` (0, 1, 2) of a slot.
inline std::int16_t Residual(const BH13State& state, int slot, int row, int p) {
    return state.data.slots[slot].errorRows[static_cast<std::size_t>(kBH13Rows * (p + kBH13Margin) + row)];
}
inline std::int16_t& ResidualRef(BH13State& state, int slot, int row, int p) {
    return state.data.slots[slot].errorRows[static_cast<std::size_t>(kBH13Rows * (p + kBH13Margin) + row)];
}

// The row slot written by the line just run (ring has already stepped on).
inline int LastRow(const BH13State& state, int slot) {
    return BH13RowsOfRing((state.data.slots[slot].ring + 2) % 3).current;
}

// The rows of every channel of a call follow its lead slot's ring.
inline std::vector<std::int16_t> LastResiduals(const BH13State& state, int slot, int dots,
                                               int leadSlot = -1) {
    const int row = LastRow(state, leadSlot < 0 ? slot : leadSlot);
    std::vector<std::int16_t> residuals;
    for (int p = 0; p < dots; ++p) residuals.push_back(Residual(state, slot, row, p));
    return residuals;
}

// Deterministic pseudo-random levels (xorshift), full range.
inline std::vector<std::uint16_t> Noise(int width, std::uint32_t seed) {
    std::vector<std::uint16_t> levels(static_cast<std::size_t>(width));
    std::uint32_t s = seed * 2654435761u + 1u;
    for (auto& v : levels) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = static_cast<std::uint16_t>(s % 0xFF01u);
        if (s % 7 == 0) v = 0;
    }
    return levels;
}

}  // namespace rasterprep::bh13_test
