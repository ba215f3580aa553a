#include "lut/curve_blend.h"

#include <cstdint>

namespace rasterprep {

ToneCurve BlendLevelCurves(const std::array<ToneCurve, 5>& curves, int level) {
    const int segment = level < 10 ? 0 : level < 20 ? 1 : level < 30 ? 2 : 3;
    // c in 0..10 inside 0..40; in 64 bits so that no level can overflow it.
    const std::int64_t c = static_cast<std::int64_t>(level) - 10 * segment;
    const ToneCurve& lower = curves[static_cast<std::size_t>(segment)];
    const ToneCurve& upper = curves[static_cast<std::size_t>(segment) + 1];
    ToneCurve out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t v = (c * upper[i] + (10 - c) * lower[i]) / 10;
        out[i] = static_cast<std::uint16_t>(v);  // modulo 2^16
    }
    return out;
}

}  // namespace rasterprep
