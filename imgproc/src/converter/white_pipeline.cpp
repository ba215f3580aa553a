// YMSeparateLineWhite: the white under-base of a line, from the separation's
// white channel through the transparent colour, calibration, white table,
// white limits, mask and ink limit.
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
// code 2, pure white pixels lose the white the curve's floor gave them.
void CalibrateWithWhite(const YMCalibration& set, const std::uint8_t* rgb, LineRecord& line, int n,
                        int count, int start, bool clearPureWhite) {
    std::uint16_t* const* lines = line.lines16;
    const auto& whiteCurve = set.slots[kCalibrationWhiteSlot];
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        for (int c = 0; c < n; ++c) {
            lines[c][x] = CurveAt(set.slots[static_cast<std::size_t>(c)], lines[c][x]);
        }
        lines[n][x] = CurveAt(whiteCurve, lines[n][x]);
    }
    if (!clearPureWhite) return;
    for (int i = 0; i < count; ++i) {
        if (PureWhite(rgb + 3 * static_cast<std::ptrdiff_t>(i))) {
            lines[n][static_cast<std::ptrdiff_t>(start) + i] = 0;
        }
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

}  // namespace

void YMApplyWhiteTable(YMWhiteTable& table, const std::uint8_t* rgb, std::uint16_t* white,
                       int count, int start) {
    // A run of equal pixels looks its colour up once.
    const std::uint8_t* previous = nullptr;
    std::uint32_t percent = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = rgb + 3 * static_cast<std::ptrdiff_t>(i);
        if (p[0] == kFullWhiteMarker && p[1] == kFullWhiteMarker && p[2] == kFullWhiteMarker) {
            continue;
        }
        if (previous == nullptr || p[0] != previous[0] || p[1] != previous[1] ||
            p[2] != previous[2]) {
            percent = YMWhitePercent(table, p[0], p[1], p[2]);
            previous = p;
        }
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        const std::uint32_t product = percent * white[x];
        white[x] = static_cast<std::uint16_t>(product > kPercentCap ? kFullInk : product / 100);
    }
}

void YMApplyWhiteLimits(const YMColorConverter& converter, std::uint16_t* white, int count,
                        int start) {
    const std::int64_t maximum = converter.whiteMaximum;
    const std::int64_t minimum = converter.whiteMinimum;
    const bool lift = converter.inkSetCode != 1;
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        std::int64_t w = Truncated(static_cast<double>(white[x]) * converter.whiteRatio);
        if (w > maximum) {
            w = maximum;
        } else if (lift && w != 0 && w < minimum) {
            w = minimum;
        }
        white[x] = static_cast<std::uint16_t>(w);
    }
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
