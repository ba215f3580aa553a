#include "encoder/fluid_amount.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace rasterprep {

namespace {

constexpr std::array<std::int32_t, 4> kLevels = {0, 13056, 19584, 26112};
constexpr std::array<std::int32_t, 4> kWhiteLevels = {0, 32640, 65280, 65280};
constexpr std::array<float, 5> kWhiteWeights = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f};

constexpr float kFullInkF = static_cast<float>(kFullInk);

// Truncation toward zero, held to the 16-bit fluid range. Negative curve
// points would otherwise wrap into heavy fluid.
std::uint16_t ToAmount(float a) {
    if (!(a > 0.0f)) return 0;
    if (a >= kFullInkF) return kFullInk;
    return static_cast<std::uint16_t>(a);
}

}  // namespace

std::int32_t FluidLevel(bool whiteUsed, std::int32_t curveId) {
    const auto& levels = whiteUsed ? kWhiteLevels : kLevels;
    return ValidFluidCurveId(curveId) ? levels[static_cast<std::size_t>(curveId)] : 0;
}

float FluidWhiteWeight(std::int32_t passVariant) {
    return passVariant >= 0 && passVariant < static_cast<std::int32_t>(kWhiteWeights.size())
               ? kWhiteWeights[static_cast<std::size_t>(passVariant)]
               : kWhiteWeights[0];
}

std::uint16_t FluidAmount(std::uint32_t v, const InkCurve& curve, std::int32_t level) {
    if (v == 0) return 0;
    if (v > 0xFFFF) v = 0xFFFF;
    const std::size_t k = v >> 12;        // 0-15: the curve segment
    const std::int64_t f = (v >> 8) & 15;  // sixteenths into it
    // Curve points are int32, so the difference and the products are formed
    // in 64 bits; the interpolation itself is single precision.
    const std::int64_t step = (static_cast<std::int64_t>(curve[k + 1]) - curve[k]) * f;
    const float t = static_cast<float>(curve[k]) + static_cast<float>(step) * 0.0625f;
    const auto percent = static_cast<std::int64_t>(t);
    return ToAmount(static_cast<float>(percent * level) / 100.0f);
}

void FluidAmounts(const LineRecord& line, bool whiteUsed, float whiteWeight, const InkCurve& curve,
                  std::int32_t level, std::span<std::uint16_t> out) {
    const std::size_t n = out.size();
    if (whiteUsed) {
        const std::uint16_t* white = line.lines16[line.planes - 1];
        for (std::size_t p = 0; p < n; ++p) {
            float v = static_cast<float>(white[p]) * whiteWeight;
            if (v > kFullInkF) v = kFullInkF;
            out[p] = FluidAmount(static_cast<std::uint32_t>(v), curve, level);
        }
        return;
    }
    // The largest ink of each pixel, one plane line at a time, then its fluid.
    std::fill(out.begin(), out.end(), std::uint16_t{0});
    for (std::int32_t c = 0; c < line.planes; ++c) {
        const std::uint16_t* plane = line.lines16[c];
        for (std::size_t p = 0; p < n; ++p) out[p] = plane[p] > out[p] ? plane[p] : out[p];
    }
    for (std::size_t p = 0; p < n; ++p) out[p] = FluidAmount(out[p], curve, level);
}

}  // namespace rasterprep
