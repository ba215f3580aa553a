// How many raster lines (halftoned lines) one input line gives, by the
// vertical resolution: one at 600 dpi (y mode 0), one and two in turn at
// 900 (y mode 4), two at 1200 (any other mode).
#pragma once

#include <cstdint>

namespace rasterprep {

// Raster lines of line `index` (from 0) of a run of lines: at 900 dpi the
// odd lines (the 2nd, 4th, ...) give two.
constexpr std::int32_t RasterLinesOf(std::int32_t yMode, std::int64_t index) {
    if (yMode == 0) return 1;
    if (yMode == 4) return index % 2 == 1 ? 2 : 1;
    return 2;
}

// Raster lines of `lines` lines: h, h + h / 2 or 2h.
constexpr std::int64_t RasterLinesOfRun(std::int32_t yMode, std::int64_t lines) {
    if (yMode == 0) return lines;
    if (yMode == 4) return lines + lines / 2;
    return 2 * lines;
}

// Raster lines of lines first .. first + lines - 1 of a run: at 900 dpi the
// doubled lines follow the run's numbering, wherever a piece of it starts.
constexpr std::int64_t RasterLinesOfPiece(std::int32_t yMode, std::int64_t first,
                                          std::int64_t lines) {
    return RasterLinesOfRun(yMode, first + lines) - RasterLinesOfRun(yMode, first);
}

}  // namespace rasterprep
