// The per-line colour pipeline: one RGB line into the ink planes of a 16-bit
// line record (plane 0 black, 1 yellow, 2 cyan, 3 magenta, 4 and 5 the extra
// inks of a six-channel job, then the white plane n, always last), on the
// scale on which 65280 is full ink.
#pragma once

#include <cstdint>

#include "converter/colour_converter.h"
#include "lines/line_set.h"
#include "lut/color_lut.h"

namespace rasterprep {

// Separates `count` pixels of `rgb` (3 bytes each, red first) into the
// planes of `line` at samples start .. start + count - 1, after clearing
// every plane over its samples:
//  1. lookup table (binary mode off), or the fixed binary separation;
//  2. the extra-ink bytes (2 per pixel, when given and the line has extra
//     planes) x 16 into planes 4 and 5;
//  3. with the handle's white flag, the white pipeline (YMSeparateLineWhite);
//     otherwise calibration, the mask (1 byte per pixel, when given) and,
//     unless in binary mode, the ink limit.
// `slice` (0-3) names the transparent-colour slot of the calling slice.
// The line must fit the converter: `channels` equal to its n, planes for the
// colours (and the white plane), samples for the pixel range.
// 0, or kErrLutHandleMissing, kErrConverterMissing (also for a line that
// does not fit), a lookup-table code, kErrCalibrationMissing,
// kErrInkLimitMissing, or a code of the white pipeline.
std::int32_t YMSeparateLine(const YMColorLutHandle* lut, const std::uint8_t* rgb,
                            const std::uint8_t* mask, const std::uint8_t* extra, int count,
                            LineRecord& line, int start, int binaryMode,
                            YMColorConverter* converter, int slice);

// The fixed separation of binary mode, 12-bit: cyan 255 - R, magenta 255 - G,
// yellow 255 - B, black their minimum, taken out of the three; each full
// (4080) from 128 up, else 0. With `white` the last plane gets 4080 where
// black is below 128.
void SeparateBinary(const std::uint8_t* rgb, int count, LineRecord& line, int start, bool white);

}  // namespace rasterprep
