// The fixed two-neighbour error diffusion (halftone type 1): both neighbours
// always weigh one half, the threshold is the noise alone, and a white dot
// takes a fresh seed residual instead of carrying its value on.
#pragma once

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

    // 64-bit sums narrowed to the residual, as in VariableDotStep.
    std::uint32_t operator()(std::int32_t before, std::int32_t above, std::uint32_t level,
                             std::int32_t& residual) {
        const std::int64_t v = ((std::int64_t{before} + above) >> 1) + std::int64_t{level} * 256;
        if (level == kFullLevel) {  // always prints; neither index moves
            residual = static_cast<std::int32_t>(v - kFullDot);
            return 1;
        }
        const std::int64_t t = std::int64_t{noise_[index_]} << 16;
        index_ = (index_ + 1) & 0xFFFu;
        if (level == 0) {
            // White drops its value and restarts from the channel's next seed.
            residual = seeds_[white_] * 0x10000;
            white_ = (white_ + 1) & 0xFFu;
            return 0;
        }
        // Decided through the sign of v - t as in VariableDotStep (|v| < 2^32,
        // 0 <= t < 2^24): all ones below the threshold ("no dot"), else 0.
        const std::int64_t noDot = (v - t) >> 63;
        residual = static_cast<std::int32_t>(v - kFullDot + (kFullDot & noDot));
        return static_cast<std::uint32_t>(noDot + 1);
    }

    void Finish(errdiff_f_st_tag& channel) const {
        channel.whiteIndex = static_cast<std::int32_t>(white_);
    }
    std::uint32_t NoiseIndex() const { return index_; }

private:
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
