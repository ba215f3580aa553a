// The Improve (contrast) and Chroma (saturation) curves, on the quarter
// scale (value / 4 is the 8-bit result; the identity is 4 i).
#include "builders.h"

namespace qzdata {

namespace {

// Improve curve Tk: a blend of the identity and the smoothstep
// 3 x^2 - 2 x^3 (x = i / 255), k fifths of the way toward the smoothstep:
//   Tk[i] = 1020 ((5 - k) i 255^2 + k (3 255 i^2 - 2 i^3)) / (5 x 255^3),
// rounded (41453437 is half the divisor). T0 is the identity.
Curve256 ImproveCurve(std::int64_t k) {
    Curve256 curve{};
    for (std::int64_t i = 0; i < 256; ++i) {
        const std::int64_t smooth = 3 * 255 * i * i - 2 * i * i * i;
        const std::int64_t v = (1020 * ((5 - k) * i * 255 * 255 + k * smooth) + 41453437) / 82906875;
        curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v);
    }
    return curve;
}

// Chroma curve Tk: the identity lifted by a parabola that is 0 at both ends,
//   Tk[i] = 4 i + k i (255 - i) / 255.
Curve256 ChromaCurve(int k) {
    Curve256 curve{};
    for (int i = 0; i < 256; ++i) {
        curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(4 * i + k * i * (255 - i) / 255);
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
