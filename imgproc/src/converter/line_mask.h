// The mask step: a mask byte per pixel scales the pixel's ink (0 removes it,
// 255 keeps it). Colour planes scale linearly with the byte; white planes
// follow the steeper white mask curve.
#pragma once

#include <cstdint>

namespace rasterprep {

// Planes 0 to n-1 at samples start .. start + count - 1: value x m / 255.
void MaskColourPlanes(const std::uint8_t* mask, std::uint16_t* const lines[], int n, int count,
                      int start);

// One white plane: value x whiteMaskCurve[m] / 65535.
void MaskWhitePlane(const std::uint8_t* mask, std::uint16_t* white, int count, int start);

}  // namespace rasterprep
