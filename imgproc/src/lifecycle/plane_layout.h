// How many planes and channels a page's lines have, how many bytes one
// halftoned plane line takes, and how many raster lines two band lines give.
#pragma once

#include <cstdint>

namespace rasterprep {

// 4 colour channels, 6 when the extra ink kind adds two special inks.
std::int32_t ChannelCount(std::int32_t extraInk);

// The colour channels plus one white plane when white is printed: 4 to 7.
std::int32_t PlaneCount(std::int32_t extraInk, std::int32_t whiteUsed);

// (width + 7) / 8 for one bit per dot; twice that for the 2-bit halftone
// types 3, 4 and 5; twice again when x mode 3 doubles every pixel across.
std::int32_t PlaneLineBytes(std::int32_t width, std::int32_t halftoneType, std::int32_t xMode);

// Raster lines per two band lines: 2 at 600 dpi lines (y mode 0), 3 at 900
// (y mode 4), 4 otherwise.
std::int32_t SlotFactor(std::int32_t yMode);

}  // namespace rasterprep
