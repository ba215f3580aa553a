// The colour adjustments that the table's open folds into the grid: contrast
// (Improve file), saturation (Chroma file) and brightness. Each pass maps every
// grid point to the table's value at adjusted coordinates.
#pragma once

#include <cstdint>
#include <memory>

#include "imgproc/rasterprep_codes.h"
#include "lut/color_lut.h"

namespace rasterprep {

// The Improve curve blended for a contrast level, from the file at `path`;
// none with a negative *error when the file cannot be used.
std::unique_ptr<ToneCurve> ReadYMImproveFile(const char* path, int level, int* error);

// Folds a contrast curve into the grid and keeps it as the table's contrast
// curve. 0, or a negative code without a table.
std::int32_t ApplyYMContrast(YMColorLut* table, const ToneCurve& curve);

// The Chroma curve blended for a saturation level into `curve`. 0 or a
// negative code.
std::int32_t ReadYMChromaFile(ToneCurve& curve, int level);

// One saturation pass over a grid of n channels. Nothing happens for a null
// grid or n outside 1..7.
void ApplyYMSaturation(std::uint16_t* grid, const ToneCurve& curve, int n);
// The double pass of jobs whose table has its double-saturation flag set:
// each point goes through the level-15 curve of the Chroma file, then through
// `curve`. 0, or the code of reading the level-15 curve (grid unchanged).
std::int32_t ApplyYMSaturationTwice(std::uint16_t* grid, const ToneCurve& curve, int n);

// Folds a brightness level into the grid and keeps its curve as the table's
// brightness curve. 0, or a negative code.
std::int32_t ApplyYMBrightness(YMColorLut* table, int level);

}  // namespace rasterprep
