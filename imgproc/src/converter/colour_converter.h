// The colour converter: what the per-line colour pipeline needs, built once
// per job from the print settings and read-only while lines are separated
// (except for the transparent colour's line slots, each written by its own
// slice, and the white table's lazily filled cache).
#pragma once

#include <cstdint>
#include <memory>

#include "colourfiles/calibration.h"
#include "converter/ink_limit.h"
#include "converter/transparent_colour.h"
#include "imgproc/rasterprep.h"
#include "whitetable/white_table.h"

namespace rasterprep {

struct CalibrationFreer {
    void operator()(YMCalibration* set) const { FreeYMCalibration(set); }
};
struct WhiteTableFreer {
    void operator()(YMWhiteTable* table) const { FreeYMWhiteTable(table); }
};

struct YMColorConverter {
    std::unique_ptr<YMCalibration, CalibrationFreer> calibration;
    std::unique_ptr<YMInkLimit> inkLimit;
    std::unique_ptr<YMTransparentColor> transparent;            // white printed only
    std::unique_ptr<YMWhiteTable, WhiteTableFreer> whiteTable;  // white printed, whiteLevels >= 1
    // maxWhite / whiteCapacity, x 0.95f widened to double with the margin.
    double whiteRatio = 0.0;
    std::int32_t rawCalibrate = 0;  // read by the raw-input conversion
    std::int32_t whiteMinimum = 0;  // minWhiteScale, 16-bit scale
    std::int32_t whiteMaximum = 0;  // whiteScale, 16-bit scale
    std::int32_t transparentOn = 0;
    std::int32_t inkSetCode = 0;  // as the engine passes it (white only: 1)
    std::int32_t whiteMargin = 0;
    std::int32_t channels = 0;  // n: the colour planes; the white plane is plane n
};

// The value the building returns on failure (all bits set).
YMColorConverter* InvalidColorConverter();
// Neither null nor the failure value.
bool IsUsableColorConverter(const YMColorConverter* converter);

// Builds the converter for `n` colour planes (4 or 6) and lines of `width`
// pixels; `ownLineCopies` makes the transparent colour keep its own copy of
// each slice's line. In order: settings, calibration set, ink limit,
// transparent colour (white printed), white table with its reduction (white
// printed and whiteLevels >= 1), white ratio. Returns the converter with
// *error 0, or InvalidColorConverter() with the first negative code: those of
// the calibration reader and the white table as they are,
// kErrInkLimitRange, and for allocations kErrConverterMissing (record),
// kErrTransparentMissing, kErrInkLimitMissing. Nothing stays allocated on
// failure. `error` may be null.
YMColorConverter* OpenYMColorConverter(const YMPrintParam& print, int n, int width,
                                       int ownLineCopies, int* error);

// Frees the converter and all it owns. kErrConverterClose for null or the
// failure value; else kErrCloseNoInkLimit when the ink limit was missing,
// else kErrCloseNoCalibration when the calibration set was missing, else 0.
std::int32_t CloseYMColorConverter(YMColorConverter* converter);

// Registers the RGB line a slice is about to separate with the transparent
// colour (a copy when the converter owns copies). Without white there is no
// transparent colour and nothing to do: 0. kErrConverterMissing for a
// missing converter, kErrTransparentMissing for a slice outside 0-3.
std::int32_t YMSetTransparentLine(YMColorConverter* converter, int slice, const std::uint8_t* rgb);

}  // namespace rasterprep
