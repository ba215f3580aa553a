// The white pipeline of the per-line colour pipeline and its white steps.
#pragma once

#include <cstdint>

#include "converter/colour_converter.h"
#include "lines/line_set.h"
#include "whitetable/white_table.h"

namespace rasterprep {

// The white pipeline, on a line whose planes hold the 12-bit separation:
//  1. transparent colour, first pass (pure white gets no white);
//  2. calibration (colour planes by their slots, white by the white curve);
//  3. on each white plane: the white table's percentage of the pixel (the
//     full-white marker colour 254, 254, 254 excepted), then the white ratio
//     and the white maximum and minimum;
//  4. transparent colour, second pass (white faded near the colour);
//  5. the mask, colour planes and white planes;
//  6. unless in binary mode, the ink limit.
// 0, or kErrConverterMissing, kErrTransparentMissing,
// kErrCalibrationMissingWhite, kErrWhiteTableNone (after the first white
// plane's limits, when there is no table), kErrInkLimitMissing.
std::int32_t YMSeparateLineWhite(const std::uint8_t* rgb, const std::uint8_t* mask, int count,
                                 LineRecord& line, int start, int binaryMode,
                                 YMColorConverter* converter, int slice);

// The same, each step over the whole line in turn: the reference of the
// tests. YMSeparateLineWhite takes the transparent colour's first pass, the
// white curve and the white table through white plane n in one pass where
// the transparent colour is off.
std::int32_t SeparateLineWhiteStepByStep(const std::uint8_t* rgb, const std::uint8_t* mask,
                                         int count, LineRecord& line, int start, int binaryMode,
                                         YMColorConverter* converter, int slice);

// White table step on one white plane: each pixel's percentage p of the
// table scales its white to p x white / 100, or full white (65280) where that
// would pass it; the full-white marker colour (254, 254, 254) is skipped.
void YMApplyWhiteTable(YMWhiteTable& table, const std::uint8_t* rgb, std::uint16_t* white,
                       int count, int start);

// White limits on one white plane: white x the white ratio (double,
// truncated), held at the white maximum; a non-zero white below the white
// minimum is lifted to it unless the ink-set code is 1.
void YMApplyWhiteLimits(const YMColorConverter& converter, std::uint16_t* white, int count,
                        int start);

}  // namespace rasterprep
