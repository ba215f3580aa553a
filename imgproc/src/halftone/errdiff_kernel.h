// The line kernel of the two-neighbour error diffusions, written once for
// both families and both directions, single and double width; the family
// comes in as its dot step.
//
// A dot step is a class constructed from (channel, tables, noiseStart) with
//   template <int kDots, std::ptrdiff_t kStep, bool kAlone>
//   void Pixel(level, const int32* above, int32* cur, int32& before, uint32& bits)
//       decides the kDots dots (1, or 2 in double width) that take the level
//       of one pixel, in walk order: dot d reads above[d * kStep], writes its
//       residual to cur[d * kStep] and comes in as the next lower bit of
//       `bits` (bits = bits << 1 | dot); `before` is the residual of the dot
//       decided just before, and is left holding the pixel's last residual;
//       kAlone says the lane is walked alone, so that its residual chain
//       bounds it, rather than beside another lane
//   void Finish(errdiff_f_st_tag&)                               end of line
//   std::uint32_t NoiseIndex()                                   where it stands
// Taking a pixel at a time lets a step sort the level into its rule once for
// both dots of a double-width pixel. Each channel's dots depend on one
// another through the residual of the dot before, a chain of a few cycles a
// dot; two channels walked together give the processor two chains to
// overlap.
//
// Everything a walk changes dot by dot (the residual before, the bits of the
// byte being built, the noise index) lives in the lanes below, which are
// local values of the kernel functions and never leave them: the compiler
// keeps them in registers. (Lanes that lived in memory, reached through a
// reference, had to be stored and loaded again around every residual store,
// which may alias any int32 the compiler cannot see is local.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "halftone/errdiff_state.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep {

enum class Walk { kLeftToRight, kRightToLeft };

// Mask of the running noise index (the noise table has 4096 entries).
inline constexpr std::uint32_t kNoiseIndexMask = 0xFFF;

namespace errdiff_detail {

// Byte b with its bits in the opposite order. Going right to left the dots of
// a byte are decided from its lowest bit up, and come into `bits` from the
// top down: one look-up turns the finished byte round.
struct ReversedBytes {
    std::array<std::uint8_t, 256> table;
};
constexpr ReversedBytes MakeReversedBytes() {
    ReversedBytes r{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = 0;
        for (unsigned i = 0; i < 8; ++i) v |= ((b >> i) & 1u) << (7 - i);
        r.table[b] = static_cast<std::uint8_t>(v);
    }
    return r;
}
inline constexpr ReversedBytes kReversedBytes = MakeReversedBytes();
static_assert(kReversedBytes.table[0x01] == 0x80 && kReversedBytes.table[0xC4] == 0x23);

}  // namespace errdiff_detail

// One channel line's walk: its dot step, its two rows of residuals, its
// levels and the byte being built. Dot x goes to bit 7 - (x mod 8) of byte
// x / 8 in both directions.
//
// The two rows are interleaved (dot x of the row based at b is element
// b + 2x) and their bases are 4 and 5, so the previous row's cell of a dot
// is the current row's cell of that dot moved by kAbove = previousRow -
// currentRow, +1 or -1. As a constant it costs no register: the walk of two
// lanes needs every register it can have.
template <class DotStep, bool kDoubled, int kAbove>
struct ErrdiffLane {
    static_assert(kAbove == 1 || kAbove == -1);
    static constexpr int kDots = kDoubled ? 2 : 1;

    ErrdiffLane(errdiff_f_st_tag& channel, const std::uint16_t* levels, std::uint8_t* out,
                std::int32_t dots, Walk walk, std::uint32_t noiseStart, const ErrdiffTables& tables)
        : channel(channel),
          step(channel, tables, noiseStart & kNoiseIndexMask),
          cur(channel.residuals.get() + channel.currentRow),
          levels(levels),
          out(out),
          // At the line's first dot the dot before is the margin cell
          // beyond it.
          before(walk == Walk::kLeftToRight ? cur[-2] : cur[2 * dots]) {}

    // Pixel i: its dots are kDots i .. kDots i + kDots - 1; dot x of a row
    // is element 2x. Left to right the pixel's first dot is its lowest.
    // kAlone: no other lane is walked beside this one (see the dot step).
    template <Walk kWalk, bool kAlone>
    [[gnu::always_inline]] inline void Pixel(std::int32_t i) {
        constexpr std::ptrdiff_t kStep = kWalk == Walk::kLeftToRight ? 2 : -2;
        const std::ptrdiff_t first = kWalk == Walk::kLeftToRight
                                         ? std::ptrdiff_t{kDots} * i
                                         : std::ptrdiff_t{kDots} * i + (kDots - 1);
        std::int32_t* cell = cur + 2 * first;
        step.template Pixel<kDots, kStep, kAlone>(levels[i], cell + kAbove, cell, before, bits);
    }

    // Left to right: the byte's dots came in from its top bit down; a last
    // partial byte of n dots moves up by 8 - n.
    [[gnu::always_inline]] inline void StoreForward(std::int32_t b, std::int32_t shift = 0) {
        out[b] = static_cast<std::uint8_t>(bits << shift);
        bits = 0;
    }
    // Right to left: dot 8b + 7 came first and sits highest in `bits`.
    [[gnu::always_inline]] inline void StoreBackward(std::int32_t b) {
        out[b] = errdiff_detail::kReversedBytes.table[bits & 0xFFu];
        bits = 0;
    }

    // Ends the line: the two rows swap. Returns the noise index after it.
    std::uint32_t Finish() {
        std::swap(channel.currentRow, channel.previousRow);
        step.Finish(channel);
        return step.NoiseIndex();
    }

    errdiff_f_st_tag& channel;
    DotStep step;
    std::int32_t* const cur;
    const std::uint16_t* const levels;
    std::uint8_t* const out;
    std::int32_t before;
    std::uint32_t bits = 0;
};

// previousRow - currentRow of a channel: the rows are the two bases 4 and 5.
inline int AboveOffset(const errdiff_f_st_tag& channel) {
    return channel.currentRow == kFirstRowBase ? 1 : -1;
}

// Walks every lane over `dots` dots in step, pixel by pixel. The lanes share
// nothing, so each comes out as it would alone; walked together, the chains
// of residuals of two channels overlap in the processor. The low bits of a
// last partial byte are 0; going right to left the partial byte comes first.
// In double width a byte holds four pixels and W' is even, so a partial byte
// holds whole pixels.
template <Walk kWalk, bool kDoubled, class... Lanes>
[[gnu::always_inline]] inline void WalkLanes(std::int32_t dots, Lanes&... lanes) {
    constexpr std::int32_t kPixelsPerByte = kDoubled ? 4 : 8;
    const std::int32_t fullBytes = dots / 8;
    const std::int32_t rest = dots % 8;
    const std::int32_t restPixels = kDoubled ? rest / 2 : rest;
    constexpr bool kAlone = sizeof...(Lanes) == 1;
    if constexpr (kWalk == Walk::kLeftToRight) {
        for (std::int32_t b = 0; b < fullBytes; ++b) {
            const std::int32_t i0 = kPixelsPerByte * b;
#pragma GCC unroll 8
            for (std::int32_t p = 0; p < kPixelsPerByte; ++p) {
                (lanes.template Pixel<kWalk, kAlone>(i0 + p), ...);
            }
            (lanes.StoreForward(b), ...);
        }
        if (rest != 0) {
            const std::int32_t i0 = kPixelsPerByte * fullBytes;
            for (std::int32_t p = 0; p < restPixels; ++p) {
                (lanes.template Pixel<kWalk, kAlone>(i0 + p), ...);
            }
            (lanes.StoreForward(fullBytes, 8 - rest), ...);
        }
    } else {
        if (rest != 0) {
            const std::int32_t i0 = kPixelsPerByte * fullBytes;
            for (std::int32_t p = restPixels - 1; p >= 0; --p) {
                (lanes.template Pixel<kWalk, kAlone>(i0 + p), ...);
            }
            (lanes.StoreBackward(fullBytes), ...);
        }
        for (std::int32_t b = fullBytes - 1; b >= 0; --b) {
            const std::int32_t i0 = kPixelsPerByte * b;
#pragma GCC unroll 8
            for (std::int32_t p = kPixelsPerByte - 1; p >= 0; --p) {
                (lanes.template Pixel<kWalk, kAlone>(i0 + p), ...);
            }
            (lanes.StoreBackward(b), ...);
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
    const auto walk = [&]<int kAbove>() {
        ErrdiffLane<DotStep, kDoubled, kAbove> lane(channel, levels, out, dots, kWalk, noiseStart,
                                                    tables);
        WalkLanes<kWalk, kDoubled>(dots, lane);
        return lane.Finish();
    };
    return AboveOffset(channel) == 1 ? walk.template operator()<1>()
                                     : walk.template operator()<-1>();
}

// Two channel lines of the same width and direction, walked together;
// each channel ends exactly as ErrdiffKernel leaves it. Returns the two
// noise indices after the lines. Two channels halftoned line for line have
// their rows the same way round; should they not, they go one at a time.
template <class DotStep, Walk kWalk, bool kDoubled>
std::array<std::uint32_t, 2> ErrdiffKernelPair(
    errdiff_f_st_tag& channelA, const std::uint16_t* levelsA, std::uint8_t* outA,
    std::uint32_t noiseStartA, errdiff_f_st_tag& channelB, const std::uint16_t* levelsB,
    std::uint8_t* outB, std::uint32_t noiseStartB, std::int32_t width,
    const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    if (AboveOffset(channelA) != AboveOffset(channelB)) {
        return {ErrdiffKernel<DotStep, kWalk, kDoubled>(channelA, levelsA, outA, width,
                                                        noiseStartA, tables),
                ErrdiffKernel<DotStep, kWalk, kDoubled>(channelB, levelsB, outB, width,
                                                        noiseStartB, tables)};
    }
    const std::int32_t dots = kDoubled ? 2 * width : width;
    const auto walk = [&]<int kAbove>() -> std::array<std::uint32_t, 2> {
        ErrdiffLane<DotStep, kDoubled, kAbove> a(channelA, levelsA, outA, dots, kWalk, noiseStartA,
                                                 tables);
        ErrdiffLane<DotStep, kDoubled, kAbove> b(channelB, levelsB, outB, dots, kWalk, noiseStartB,
                                                 tables);
        WalkLanes<kWalk, kDoubled>(dots, a, b);
        return {a.Finish(), b.Finish()};
    };
    return AboveOffset(channelA) == 1 ? walk.template operator()<1>()
                                      : walk.template operator()<-1>();
}

}  // namespace rasterprep
