// Raw input lines: four bytes a pixel (cyan, magenta, yellow, black; 0 is
// full ink, 255 none) turned into the channel levels of an engine line.
#pragma once

#include <cstdint>

#include "colourfiles/calibration.h"
#include "stages/colour_converter.h"

namespace rasterprep {

// Writes pixel i of `pixels` at index offset + i of the channel lines,
// byte 0 to channel 2, byte 1 to 3, byte 2 to 1, byte 3 to 0 (the lines are
// in the order black, yellow, cyan, magenta). Pixels whose index falls
// outside 0..lineWidth-1 are dropped, so a raw line wider than the engine
// line keeps its centred part. Levels: (255 - b) x 256 on the 16-bit ink
// scale, or with `twelveBit` (255 - b) x 16 on the 12-bit scale that the
// calibration curves read.
void PlaceRawPixels(const std::uint8_t* pixels, std::uint16_t* const* lines,
                    std::int32_t pixelCount, std::int32_t lineWidth, std::int32_t offset,
                    bool twelveBit);

// One raw line, by the converter's raw-calibration flag: without it the
// 16-bit levels; with it the 12-bit levels, then the converter's
// calibration curves over the whole line from index 0 (so the cleared
// margins become each curve's entry 0). `planes` is the number of channel
// lines, `channels` the colour channels among them. 0, kErrHalftoneNoLines without lines (or
// without pixels to read), else the curve pass's result.
std::int32_t ConvertRawLine(ColourConverter& converter, std::int32_t planes, std::int32_t channels,
                            const std::uint8_t* pixels, std::uint16_t* const* lines,
                            std::int32_t pixelCount, std::int32_t lineWidth, std::int32_t offset);

// The start of slot 6 (the white curve) and of slot 7 of a calibration set,
// or null for a missing set.
const std::uint16_t* CalibrationWhiteCurve(const YMCalibration* set);
const std::uint16_t* CalibrationSlot7(const YMCalibration* set);

}  // namespace rasterprep
