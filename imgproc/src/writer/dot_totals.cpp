/*
 * Turns per-block dot counters into page totals, then into ink values. PageDotTotals adds each
 * group's large, medium and small counts, scaled by the layer repeats and, for white groups, by a
 * pass-variant weight. InkValues weights those totals by resolution, and InkTotal rounds a float
 * sum into a 32-bit count. Accumulation saturates at the 64-bit maximum instead of wrapping.
 */
#include "writer/dot_totals.h"

#include <limits>

namespace rasterprep {

namespace {

constexpr int kWhiteGroup = 6;
constexpr int kUnusedWhiteGroup = 7;

std::uint64_t NonNegative(std::int32_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

bool IsWhiteGroup(int g) { return g == kWhiteGroup || g == kUnusedWhiteGroup; }

// Single-precision weight of a white group by the block's pass variant.
float WhiteWeight(std::int32_t passVariant) {
    constexpr std::array<float, 5> kWeights = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f};
    return passVariant >= 0 && passVariant < 5 ? kWeights[static_cast<std::size_t>(passVariant)]
                                               : kWeights[0];
}

// Truncation of a non-negative float to 64 bits, saturating.
std::uint64_t TruncToU64(float v) {
    // Written this way so that NaN also gives 0, since every comparison with NaN is false.
    if (!(v > 0.0f)) return 0;
    // This is 2 to the 64th as a float; values at or above it cannot be converted, so they
    // saturate.
    if (v >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// Large, medium and small weights of one group's ink value.
struct InkWeights {
    float large, medium, small;
};

// Any xMode other than 3 uses one set for all groups; xMode 3 splits the groups into 0-5, 6-7 and
// 8-9.
InkWeights WeightsFor(int group, std::int32_t xMode) {
    if (xMode != 3) return {3.8e-5f, 2e-5f, 9.92e-6f};
    if (group <= 5) return {1.6e-5f, 8e-6f, 3.2e-6f};
    if (group <= 7) return {2e-5f, 1e-5f, 4e-6f};
    return {1.7e-5f, 8.5e-6f, 3.4e-6f};
}

}  // namespace

DotTotals PageDotTotals(std::span<const BlockDots> blocks) {
    DotTotals totals{};
    for (const BlockDots& block : blocks) {
        if (block.counts == nullptr) continue;
        const std::uint64_t repeats = NonNegative(block.block.layerRepeats);
        for (int g = 0; g < kDotGroupCount; ++g) {
            const float weight = IsWhiteGroup(g) ? WhiteWeight(block.block.passVariant) : 1.0f;
            for (int s = 0; s < 3; ++s) {
                const std::uint64_t count = NonNegative((*block.counts)[3 * g + s]);
                const std::uint64_t product = repeats * count;
                // Example: repeats 2, count 10 and pass variant 2 on group 6 give a product of 20,
                // times 1.25, so 25 is added. Very large products lose precision in the float
                // step.
                const std::uint64_t addend = TruncToU64(static_cast<float>(product) * weight);
                std::uint64_t& total = totals[g][s];
                // Saturating add: once the addend would pass the maximum, the total stays there.
                total = addend > std::numeric_limits<std::uint64_t>::max() - total
                            ? std::numeric_limits<std::uint64_t>::max()
                            : total + addend;
            }
        }
    }
    return totals;
}

std::array<float, kDotGroupCount> InkValues(const DotTotals& totals, std::int32_t xMode,
                                            std::int32_t whiteMargin) {
    constexpr float kWhiteMarginFactor = 0.95f;
    std::array<float, kDotGroupCount> ink{};
    for (int g = 0; g < kDotGroupCount; ++g) {
        const InkWeights w = WeightsFor(g, xMode);
        const float c0 = static_cast<float>(totals[g][kLargeDots]);
        const float c1 = static_cast<float>(totals[g][kMediumDots]);
        const float c2 = static_cast<float>(totals[g][kSmallDots]);
        ink[g] = w.large * c0 + w.medium * c1 + w.small * c2;
        // Example: with the margin on, an ink value of 0.95 on group 6 becomes 1.0.
        if (whiteMargin != 0 && IsWhiteGroup(g)) ink[g] = ink[g] / kWhiteMarginFactor;
    }
    return ink;
}

std::uint32_t InkTotal(float sum, float a) {
    if (sum == 0.0f) return 0;
    // Example: sum 37 and a 3 give (37 + 3 + 5) / 10 = 4.5, which truncates to 4.
    const float v = (sum + a + 5.0f) / 10.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

}  // namespace rasterprep
