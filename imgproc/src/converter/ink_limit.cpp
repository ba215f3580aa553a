#include "converter/ink_limit.h"

#include <new>

#include "converter/converter_codes.h"

namespace rasterprep {

namespace {

constexpr std::uint32_t kMaxPercent = 400;
constexpr std::int32_t kFullInk = 65280;
constexpr std::int32_t kNoLimit = 4 * kFullInk;  // limits above 400 % change nothing
constexpr int kMaxLimitedPlanes = 6;

std::uint16_t Scaled(std::uint16_t value, float factor) {
    // 0 <= factor < 1, so the product stays within the sample.
    return static_cast<std::uint16_t>(static_cast<float>(value) * factor);
}

}  // namespace

bool InkLimitSettingsValid(std::int32_t percent, float curve) {
    // Unsigned, so a negative percent fails; the range test fails NaN.
    return static_cast<std::uint32_t>(percent) <= kMaxPercent && curve >= 1.0f && curve <= 1000.0f;
}

std::unique_ptr<YMInkLimit> MakeYMInkLimit(std::int32_t percent, float curve, std::int32_t channels,
                                           std::int32_t* error) {
    if (!InkLimitSettingsValid(percent, curve)) {
        *error = kErrInkLimitRange;
        return nullptr;
    }
    std::unique_ptr<YMInkLimit> limit(new (std::nothrow) YMInkLimit());
    if (!limit) {
        *error = kErrInkLimitMissing;
        return nullptr;
    }
    limit->limit = percent * kFullInk / 100;
    limit->curve = curve;
    limit->channels = channels;
    *error = 0;
    return limit;
}

std::int32_t YMApplyInkLimit(const YMInkLimit* limit, std::uint16_t* const lines[], int samples) {
    if (limit == nullptr || lines == nullptr) return kErrInkLimitMissing;
    const std::int32_t L = limit->limit;
    if (L > kNoLimit) return 0;
    const int n = limit->channels < kMaxLimitedPlanes ? limit->channels : kMaxLimitedPlanes;
    if (n < 1) return 0;
    for (int c = 0; c < n; ++c) {
        if (lines[c] == nullptr) return kErrInkLimitMissing;
    }
    // With curve 1.0 black keeps its value and the other colours share what
    // is left of L; with any other curve all planes, black included, are
    // scaled together. A black above L is held at L alone in both cases
    // (for e > 1 the test k / e > L would let L < k <= e L through, and the
    // scaling factor (L - k) / s would then be negative).
    const bool blackKept = limit->curve == 1.0f;
    const int firstScaled = blackKept ? 1 : 0;
    for (int x = 0; x < samples; ++x) {
        const std::int32_t k = lines[0][x];
        if (k > L) {
            lines[0][x] = static_cast<std::uint16_t>(L);
            for (int c = 1; c < n; ++c) lines[c][x] = 0;
            continue;
        }
        std::int32_t sum = 0;
        for (int c = firstScaled; c < n; ++c) sum += lines[c][x];
        if (sum <= L) continue;
        const float factor = static_cast<float>(L - k) / static_cast<float>(sum);
        for (int c = firstScaled; c < n; ++c) lines[c][x] = Scaled(lines[c][x], factor);
    }
    return 0;
}

}  // namespace rasterprep
