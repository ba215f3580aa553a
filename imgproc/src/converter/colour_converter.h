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
#include "stages/colour_converter.h"
#include "whitetable/white_table.h"

namespace rasterprep {

struct CalibrationFreer {
    void operator()(YMCalibration* set) const { FreeYMCalibration(set); }
};
struct WhiteTableFreer {
    void operator()(YMWhiteTable* table) const { FreeYMWhiteTable(table); }
};

// The colour converter of the engine; its stage calls are the functions
// below.
struct YMColorConverter final : ColourConverter {
    // Opens the converter for the engine: its print record, colour channel
    // count and band width; a white-only engine makes the converter keep its
    // own copy of each slice's line, taken before the line turns grey. Null
    // with `error` set on failure.
    static std::unique_ptr<ColourConverter> Open(const ColourConverterConfig& config,
                                                 std::int32_t& error);

    std::int32_t RegisterTransparentRow(std::int32_t slice, const std::uint8_t* rgb) override;
    std::int32_t ConvertLine(const LookupTable& table, const ColourLine& line,
                             LineRecord& out) override;
    // The line must hold the converter's ink planes and `width` samples, else
    // kErrConverterMissing.
    std::int32_t ApplyCalibration(LineRecord& line, std::int32_t width) override;
    std::int32_t RawCalibrate() const override;
    // Frees all the converter owns; its close code (as CloseYMColorConverter).
    // The converter is then no longer usable: a second release answers
    // kErrConverterClose, every other call as for a missing converter.
    std::int32_t Release() override;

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
    bool released = false;
};

// The value the building returns on failure (all bits set).
YMColorConverter* InvalidColorConverter();
// Neither null, the failure value nor released.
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
