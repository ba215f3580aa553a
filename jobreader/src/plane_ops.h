// What a graphics end does to a block's planes: spreading its rows and
// entries to 1200 x 1200 dpi, the white modes, widening 1-bit data in a
// full-width plane, and scaling the white plane.
#pragma once

#include <cstdint>
#include <span>

namespace ympreader {

// A plane of rows x width entries of `entrySize` values each.
struct PlaneView {
    std::span<std::uint16_t> values;
    int rows = 0;
    int width = 0;
    int entrySize = 1;
};

// Moves the rows (and at 600 x 600 the entries) of a plane accumulated at
// x by y dpi to where 1200 x 1200 dpi lines would have put them, in place.
// `white` leaves out the 300-dpi spreading, which applies to colour only.
void SpreadToFullResolution(const PlaneView& plane, int xDpi, int yDpi, bool white);

// White mode 2 doubles every entry, 3 keeps it; both limit it to 16384.
void ApplyWhiteMode(std::span<std::uint16_t> white, int whiteMode);

// Entry j of every row takes entry j / 2, for values [first, first + count)
// of each entry.
void WidenRows(const PlaneView& plane, int first, int count);

// The factor of the white plane: 20/19 with the scaling flag, the pass
// multiplier of driver settings byte 15 for a pass character other than
// '#', ';' and '<', and the white gain of the gain index.
double WhiteScaleFactor(bool scaleFlag, int passCharacter, int passIndex, int gainIndex);
void ScaleWhite(std::span<std::uint16_t> white, double factor);

}  // namespace ympreader
