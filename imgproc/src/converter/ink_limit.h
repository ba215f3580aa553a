// The ink limit: holds the total ink of a pixel's colour planes at the limit,
// on the 16-bit ink scale. White planes are never limited.
#pragma once

#include <cstdint>
#include <memory>

namespace rasterprep {

struct YMInkLimit {
    std::int32_t limit = 0;     // L = percent x 65280 / 100
    float curve = 1.0f;         // e: 1.0 limits the colours beside black, others black too
    std::int32_t channels = 0;  // colour planes, black first
};

// The accepted settings: percent 0 to 400 and curve value 1.0 to 1000.0
// (NaN is refused).
bool InkLimitSettingsValid(std::int32_t percent, float curve);

// The record for `percent`, `curve` and `channels` colour planes; null with
// *error kErrInkLimitRange for settings outside the accepted ones, or
// kErrInkLimitMissing when it cannot be made.
std::unique_ptr<YMInkLimit> MakeYMInkLimit(std::int32_t percent, float curve, std::int32_t channels,
                                           std::int32_t* error);

// For each sample x in 0..samples-1 of the plane lines 0 to channels-1
// (plane 0 black), with k the black value:
//  - a black above L becomes L and clears the other colour planes;
//  - otherwise, with curve 1.0, the colours beside black are scaled down to
//    share L - k when their sum exceeds L; with any other curve every colour
//    plane, black included, is scaled down by (L - k) / sum when the sum of
//    all of them exceeds L.
// Factors and products in single precision, truncated. Nothing changes when
// L exceeds 400 %. 0, or kErrInkLimitMissing for a missing record or lines.
std::int32_t YMApplyInkLimit(const YMInkLimit* limit, std::uint16_t* const lines[], int samples);

// The same limit a pixel at a time in plain C++ (YMApplyInkLimit takes
// eight pixels a step with SSE2): the reference of the tests. The record's
// lines must be there.
std::int32_t ApplyInkLimitPixelByPixel(const YMInkLimit& limit, std::uint16_t* const lines[],
                                       int samples);

}  // namespace rasterprep
