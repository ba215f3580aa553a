// Seam: the colour converter, which turns one RGB line into the ink levels of
// a 16-bit line record (calibration, ink limit, white, transparent colour).
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"
#include "lines/line_set.h"
#include "stages/lookup_table.h"

namespace rasterprep {

struct ColourConverterConfig {
    const YMPrintParam* print = nullptr;   // as the engine sees it
    std::int32_t channels = 0;
    std::int32_t bandWidth = 0;
    bool whiteOnly = false;
};

// The inputs of one line of the per-line colour pipeline.
struct ColourLine {
    const std::uint8_t* rgb = nullptr;      // 3 bytes per pixel
    const std::uint8_t* mask = nullptr;     // 1 byte per pixel, or null
    const std::uint8_t* special = nullptr;  // 2 bytes per pixel, or null
    std::int32_t width = 0;
    std::int32_t startOffset = 0;
    std::int32_t binaryMode = 0;            // the band's whiteCurve value
    std::int32_t slice = 0;                 // 0-3, the separation thread's slice
};

class ColourConverter {
public:
    virtual ~ColourConverter() = default;

    // Registers a slice's RGB row with the transparent-colour step.
    virtual std::int32_t RegisterTransparentRow(std::int32_t slice, const std::uint8_t* rgb) = 0;

    // Converts one line into `out` (a 16-bit record).
    virtual std::int32_t ConvertLine(const LookupTable& table, const ColourLine& line,
                                     LineRecord& out) = 0;

    // Passes the planes of a 16-bit record through the calibration curves,
    // over `width` samples from index 0 (raw input with rawCalibrate).
    virtual std::int32_t ApplyCalibration(LineRecord& line, std::int32_t width) = 0;

    // The print record's rawCalibrate: whether raw input goes through the
    // calibration curves.
    virtual std::int32_t RawCalibrate() const { return 0; }

    virtual std::int32_t Release() = 0;
};

}  // namespace rasterprep
