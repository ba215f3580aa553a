#include "converter/ink_limit.h"

#include <emmintrin.h>

#include <cstddef>
#include <new>

#include "imgproc/rasterprep_codes.h"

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

namespace {

// The limit of one pixel x of planes 0 .. n - 1; colours firstScaled .. n - 1
// share L - k when they sum above L.
void LimitPixel(std::uint16_t* const lines[], int n, int firstScaled, std::int32_t L,
                std::ptrdiff_t x) {
    const std::int32_t k = lines[0][x];
    if (k > L) {
        lines[0][x] = static_cast<std::uint16_t>(L);
        for (int c = 1; c < n; ++c) lines[c][x] = 0;
        return;
    }
    std::int32_t sum = 0;
    for (int c = firstScaled; c < n; ++c) sum += lines[c][x];
    if (sum <= L) return;
    const float factor = static_cast<float>(L - k) / static_cast<float>(sum);
    for (int c = firstScaled; c < n; ++c) lines[c][x] = Scaled(lines[c][x], factor);
}

// Four pixels of each plane in the 32-bit lanes of v[c], limited in place.
//
// Every step is the scalar one on four lanes: the values, L - k and the sums
// are below 2^24, so their conversions to single precision are exact, and
// the division, the product and the truncation of each lane round as the
// scalar instructions do. A lane that is neither above L nor over the
// limit keeps its values; its quotient (perhaps by a zero sum) is unused.
template <int kPlanes, int kFirstScaled>
[[gnu::always_inline]] inline void LimitLanes(__m128i* v, __m128i L) {
    const __m128i k = v[0];
    const __m128i blackOver = _mm_cmpgt_epi32(k, L);
    __m128i sum = _mm_setzero_si128();
    for (int c = kFirstScaled; c < kPlanes; ++c) sum = _mm_add_epi32(sum, v[c]);
    const __m128i scale = _mm_andnot_si128(blackOver, _mm_cmpgt_epi32(sum, L));
    const __m128 factor =
        _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(L, k)), _mm_cvtepi32_ps(sum));
    for (int c = kFirstScaled; c < kPlanes; ++c) {
        const __m128i scaled = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v[c]), factor));
        v[c] = _mm_or_si128(_mm_and_si128(scale, scaled), _mm_andnot_si128(scale, v[c]));
    }
    // A black above L: black L, every other colour 0.
    v[0] = _mm_or_si128(_mm_and_si128(blackOver, L), _mm_andnot_si128(blackOver, v[0]));
    for (int c = 1; c < kPlanes; ++c) v[c] = _mm_andnot_si128(blackOver, v[c]);
}

// Eight pixels a step: the 16-bit values widened to two sets of 32-bit
// lanes, limited, and narrowed again through the signed saturating pack,
// moved down by 0x8000 before it and up after (every result is at most
// 65535: a scaled value is below its input and a held black below k).
template <int kPlanes, int kFirstScaled>
void LimitLine(std::uint16_t* const lines[], int samples, std::int32_t L) {
    const __m128i limitV = _mm_set1_epi32(L);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias32 = _mm_set1_epi32(0x8000);
    const __m128i bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
    int x = 0;
    for (; x + 8 <= samples; x += 8) {
        __m128i low[kPlanes];
        __m128i high[kPlanes];
        __m128i sumLow = zero;
        __m128i sumHigh = zero;
        for (int c = 0; c < kPlanes; ++c) {
            const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lines[c] + x));
            low[c] = _mm_unpacklo_epi16(packed, zero);
            high[c] = _mm_unpackhi_epi16(packed, zero);
            if (c >= kFirstScaled) {
                sumLow = _mm_add_epi32(sumLow, low[c]);
                sumHigh = _mm_add_epi32(sumHigh, high[c]);
            }
        }
        // Most pixels change nothing: neither a black nor a sum above L.
        const __m128i changes = _mm_or_si128(
            _mm_or_si128(_mm_cmpgt_epi32(low[0], limitV), _mm_cmpgt_epi32(high[0], limitV)),
            _mm_or_si128(_mm_cmpgt_epi32(sumLow, limitV), _mm_cmpgt_epi32(sumHigh, limitV)));
        if (_mm_movemask_epi8(changes) == 0) continue;
        LimitLanes<kPlanes, kFirstScaled>(low, limitV);
        LimitLanes<kPlanes, kFirstScaled>(high, limitV);
        for (int c = 0; c < kPlanes; ++c) {
            const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(low[c], bias32),
                                                   _mm_sub_epi32(high[c], bias32));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lines[c] + x),
                             _mm_xor_si128(packed, bias16));
        }
    }
    for (; x < samples; ++x) LimitPixel(lines, kPlanes, kFirstScaled, L, x);
}

template <int kPlanes>
void LimitLineOf(std::uint16_t* const lines[], int samples, std::int32_t L, bool blackKept) {
    if (blackKept) {
        LimitLine<kPlanes, 1>(lines, samples, L);
    } else {
        LimitLine<kPlanes, 0>(lines, samples, L);
    }
}

}  // namespace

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
    switch (n) {
        case 1: LimitLineOf<1>(lines, samples, L, blackKept); break;
        case 2: LimitLineOf<2>(lines, samples, L, blackKept); break;
        case 3: LimitLineOf<3>(lines, samples, L, blackKept); break;
        case 4: LimitLineOf<4>(lines, samples, L, blackKept); break;
        case 5: LimitLineOf<5>(lines, samples, L, blackKept); break;
        default: LimitLineOf<6>(lines, samples, L, blackKept); break;
    }
    return 0;
}

std::int32_t ApplyInkLimitPixelByPixel(const YMInkLimit& limit, std::uint16_t* const lines[],
                                       int samples) {
    const std::int32_t L = limit.limit;
    if (L > kNoLimit) return 0;
    const int n = limit.channels < kMaxLimitedPlanes ? limit.channels : kMaxLimitedPlanes;
    const int firstScaled = limit.curve == 1.0f ? 1 : 0;
    for (int x = 0; x < samples; ++x) LimitPixel(lines, n, firstScaled, L, x);
    return 0;
}

}  // namespace rasterprep
