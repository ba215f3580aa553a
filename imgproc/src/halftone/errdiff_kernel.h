// The line kernel of the two-neighbour error diffusions, written once for
// both families and both directions, single and double width; the family
// comes in as its dot step.
//
// A dot step is a class constructed from (channel, tables, noiseStart) with
//   std::uint32_t operator()(before, above, level, residual&)  -> 1 to print
//   void Finish(errdiff_f_st_tag&)                               end of line
//   std::uint32_t NoiseIndex()                                   where it stands
#pragma once

#include <cstdint>
#include <utility>

#include "halftone/errdiff_state.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep {

enum class Walk { kLeftToRight, kRightToLeft };

// Mask of the running noise index (the noise table has 4096 entries).
inline constexpr std::uint32_t kNoiseIndexMask = 0xFFF;

// One channel line: W' = width dots, or 2 x width in double width where dots
// 2i and 2i + 1 both take the level of pixel i (each decided on its own).
// Every dot reads `before`, the residual of the dot decided just before it
// on this line (at the line's first dot the margin cell beyond it), and
// `above`, the residual at its own position on the previous line; its own
// residual goes into the current row. The bytes are built a whole byte at a
// time and stored once: dot x in bit 7 - (x mod 8) of byte x / 8 in both
// directions, the low bits of a last partial byte 0. Going right to left the
// partial byte comes first. At the end the two rows swap. Returns the noise
// index after the line.
template <class DotStep, Walk kWalk, bool kDoubled>
std::uint32_t ErrdiffKernel(errdiff_f_st_tag& channel, const std::uint16_t* levels,
                            std::uint8_t* out, std::int32_t width, std::uint32_t noiseStart,
                            const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    DotStep step(channel, tables, noiseStart & kNoiseIndexMask);
    std::int32_t* const cur = channel.residuals.get() + channel.currentRow;
    const std::int32_t* const prev = channel.residuals.get() + channel.previousRow;
    const std::int32_t dots = kDoubled ? 2 * width : width;
    const std::int32_t fullBytes = dots / 8;
    const std::int32_t rest = dots % 8;

    std::int32_t before = kWalk == Walk::kLeftToRight ? cur[-2] : cur[2 * dots];
    auto decide = [&](std::int32_t x) -> std::uint32_t {
        const std::uint32_t level = levels[kDoubled ? x >> 1 : x];
        std::int32_t residual;
        const std::uint32_t bit = step(before, prev[2 * x], level, residual);
        cur[2 * x] = residual;
        before = residual;
        return bit;
    };

    if constexpr (kWalk == Walk::kLeftToRight) {
        for (std::int32_t b = 0; b < fullBytes; ++b) {
            std::uint32_t byte = 0;
            for (std::int32_t j = 0; j < 8; ++j) byte = (byte << 1) | decide(8 * b + j);
            out[b] = static_cast<std::uint8_t>(byte);
        }
        if (rest != 0) {
            std::uint32_t byte = 0;
            for (std::int32_t j = 0; j < rest; ++j) byte = (byte << 1) | decide(8 * fullBytes + j);
            out[fullBytes] = static_cast<std::uint8_t>(byte << (8 - rest));
        }
    } else {
        if (rest != 0) {
            std::uint32_t byte = 0;
            for (std::int32_t j = rest - 1; j >= 0; --j) {
                byte |= decide(8 * fullBytes + j) << (7 - j);
            }
            out[fullBytes] = static_cast<std::uint8_t>(byte);
        }
        for (std::int32_t b = fullBytes - 1; b >= 0; --b) {
            std::uint32_t byte = 0;
            for (std::int32_t j = 7; j >= 0; --j) byte |= decide(8 * b + j) << (7 - j);
            out[b] = static_cast<std::uint8_t>(byte);
        }
    }

    std::swap(channel.currentRow, channel.previousRow);
    step.Finish(channel);
    return step.NoiseIndex();
}

}  // namespace rasterprep
