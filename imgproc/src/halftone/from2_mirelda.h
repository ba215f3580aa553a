// The fixed two-neighbour error diffusion (halftone type 1): both neighbours
// always weigh one half, the threshold is the noise alone, and a white dot
// takes a fresh seed residual instead of carrying its value on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halftone/errdiff_state.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep {

class MireldaDotStep {
public:
    MireldaDotStep(const errdiff_f_st_tag& channel, const ErrdiffTables& tables,
                   std::uint32_t noiseStart)
        : noise_(tables.noise.data()),
          seeds_(tables.seeds.data()),
          index_(noiseStart),
          white_(static_cast<std::uint32_t>(channel.whiteIndex) & 0xFFu) {}

    // The dots of one pixel (see errdiff_kernel.h), v = the mean of the two
    // neighbours + M x 256; 64-bit sums narrowed to the residual, as in
    // VariableDotStep. The level picks its rule once for the pixel's dots.
    template <int kDots, std::ptrdiff_t kStep, bool kAlone>
    [[gnu::always_inline]] inline void Pixel(std::uint32_t level, const std::int32_t* above,
                                             std::int32_t* cur, std::int32_t& before,
                                             std::uint32_t& bits) {
        const std::int64_t base = std::int64_t{level} * 256;
        if (level == kFullLevel) {
            // Always prints; neither index moves.
#pragma GCC unroll 2
            for (int d = 0; d < kDots; ++d) {
                const std::int64_t v = ((std::int64_t{before} + above[d * kStep]) >> 1) + base;
                Put(static_cast<std::int32_t>(v - kFullDot), true, cur + d * kStep, before, bits);
            }
        } else if (level == 0) {
            // White drops its value and restarts from the channel's next
            // seed; it moves the noise index on all the same.
#pragma GCC unroll 2
            for (int d = 0; d < kDots; ++d) {
                index_ = (index_ + 1) & 0xFFFu;
                const std::int32_t residual = seeds_[white_] * 0x10000;
                white_ = (white_ + 1) & 0xFFu;
                Put(residual, false, cur + d * kStep, before, bits);
            }
        } else {
#pragma GCC unroll 2
            for (int d = 0; d < kDots; ++d) {
                const std::int64_t v = ((std::int64_t{before} + above[d * kStep]) >> 1) + base;
                const std::int64_t t = std::int64_t{noise_[index_]} << 16;
                index_ = (index_ + 1) & 0xFFFu;
                // A select, not a branch, as in VariableDotStep.
                const bool dot = v >= t;
                Put(static_cast<std::int32_t>(dot ? v - kFullDot : v), dot, cur + d * kStep,
                    before, bits);
            }
        }
    }

    void Finish(errdiff_f_st_tag& channel) const {
        channel.whiteIndex = static_cast<std::int32_t>(white_);
    }
    std::uint32_t NoiseIndex() const { return index_; }

private:
    [[gnu::always_inline]] static inline void Put(std::int32_t residual, bool dot,
                                                  std::int32_t* cell, std::int32_t& before,
                                                  std::uint32_t& bits) {
        *cell = residual;
        before = residual;
        bits = (bits << 1) | static_cast<std::uint32_t>(dot);
    }

    const std::uint8_t* noise_;
    const std::int16_t* seeds_;
    std::uint32_t index_;
    std::uint32_t white_;
};

// As WriteErrdiff_From2_Variable_InFF00, with the fixed dot step.
void WriteErrdiff_From2_Mirelda_InFF00(ErrdiffState* state, const std::uint16_t* const* inputLines,
                                       std::uint8_t* const* outputLines, std::int32_t width,
                                       std::int32_t spare, std::int32_t first, std::int32_t last);

}  // namespace rasterprep
