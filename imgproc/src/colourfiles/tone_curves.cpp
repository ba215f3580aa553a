#include "colourfiles/tone_curves.h"

#include <algorithm>
#include <cmath>

namespace rasterprep {

void ExpandCurve(const RawCurve& raw, ExpandedCurve& out) {
    for (int e = 0; e < kFullInk12; ++e) {
        const int j = e >> 4;
        const int f = e & 15;
        // At most 16 x 65535: fits int with room to spare.
        out[e] = static_cast<std::uint16_t>(((16 - f) * raw[j] + f * raw[j + 1]) / 16);
    }
    out[kFullInk12] = raw[255];
}

RawCurve BlendWhiteCurves(const std::array<RawCurve, 5>& curves, int level) {
    if (level > 40) return curves[0];
    // The pair around the level: levels up to 10 blend W0 and W1, and so on.
    const int pair = level <= 10 ? 0 : level <= 20 ? 1 : level <= 30 ? 2 : 3;
    const long long upper = 10LL * (pair + 1);
    const RawCurve& lo = curves[pair];
    const RawCurve& hi = curves[pair + 1];
    RawCurve out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        long long v = (lo[i] * (upper - level) + hi[i] * (level - (upper - 10))) / 10;
        out[i] = static_cast<std::uint16_t>(std::clamp(v, 0LL, 65535LL));
    }
    return out;
}

void ApplyWhiteFloor(ExpandedCurve& curve, std::uint16_t floor) {
    for (std::uint16_t& v : curve) v = std::max(v, floor);
}

void NormaliseWhiteCurve(ExpandedCurve& curve) {
    constexpr int kTopEntry = 4064;  // the input 254, the white marker's level
    const std::uint64_t top = curve[kTopEntry];
    if (top == 0) return;
    for (int e = 0; e < kTopEntry; ++e) {
        const std::uint64_t v = curve[e] * std::uint64_t{65280} / top;
        curve[e] = static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 65535));
    }
    for (int e = kTopEntry; e < kFullInk12; ++e) curve[e] = 65280;
}

void ApplyGammaToCurve(RawCurve& raw, double g) {
    if (g == 1.0) return;
    RawCurve t{};
    t[0] = raw[0];
    t[255] = raw[255];
    const double inverse = 1.0 / g;
    for (int j = 1; j < 255; ++j) {
        const double x = 255.0 * std::pow(j / 255.0, inverse);
        // x lies in 0..255 for a positive exponent; the index is bounded anyway.
        const int index = std::clamp(static_cast<int>(x), 0, 255);
        t[j] = raw[index];
    }
    for (int j = 1; j < 255; ++j) {
        raw[j] = static_cast<std::uint16_t>((t[j - 1] + t[j + 1]) >> 1);
    }
}

}  // namespace rasterprep
