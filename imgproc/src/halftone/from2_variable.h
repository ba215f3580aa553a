// The level-dependent two-neighbour error diffusion (halftone type 6): the
// weights of the two neighbours, the threshold and the treatment of white
// all depend on the level of the dot being decided.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halftone/errdiff_state.h"
#include "halftone/errdiff_tables.h"

namespace rasterprep {

class VariableDotStep {
public:
    VariableDotStep(const errdiff_f_st_tag&, const ErrdiffTables& tables, std::uint32_t noiseStart)
        : noise_(tables.noise.data()), index_(noiseStart) {}

    // The dots of one pixel (see errdiff_kernel.h). The level picks its rule
    // once for the pixel's dots. Neighbour weights: one half each above 512;
    // light levels lean on the dot before on the line, 3:1 up to 512 and 7:1
    // up to 32. Full ink and white have rules of their own.
    template <int kDots, std::ptrdiff_t kStep, bool kAlone>
    [[gnu::always_inline]] inline void Pixel(std::uint32_t level, const std::int32_t* above,
                                             std::int32_t* cur, std::int32_t& before,
                                             std::uint32_t& bits) {
        if (level > 512) {
            if (level == kFullLevel) {
                Full<kDots, kStep>(above, cur, before, bits);
            } else {
                Mid<1, kDots, kStep, kAlone>(level, above, cur, before, bits);
            }
        } else if (level > 32) {
            Mid<2, kDots, kStep, kAlone>(level, above, cur, before, bits);
        } else if (level != 0) {
            Mid<3, kDots, kStep, kAlone>(level, above, cur, before, bits);
        } else {
            White<kDots, kStep>(above, cur, before, bits);
        }
    }

    void Finish(errdiff_f_st_tag&) const {}
    std::uint32_t NoiseIndex() const { return index_; }

private:
    // The filtered value of the two neighbours, s = (w before + above) >> k
    // with w = 2^k - 1: k = 1 gives the halves, 2 the 3:1, 3 the 7:1 weights.
    // The sums are taken on 64 bits and narrowed back to the 32-bit residual.
    // For levels up to 0xFF00 every residual stays within +-0x1AA0000, so
    // this is exactly the 32-bit arithmetic of the method; only levels above
    // full ink, which make the residuals climb line after line, would
    // overflow 32 bits, and they then wrap instead.
    template <int kShift>
    static std::int64_t Filtered(std::int32_t before, std::int32_t above) {
        constexpr std::int64_t kBeforeWeight = (std::int64_t{1} << kShift) - 1;
        return (kBeforeWeight * before + above) >> kShift;
    }

    // A mid level (neither white nor full ink). The threshold rises with the
    // level: noise + M / 320 (0..204) in 8-bit steps; M / 320 is worked out
    // once for the pixel. Every dot moves the noise index on.
    //
    // The residual chain runs from one dot's residual to the next; it is
    // kept short by moving everything else off it. The level term joins the
    // neighbour above before the shift: with y = w before + (above +
    // (M x 256 << k)), v = M x 256 + ((w before + above) >> k) = y >> k
    // exactly, as the added term is a multiple of 2^k. And v >= t, t a
    // whole number, holds exactly when y >= t << k, so the compare reads y
    // beside the shift instead of after it. That pays where the chain bounds
    // the walk, a lane walked alone; two lanes walked together overlap their
    // chains and are bound by the instructions they issue, and there the
    // plain order, which keeps fewer values live, is the faster.
    template <int kShift, int kDots, std::ptrdiff_t kStep, bool kAlone>
    [[gnu::always_inline]] inline void Mid(std::uint32_t level, const std::int32_t* above,
                                           std::int32_t* cur, std::int32_t& before,
                                           std::uint32_t& bits) {
        constexpr std::int64_t kBeforeWeight = (std::int64_t{1} << kShift) - 1;
        const std::int64_t base = std::int64_t{level} * 256;
        const std::int64_t scaledBase = base << kShift;
        const std::uint32_t rise = level / 320;
#pragma GCC unroll 2
        for (int d = 0; d < kDots; ++d) {
            std::int64_t v;
            bool dot;
            if constexpr (kAlone) {
                const std::int64_t y = kBeforeWeight * before + (above[d * kStep] + scaledBase);
                v = y >> kShift;
                dot = y >= (std::int64_t{noise_[index_] + rise} << (16 + kShift));
            } else {
                v = base + Filtered<kShift>(before, above[d * kStep]);
                dot = v >= (std::int64_t{noise_[index_] + rise} << 16);
            }
            index_ = (index_ + 1) & 0xFFFu;
            // The decision is close to random, so it must not be a branch:
            // a select of v or v - full dot (a conditional move).
            const std::int32_t residual = static_cast<std::int32_t>(dot ? v - kFullDot : v);
            cur[d * kStep] = residual;
            before = residual;
            bits = (bits << 1) | static_cast<std::uint32_t>(dot);
        }
    }

    // Full ink always prints; the noise stays put.
    template <int kDots, std::ptrdiff_t kStep>
    [[gnu::always_inline]] inline void Full(const std::int32_t* above, std::int32_t* cur,
                                            std::int32_t& before, std::uint32_t& bits) {
        constexpr std::int64_t kBase = std::int64_t{kFullLevel} * 256;
#pragma GCC unroll 2
        for (int d = 0; d < kDots; ++d) {
            const std::int64_t v = kBase + Filtered<1>(before, above[d * kStep]);
            const auto residual = static_cast<std::int32_t>(v - kFullDot);
            cur[d * kStep] = residual;
            before = residual;
            bits = (bits << 1) | 1u;
        }
    }

    // White never prints and takes no noise. A value at or above -0x30000
    // drops by 0x950000, which holds off the light dots after it; a lower
    // one climbs back by 0x40000 a dot.
    template <int kDots, std::ptrdiff_t kStep>
    [[gnu::always_inline]] inline void White(const std::int32_t* above, std::int32_t* cur,
                                             std::int32_t& before, std::uint32_t& bits) {
#pragma GCC unroll 2
        for (int d = 0; d < kDots; ++d) {
            const std::int64_t v = Filtered<3>(before, above[d * kStep]);
            const auto residual =
                static_cast<std::int32_t>(v < -0x30000 ? v + 0x40000 : v - 0x950000);
            cur[d * kStep] = residual;
            before = residual;
            bits <<= 1;
        }
    }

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
