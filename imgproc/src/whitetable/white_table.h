// The white table: for every 24-bit colour a white percentage (0 to 255;
// 100 leaves the white value as it is) by which the colour pipeline scales the
// white under-base of that colour. It depends on the colour's lightness,
// saturation and hue, is read from a white table file of the driver directory
// when the colour converter is built, reduced once by the white enhance
// setting, and consulted for every pixel through a per-colour cache.
#pragma once

#include <array>
#include <cstdint>

#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"
#include "whitetable/white_cache.h"

namespace rasterprep {

inline constexpr int kWhiteTableMaxColumns = 64;
inline constexpr int kWhiteTableRows = 15;

// Rows of the table: row r holds field r of every column.
inline constexpr int kWhiteRowBreakpoint = 0;  // lightness breakpoint of the column
inline constexpr int kWhiteRowGrey = 1;        // percentage of a grey colour
inline constexpr int kWhiteRowSector0 = 2;     // rows 2-13: hue sectors 0 deg, 30 deg, ... 330 deg
inline constexpr int kWhiteRowWrap = 14;       // copy of row 2: sector 11 blends into sector 0

using WhiteTableRow = std::array<std::uint8_t, kWhiteTableMaxColumns>;

struct YMWhiteTable {
    std::int32_t start = 0;
    std::int32_t width = 0;  // band width in pixels
    std::int32_t level = 0;  // 1 to 13
    RESOLUTION resolution{};
    std::int32_t columns = 0;  // N, the column lines read (at most 64)
    std::array<WhiteTableRow, kWhiteTableRows> rows{};
    std::int32_t eco = 0;
    WhitePercentCache cache;
};

// The value the building returns on failure (all bits set).
YMWhiteTable* InvalidWhiteTable();
// Neither null nor the failure value.
bool IsUsableWhiteTable(const YMWhiteTable* table);

// Builds the table of `level` (1 to 13) from its file in the driver
// directory, chosen by the level, resolution.xMode and `eco`. Returns the
// table with *error 0, or InvalidWhiteTable() with *error kErrWhiteTableOpen
// (no file for the level, or the file cannot be opened) or
// kErrWhiteTableAlloc. Nothing stays allocated on failure. `error` may be
// null.
YMWhiteTable* OpenYMWhiteTable(int width, int level, RESOLUTION resolution, int eco, int* error);

// Frees a table made by OpenYMWhiteTable; null and the failure value are
// ignored.
void FreeYMWhiteTable(YMWhiteTable* table);

// Scales rows 1 to 14 of every column whose breakpoint is below 254 by
// 1 - enhance x 25 / maxWhite; enhance 0 changes nothing. Each product is
// held within 0..255 (a factor that is negative, above 1, infinite or NaN
// cannot wrap a byte; NaN gives 0). 0, or kErrWhiteTableMissing.
std::int32_t YMReduceWhiteTable(YMWhiteTable* table, int enhance, int maxWhite);

// The white percentage of the colour (red, green, blue): the cache entry,
// worked out and stored first when it is unknown. Safe to call from several
// threads at once on one table.
std::uint8_t YMWhitePercent(YMWhiteTable& table, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue);

// The percentage worked out from the rows, without the cache.
std::uint8_t ComputeWhitePercent(const YMWhiteTable& table, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue);

// The hue of a non-grey colour in degrees plus 45, within 45 to 405.
int WhiteTableHue(int red, int green, int blue);

}  // namespace rasterprep
