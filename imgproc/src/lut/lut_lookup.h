// Turning lines of RGB pixels into channel lines through the lookup table.
#pragma once

#include <cstdint>

#include "lut/color_lut.h"

namespace rasterprep {

// The n interpolated channel values of one pixel (red first) from a grid of n
// channels per point. Nothing is written when n is outside 1..7 or a pointer
// is null.
void YMLutInterpolate(const std::uint8_t rgb[3], std::uint16_t* out, const std::uint16_t* grid,
                      int n);

// The line lookups. `pixels` holds `count` pixels of 3 bytes, red first;
// pixel i goes to index start + i of the channel lines it writes. A pixel
// equal to the one before it in the same call repeats that pixel's values.
// 0, or kErrLutMissing when the table is null, the failure value or has no
// grid, or when pixels or lines are missing or start is negative
// (count <= 0 writes nothing and succeeds).

// Plain lookup: lines 0 to n-1.
std::int32_t YMLutLookupLine(const YMColorLut* table, const std::uint8_t* pixels,
                             std::uint16_t* const lines[], int count, int start);

// As the plain lookup, except that the white marker colour (254, 254, 254)
// gives 0 in every channel but the last, which gets full ink (4080).
std::int32_t YMLutLookupLineWhite(const YMColorLut* table, const std::uint8_t* pixels,
                                  std::uint16_t* const lines[], int count, int start);

// Black only, without the grid: line 0 gets (255 - grey) x 16 with
// grey = (3 R + 6 G + B) / 10, after the bytes (other than 255) went through
// the table's contrast and then brightness curve when those are set (entry
// 255 non-zero). Lines 1 to 3 get 0 (as far as the table has channels);
// further lines and the caller's pixels are not touched.
std::int32_t YMLutLookupLineGrey(const YMColorLut* table, const std::uint8_t* pixels,
                                 std::uint16_t* const lines[], int count, int start);

// The lookup the job needs: white in use -> white lookup; else black only ->
// grey lookup; else the plain lookup. kErrLutMissing for a null or failed
// handle.
std::int32_t YMLutLookup(const YMColorLutHandle* handle, const std::uint8_t* pixels,
                         std::uint16_t* const lines[], int count, int start);

}  // namespace rasterprep
