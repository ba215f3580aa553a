// The Improve (contrast) and Chroma (saturation) curves, on the quarter
// scale (value / 4 is the 8-bit result; the identity is 4 i).
#include <algorithm>
#include <cmath>

#include "builders.h"

namespace qzdata {

namespace {

// Improve curve Tk: a straight line through the mid grey 128 whose slope
// grows by an eighth per step, clipped to the 8-bit range:
//   Tk[i] = 4 clamp(round(128 + (i - 128)(1 + k / 8)), 0, 255).
// In eighths the line is 1024 + (i - 128)(8 + k); a negative value clips to
// 0 whatever the rounding, so only halves of non-negative values round (up).
// k = 0 gives the identity T0.
Curve256 ImproveCurve(int k) {
    Curve256 curve{};
    for (int i = 0; i < 256; ++i) {
        const int eighths = 1024 + (i - 128) * (8 + k);
        const int v = eighths < 0 ? 0 : std::min((eighths + 4) / 8, 255);
        curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(4 * v);
    }
    return curve;
}

// Chroma curve Tk: a gamma lift that keeps both ends,
//   Tk[i] = round(1020 (i / 255)^(1 - k / 10)).
Curve256 ChromaCurve(int k) {
    Curve256 curve{};
    const double exponent = 1.0 - k / 10.0;
    for (int i = 0; i < 256; ++i) {
        const double v = 1020.0 * std::pow(i / 255.0, exponent);
        curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(v));
    }
    return curve;
}

}  // namespace

Bytes BuildImprove() {
    std::array<Curve256, 5> curves{};
    for (int k = 0; k < 5; ++k) curves[static_cast<std::size_t>(k)] = ImproveCurve(k);
    return ImproveFileBytes(curves);
}

Bytes BuildChroma() {
    std::array<Curve256, 4> curves{};
    for (int k = 1; k <= 4; ++k) curves[static_cast<std::size_t>(k - 1)] = ChromaCurve(k);
    return ChromaFileBytes(curves);
}

}  // namespace qzdata
