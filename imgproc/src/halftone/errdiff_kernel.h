// The line kernel of the two-neighbour error diffusions, written once for
// both families and both directions, single and double width; the family
// comes in as its dot step.
//
// A dot step is a class constructed from (channel, tables, noiseStart) with
//   std::uint32_t operator()(before, above, level, residual&)  -> 1 to print
//   void Finish(errdiff_f_st_tag&)                               end of line
//   std::uint32_t NoiseIndex()                                   where it stands
// Each channel's dots depend on one another through the residual of the dot
// before, a chain of a few cycles a dot; two channels walked together give
// the processor two chains to overlap.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "halftone/errdiff_state.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep {

enum class Walk { kLeftToRight, kRightToLeft };

// Mask of the running noise index (the noise table has 4096 entries).
inline constexpr std::uint32_t kNoiseIndexMask = 0xFFF;

// One channel line's walk: its dot step, its two rows of residuals, its
// levels and the byte being built. Dot x goes to bit 7 - (x mod 8) of byte
// x / 8 in both directions.
template <class DotStep, bool kDoubled>
class ErrdiffLane {
public:
    ErrdiffLane(errdiff_f_st_tag& channel, const std::uint16_t* levels, std::uint8_t* out,
                std::int32_t dots, Walk walk, std::uint32_t noiseStart, const ErrdiffTables& tables)
        : channel_(channel),
          step_(channel, tables, noiseStart & kNoiseIndexMask),
          cur_(channel.residuals.get() + channel.currentRow),
          prev_(channel.residuals.get() + channel.previousRow),
          levels_(levels),
          out_(out),
          before_(walk == Walk::kLeftToRight ? cur_[-2] : cur_[2 * dots]) {}

    // Left to right: the dot at x comes in as the byte's next lower bit.
    void Append(std::int32_t x) { byte_ = (byte_ << 1) | Decide(x); }
    // Right to left: the dot at x goes straight to its bit.
    void Place(std::int32_t x) { byte_ |= Decide(x) << (7 - (x & 7)); }
    // Stores the byte, moved up by `shift`, at index b and starts the next.
    void Store(std::int32_t b, std::int32_t shift = 0) {
        out_[b] = static_cast<std::uint8_t>(byte_ << shift);
        byte_ = 0;
    }
    // Ends the line: the two rows swap. Returns the noise index after it.
    std::uint32_t Finish() {
        std::swap(channel_.currentRow, channel_.previousRow);
        step_.Finish(channel_);
        return step_.NoiseIndex();
    }

private:
    // Every dot reads `before`, the residual of the dot decided just before
    // it on this line (at the line's first dot the margin cell beyond it),
    // and the residual at its own position on the previous line; its own
    // residual goes into the current row.
    std::uint32_t Decide(std::int32_t x) {
        const std::uint32_t level = levels_[kDoubled ? x >> 1 : x];
        std::int32_t residual;
        const std::uint32_t bit = step_(before_, prev_[2 * x], level, residual);
        cur_[2 * x] = residual;
        before_ = residual;
        return bit;
    }

    errdiff_f_st_tag& channel_;
    DotStep step_;
    std::int32_t* const cur_;
    const std::int32_t* const prev_;
    const std::uint16_t* const levels_;
    std::uint8_t* const out_;
    std::int32_t before_;
    std::uint32_t byte_ = 0;
};

// Walks every lane over `dots` dots in step, dot by dot. The lanes share
// nothing, so each comes out as it would alone; walked together, the chains
// of residuals of two channels overlap in the processor. The low bits of a
// last partial byte are 0; going right to left the partial byte comes first.
template <Walk kWalk, class... Lanes>
void WalkLanes(std::int32_t dots, Lanes&... lanes) {
    const std::int32_t fullBytes = dots / 8;
    const std::int32_t rest = dots % 8;
    if constexpr (kWalk == Walk::kLeftToRight) {
        for (std::int32_t b = 0; b < fullBytes; ++b) {
            for (std::int32_t j = 0; j < 8; ++j) (lanes.Append(8 * b + j), ...);
            (lanes.Store(b), ...);
        }
        if (rest != 0) {
            for (std::int32_t j = 0; j < rest; ++j) (lanes.Append(8 * fullBytes + j), ...);
            (lanes.Store(fullBytes, 8 - rest), ...);
        }
    } else {
        if (rest != 0) {
            for (std::int32_t j = rest - 1; j >= 0; --j) (lanes.Place(8 * fullBytes + j), ...);
            (lanes.Store(fullBytes), ...);
        }
        for (std::int32_t b = fullBytes - 1; b >= 0; --b) {
            for (std::int32_t j = 7; j >= 0; --j) (lanes.Place(8 * b + j), ...);
            (lanes.Store(b), ...);
        }
    }
}

// One channel line: W' = width dots, or 2 x width in double width where dots
// 2i and 2i + 1 both take the level of pixel i (each decided on its own).
// The bytes are built a whole byte at a time and stored once. At the end the
// two rows swap. Returns the noise index after the line.
template <class DotStep, Walk kWalk, bool kDoubled>
std::uint32_t ErrdiffKernel(errdiff_f_st_tag& channel, const std::uint16_t* levels,
                            std::uint8_t* out, std::int32_t width, std::uint32_t noiseStart,
                            const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    const std::int32_t dots = kDoubled ? 2 * width : width;
    ErrdiffLane<DotStep, kDoubled> lane(channel, levels, out, dots, kWalk, noiseStart, tables);
    WalkLanes<kWalk>(dots, lane);
    return lane.Finish();
}

// Two channel lines of the same width and direction, walked together;
// each channel ends exactly as ErrdiffKernel leaves it. Returns the two
// noise indices after the lines.
template <class DotStep, Walk kWalk, bool kDoubled>
std::array<std::uint32_t, 2> ErrdiffKernelPair(
    errdiff_f_st_tag& channelA, const std::uint16_t* levelsA, std::uint8_t* outA,
    std::uint32_t noiseStartA, errdiff_f_st_tag& channelB, const std::uint16_t* levelsB,
    std::uint8_t* outB, std::uint32_t noiseStartB, std::int32_t width,
    const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    const std::int32_t dots = kDoubled ? 2 * width : width;
    ErrdiffLane<DotStep, kDoubled> a(channelA, levelsA, outA, dots, kWalk, noiseStartA, tables);
    ErrdiffLane<DotStep, kDoubled> b(channelB, levelsB, outB, dots, kWalk, noiseStartB, tables);
    WalkLanes<kWalk>(dots, a, b);
    return {a.Finish(), b.Finish()};
}

}  // namespace rasterprep
