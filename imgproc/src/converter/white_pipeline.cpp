// YMSeparateLineWhite: the white under-base of a line, from the separation's
// white channel through the transparent colour, calibration, white table,
// white limits, mask and ink limit.
#include <emmintrin.h>

#include <cstddef>
#include <limits>

#include "colourfiles/calibration.h"
#include "converter/line_mask.h"
#include "converter/white_pipeline.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

constexpr std::uint32_t kFullInk = 65280;
constexpr std::uint32_t kPercentCap = kFullInk * 100;  // p x white above this is full white
// The lookup table's full-white marker colour (254, 254, 254), red lowest.
constexpr std::uint32_t kWhiteMarkerRgb = 254 * 0x010101u;

// The three bytes of a pixel in one word, red lowest.
std::uint32_t PixelWord(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

// The table's percentage of pixel p: from its cache where the colour is
// known (`cached`: the cache is allocated), else worked out and stored.
std::uint32_t WhitePercentOf(YMWhiteTable& table, const std::uint8_t* p, bool cached) {
    const int known = cached ? table.cache.Find(WhitePercentCache::IndexOf(p[0], p[1], p[2])) : -1;
    return known >= 0 ? static_cast<std::uint32_t>(known) : YMWhitePercent(table, p[0], p[1], p[2]);
}

// White times percent / 100, or full white where that would pass it.
std::uint16_t WhiteByPercent(std::uint32_t percent, std::uint16_t white) {
    const std::uint32_t product = percent * white;
    return static_cast<std::uint16_t>(product > kPercentCap ? kFullInk : product / 100);
}

// The percentage of the pixels of a line in turn: a run of equal pixels
// looks its colour up once; a colour seen before is one read of the cache,
// here without a call.
class RunPercent {
public:
    explicit RunPercent(YMWhiteTable& table) : table_(table), cached_(table.cache.Allocated()) {}

    // Pixel p, whose PixelWord is `colour`.
    std::uint32_t Of(const std::uint8_t* p, std::uint32_t colour) {
        if (!any_ || colour != previous_) {
            percent_ = WhitePercentOf(table_, p, cached_);
            previous_ = colour;
            any_ = true;
        }
        return percent_;
    }

private:
    YMWhiteTable& table_;
    bool cached_;
    bool any_ = false;
    std::uint32_t previous_ = 0;
    std::uint32_t percent_ = 0;
};

bool PureWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

std::uint16_t CurveAt(const std::array<std::uint16_t, kCalibrationEntries>& curve,
                      std::uint16_t v) {
    return curve[v < kCalibrationEntries ? v : kCalibrationEntries - 1];
}

// Calibration with the transparent colour off: each colour plane through
// its own curve and the white plane n through the white curve; with ink-set
// code 2, pure white pixels lose the white the curve's floor gave them. A
// plane at a time, so that each pass reads one curve and one line.
void CalibrateColourPlanes(const YMCalibration& set, LineRecord& line, int n, int count,
                           int start) {
    for (int c = 0; c < n; ++c) {
        const auto& curve = set.slots[static_cast<std::size_t>(c)];
        std::uint16_t* plane = line.lines16[c] + start;
        for (int i = 0; i < count; ++i) plane[i] = CurveAt(curve, plane[i]);
    }
}

void CalibrateWithWhite(const YMCalibration& set, const std::uint8_t* rgb, LineRecord& line, int n,
                        int count, int start, bool clearPureWhite) {
    CalibrateColourPlanes(set, line, n, count, start);
    const auto& curve = set.slots[kCalibrationWhiteSlot];
    std::uint16_t* white = line.lines16[n] + start;
    for (int i = 0; i < count; ++i) white[i] = CurveAt(curve, white[i]);
    if (!clearPureWhite) return;
    for (int i = 0; i < count; ++i) {
        if (PureWhite(rgb + 3 * static_cast<std::ptrdiff_t>(i))) white[i] = 0;
    }
}

// The transparent colour's first pass, the white curve and the white table
// on white plane n in one pass, the transparent colour off: what each of
// those steps does to one value, in their order. `slotRgb` is the line the
// transparent colour holds for the slice (null: its pass does nothing),
// `rgb` the line being separated.
void WhiteStepsInOnePass(const YMTransparentColor& transparent, const std::uint8_t* slotRgb,
                         const std::uint8_t* rgb, const YMCalibration& set, bool clearPureWhite,
                         YMWhiteTable& table, std::uint16_t* white, int count, int start) {
    constexpr std::uint16_t kFullWhite12 = 4080;
    const bool keepsWhite = transparent.inkSetCode == 1 || transparent.inkSetCode == 2;
    const auto& curve = set.slots[kCalibrationWhiteSlot];
    RunPercent percent(table);
    std::uint16_t* w = white + start;
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t at = 3 * static_cast<std::ptrdiff_t>(i);
        std::uint16_t v = w[i];
        if (slotRgb != nullptr) {
            if (PureWhite(slotRgb + at)) {
                v = 0;
            } else if (!keepsWhite) {
                v = kFullWhite12;
            }
        }
        v = CurveAt(curve, v);
        const std::uint8_t* p = rgb + at;
        if (clearPureWhite && PureWhite(p)) v = 0;
        const std::uint32_t colour = PixelWord(p);
        if (colour != kWhiteMarkerRgb) v = WhiteByPercent(percent.Of(p, colour), v);
        w[i] = v;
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
    RunPercent percent(table);
    std::uint16_t* w = white + start;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = rgb + 3 * static_cast<std::ptrdiff_t>(i);
        const std::uint32_t colour = PixelWord(p);
        if (colour != kWhiteMarkerRgb) w[i] = WhiteByPercent(percent.Of(p, colour), w[i]);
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

namespace {

// Steps 1 to 3. The one-pass form takes white plane n through steps 1-3 in
// one pass where the transparent colour is off (its first pass then depends
// on the pixel alone), the slice has a slot, and the calibration and the
// white table are there; otherwise, and in the step-by-step form, each step
// goes over the line in turn.
std::int32_t FirstWhiteSteps(const std::uint8_t* rgb, int count, LineRecord& line, int start,
                             YMColorConverter& converter, int slice, bool stepByStep) {
    const int n = converter.channels;
    YMTransparentColor* transparent = converter.transparent.get();
    const YMCalibration* set = converter.calibration.get();
    YMWhiteTable* table = converter.whiteTable.get();
    const bool onePass = !stepByStep && transparent != nullptr && transparent->on == 0 &&
                         transparent->whitePlane == n && converter.transparentOn == 0 &&
                         slice >= 0 && slice < kSeparationSlices && IsUsableCalibration(set) &&
                         table != nullptr;
    if (onePass) {
        CalibrateColourPlanes(*set, line, n, count, start);
        WhiteStepsInOnePass(*transparent, transparent->lines[static_cast<std::size_t>(slice)], rgb,
                            *set, converter.inkSetCode == 2, *table, line.lines16[n], count,
                            start);
        YMApplyWhiteLimits(converter, line.lines16[n], count, start);
        for (int plane = n + 1; plane < line.planes; ++plane) {
            YMApplyWhiteTable(*table, rgb, line.lines16[plane], count, start);
            YMApplyWhiteLimits(converter, line.lines16[plane], count, start);
        }
        return 0;
    }

    // 1. Transparent colour, first pass.
    const std::int32_t code = YMTransparentWhite(transparent, slice, line, count, start);
    if (code < 0) return code;

    // 2. Calibration.
    if (!IsUsableCalibration(set)) return kErrCalibrationMissingWhite;
    if (converter.transparentOn != 0) {
        // The first pass already took the white through its curve.
        if (YMApplyCalibration(set, line.lines16, count, start) < 0) {
            return kErrCalibrationMissingWhite;
        }
    } else {
        CalibrateWithWhite(*set, rgb, line, n, count, start, converter.inkSetCode == 2);
    }

    // 3. White table and white limits on every white plane.
    for (int plane = n; plane < line.planes; ++plane) {
        std::uint16_t* white = line.lines16[plane];
        if (table != nullptr) YMApplyWhiteTable(*table, rgb, white, count, start);
        YMApplyWhiteLimits(converter, white, count, start);
        if (table == nullptr) return kErrWhiteTableNone;
    }
    return 0;
}

std::int32_t SeparateLineWhite(const std::uint8_t* rgb, const std::uint8_t* mask, int count,
                               LineRecord& line, int start, int binaryMode,
                               YMColorConverter* converter, int slice, bool stepByStep) {
    if (!IsUsableColorConverter(converter)) return kErrConverterMissing;
    const int n = converter->channels;
    if (line.lines16 == nullptr || line.planes <= n) return kErrConverterMissing;
    YMTransparentColor* transparent = converter->transparent.get();

    std::int32_t code = FirstWhiteSteps(rgb, count, line, start, *converter, slice, stepByStep);
    if (code < 0) return code;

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

}  // namespace

std::int32_t YMSeparateLineWhite(const std::uint8_t* rgb, const std::uint8_t* mask, int count,
                                 LineRecord& line, int start, int binaryMode,
                                 YMColorConverter* converter, int slice) {
    return SeparateLineWhite(rgb, mask, count, line, start, binaryMode, converter, slice, false);
}

std::int32_t SeparateLineWhiteStepByStep(const std::uint8_t* rgb, const std::uint8_t* mask,
                                         int count, LineRecord& line, int start, int binaryMode,
                                         YMColorConverter* converter, int slice) {
    return SeparateLineWhite(rgb, mask, count, line, start, binaryMode, converter, slice, true);
}

}  // namespace rasterprep
