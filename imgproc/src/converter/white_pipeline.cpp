// YMSeparateLineWhite: the white under-base of a line, from the separation's
// white channel through the transparent colour, calibration, white table,
// white limits, mask and ink limit.
#include <emmintrin.h>

#include <cstddef>
#include <limits>

#include "colourfiles/calibration.h"
#include "converter/converter_codes.h"
#include "converter/line_mask.h"
#include "converter/white_pipeline.h"

namespace rasterprep {

namespace {

constexpr std::uint8_t kFullWhiteMarker = 254;  // the lookup table's full-white colour
constexpr std::uint32_t kFullInk = 65280;
constexpr std::uint32_t kPercentCap = kFullInk * 100;  // p x white above this is full white

bool PureWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

std::uint16_t CurveAt(const std::array<std::uint16_t, kCalibrationEntries>& curve,
                      std::uint16_t v) {
    return curve[v < kCalibrationEntries ? v : kCalibrationEntries - 1];
}

// Calibration with the transparent colour off: each colour plane through
// its own curve and the white plane n through the white curve; with ink-set
// code 2, pure white pixels lose the white the curve's floor gave them. A
// plane at a time, so that each pass reads one curve and one line.
void CalibrateWithWhite(const YMCalibration& set, const std::uint8_t* rgb, LineRecord& line, int n,
                        int count, int start, bool clearPureWhite) {
    std::uint16_t* const* lines = line.lines16;
    for (int c = 0; c <= n; ++c) {
        const auto& curve = set.slots[c < n ? static_cast<std::size_t>(c) : kCalibrationWhiteSlot];
        std::uint16_t* plane = lines[c] + start;
        for (int i = 0; i < count; ++i) plane[i] = CurveAt(curve, plane[i]);
    }
    if (!clearPureWhite) return;
    std::uint16_t* white = lines[n] + start;
    for (int i = 0; i < count; ++i) {
        if (PureWhite(rgb + 3 * static_cast<std::ptrdiff_t>(i))) white[i] = 0;
    }
}

// truncate(v) for the white ratio's products, without undefined conversions:
// a NaN ratio gives 0, an infinite one holds at the int64 limits.
std::int64_t Truncated(double v) {
    if (v != v) return 0;
    constexpr double kLimit = 9.0e18;
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// The limits of one white value w (already times the ratio, truncated).
std::int64_t LimitedWhite(std::int64_t w, std::int64_t maximum, std::int64_t minimum, bool lift) {
    if (w > maximum) return maximum;
    if (lift && w != 0 && w < minimum) return minimum;
    return w;
}

}  // namespace

void YMApplyWhiteTable(YMWhiteTable& table, const std::uint8_t* rgb, std::uint16_t* white,
                       int count, int start) {
    // A run of equal pixels looks its colour up once; a colour seen before
    // is one read of the cache, here without a call.
    constexpr std::uint32_t kMarkerRgb = kFullWhiteMarker * 0x010101u;
    const bool cached = table.cache.Allocated();
    std::uint32_t previous = 0;
    bool any = false;
    std::uint32_t percent = 0;
    std::uint16_t* w = white + start;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = rgb + 3 * static_cast<std::ptrdiff_t>(i);
        const std::uint32_t colour =
            p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
        if (colour == kMarkerRgb) continue;
        if (!any || colour != previous) {
            const int known =
                cached ? table.cache.Find(WhitePercentCache::IndexOf(p[0], p[1], p[2])) : -1;
            percent = known >= 0 ? static_cast<std::uint32_t>(known)
                                 : YMWhitePercent(table, p[0], p[1], p[2]);
            previous = colour;
            any = true;
        }
        const std::uint32_t product = percent * w[i];
        w[i] = static_cast<std::uint16_t>(product > kPercentCap ? kFullInk : product / 100);
    }
}

void YMApplyWhiteLimits(const YMColorConverter& converter, std::uint16_t* white, int count,
                        int start) {
    const double ratio = converter.whiteRatio;
    const std::int32_t maximum = converter.whiteMaximum;
    const std::int32_t minimum = converter.whiteMinimum;
    const bool lift = converter.inkSetCode != 1;
    std::uint16_t* w = white + start;
    const auto scalar = [&](int i) {
        const std::int64_t v = Truncated(static_cast<double>(w[i]) * ratio);
        w[i] = static_cast<std::uint16_t>(LimitedWhite(v, maximum, minimum, lift));
    };

    // Four values a step with SSE2 (part of every x86-64): the same double
    // products, truncated to 32 bits. The truncation gives 0x80000000 for a
    // product outside the 32-bit range or NaN, where the 64-bit truncation
    // of the scalar step differs; a step with that value in any lane goes
    // the scalar way (so does an exact -2^31, which the scalar way gives
    // alike). Inside the 32-bit range the limits compare alike in 32 and in
    // 64 bits, and a value's low 16 bits are what is stored: moved up and
    // arithmetically back down they become a signed 16-bit value, which the
    // saturating pack keeps as it is.
    const __m128d r = _mm_set1_pd(ratio);
    const __m128i maxV = _mm_set1_epi32(maximum);
    const __m128i minV = _mm_set1_epi32(minimum);
    const __m128i liftV = lift ? _mm_set1_epi32(-1) : _mm_setzero_si128();
    const __m128i outside = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i));
        const __m128i v = _mm_unpacklo_epi16(packed, zero);
        const __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(v), r));
        const __m128i high =
            _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), r));
        const __m128i t = _mm_unpacklo_epi64(low, high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(t, outside)) != 0) {
            for (int k = 0; k < 4; ++k) scalar(i + k);
            continue;
        }
        const __m128i above = _mm_cmpgt_epi32(t, maxV);
        // Lifted: not above the maximum, non-zero, below the minimum.
        const __m128i lifted = _mm_andnot_si128(_mm_or_si128(above, _mm_cmpeq_epi32(t, zero)),
                                                _mm_and_si128(liftV, _mm_cmplt_epi32(t, minV)));
        __m128i limited = _mm_or_si128(_mm_and_si128(above, maxV), _mm_andnot_si128(above, t));
        limited = _mm_or_si128(_mm_and_si128(lifted, minV), _mm_andnot_si128(lifted, limited));
        const __m128i low16 = _mm_srai_epi32(_mm_slli_epi32(limited, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w + i), _mm_packs_epi32(low16, low16));
    }
    for (; i < count; ++i) scalar(i);
}

std::int32_t YMSeparateLineWhite(const std::uint8_t* rgb, const std::uint8_t* mask, int count,
                                 LineRecord& line, int start, int binaryMode,
                                 YMColorConverter* converter, int slice) {
    if (!IsUsableColorConverter(converter)) return kErrConverterMissing;
    const int n = converter->channels;
    if (line.lines16 == nullptr || line.planes <= n) return kErrConverterMissing;
    YMTransparentColor* transparent = converter->transparent.get();

    // 1. Transparent colour, first pass.
    std::int32_t code = YMTransparentWhite(transparent, slice, line, count, start);
    if (code < 0) return code;

    // 2. Calibration.
    const YMCalibration* set = converter->calibration.get();
    if (!IsUsableCalibration(set)) return kErrCalibrationMissingWhite;
    if (converter->transparentOn != 0) {
        // The first pass already took the white through its curve.
        if (YMApplyCalibration(set, line.lines16, count, start) < 0) {
            return kErrCalibrationMissingWhite;
        }
    } else {
        CalibrateWithWhite(*set, rgb, line, n, count, start, converter->inkSetCode == 2);
    }

    // 3. White table and white limits on every white plane.
    YMWhiteTable* table = converter->whiteTable.get();
    for (int plane = n; plane < line.planes; ++plane) {
        std::uint16_t* white = line.lines16[plane];
        if (table != nullptr) YMApplyWhiteTable(*table, rgb, white, count, start);
        YMApplyWhiteLimits(*converter, white, count, start);
        if (table == nullptr) return kErrWhiteTableNone;
    }

    // 4. Transparent colour, second pass (white plane n only).
    code = YMTransparentWhiteFalloff(transparent, slice, line, count, start);
    if (code < 0) return code;

    // 5. Mask.
    if (mask != nullptr) {
        MaskColourPlanes(mask, line.lines16, n, count, start);
        for (int plane = n; plane < line.planes; ++plane) {
            MaskWhitePlane(mask, line.lines16[plane], count, start);
        }
    }

    // 6. Ink limit.
    if (binaryMode != 0) return 0;
    return YMApplyInkLimit(converter->inkLimit.get(), line.lines16, line.samples);
}

}  // namespace rasterprep
