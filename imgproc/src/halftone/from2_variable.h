// The level-dependent two-neighbour error diffusion (halftone type 6): the
// weights of the two neighbours, the threshold and the treatment of white
// all depend on the level of the dot being decided.
#pragma once

#include <cstdint>

#include "halftone/errdiff_state.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep {

class VariableDotStep {
public:
    VariableDotStep(const errdiff_f_st_tag&, const ErrdiffTables& tables, std::uint32_t noiseStart)
        : noise_(tables.noise.data()), index_(noiseStart) {}

    // The sums are taken on 64 bits and narrowed back to the 32-bit residual.
    // For levels up to 0xFF00 every residual stays within +-0x1AA0000, so
    // this is exactly the 32-bit arithmetic of the method; only levels above
    // full ink, which make the residuals climb line after line, would
    // overflow 32 bits, and they then wrap instead.
    std::uint32_t operator()(std::int32_t before, std::int32_t above, std::uint32_t level,
                             std::int32_t& residual) {
        // Neighbour weights: one half each above 512; light levels lean on
        // the dot before on the line, 3:1 up to 512 and 7:1 up to 32.
        std::int64_t s;
        if (level > 512) {
            s = (std::int64_t{before} + above) >> 1;
        } else if (level > 32) {
            s = (3 * std::int64_t{before} + above) >> 2;
        } else {
            s = (7 * std::int64_t{before} + above) >> 3;
        }
        const std::int64_t v = std::int64_t{level} * 256 + s;

        if (level == kFullLevel) {  // always prints; the noise stays put
            residual = static_cast<std::int32_t>(v - kFullDot);
            return 1;
        }
        if (level == 0) {
            // White never prints and takes no noise. A value at or above
            // -0x30000 drops by 0x950000, which holds off the light dots
            // after it; a lower one climbs back by 0x40000 a dot.
            residual = static_cast<std::int32_t>(v < -0x30000 ? v + 0x40000 : v - 0x950000);
            return 0;
        }
        // The threshold rises with the level: noise + M / 320 (0..204) in
        // 8-bit steps.
        const std::int64_t t = std::int64_t{noise_[index_] + level / 320} << 16;
        index_ = (index_ + 1) & 0xFFFu;
        // The decision itself is close to random, so a branch on it would
        // mispredict often. Instead the sign of v - t (|v| < 2^32 and
        // 0 <= t < 2^25, so no overflow), spread over the word by the
        // arithmetic shift, is the mask of "no dot": all ones below the
        // threshold, else 0. The full dot comes off v and goes back on
        // through the mask, which keeps the chain from one dot's residual to
        // the next short.
        const std::int64_t noDot = (v - t) >> 63;
        residual = static_cast<std::int32_t>(v - kFullDot + (kFullDot & noDot));
        return static_cast<std::uint32_t>(noDot + 1);
    }

    void Finish(errdiff_f_st_tag&) const {}
    std::uint32_t NoiseIndex() const { return index_; }

private:
    const std::uint8_t* noise_;
    std::uint32_t index_;
};

// Channels first..last of one line: channel c reads `width` levels from
// inputLines[c] and writes ceil(W' / 8) bytes to outputLines[c]. `spare` is
// not read. The caller guarantees channels in use and lines of that size.
void WriteErrdiff_From2_Variable_InFF00(ErrdiffState* state, const std::uint16_t* const* inputLines,
                                        std::uint8_t* const* outputLines, std::int32_t width,
                                        std::int32_t spare, std::int32_t first, std::int32_t last);

}  // namespace rasterprep
