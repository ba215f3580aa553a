// Seam: the halftone engine, which turns 16-bit ink levels into dot lines,
// one range of planes at a time; it also converts raw input lines.
#pragma once

#include <cstdint>
#include <span>

#include "imgproc/rasterprep.h"
#include "lines/line_set.h"
#include "printmode/block_desc.h"
#include "stages/colour_converter.h"

namespace rasterprep {

struct HalftoneConfig {
    std::int32_t type = 0;                  // HalftoneType, 0-6
    RESOLUTION resolution{};
    std::int32_t rawInput = 0;
    std::int32_t width = 0;                 // input pixels per line
    std::int32_t planes = 0;
    std::int32_t splitChannel = 0;          // first white channel: 4, or 6 with special inks
    std::int32_t bh13TableFromFile = 0;
    const char* bh13TablePath = nullptr;
    std::span<const YMBlockDesc> blocks;
};

class HalftoneEngine {
public:
    virtual ~HalftoneEngine() = default;

    // Halftones planes first..last (inclusive) of `in` (16-bit) into `out`
    // (8-bit). Safe to call from several threads for disjoint plane ranges.
    virtual std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                              std::int32_t last) = 0;

    // As Line, split in two at the first white channel when the range
    // straddles it.
    virtual std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                                   std::int32_t last) = 0;

    // One raw line of `pixelCount` four-byte pixels into the planes `lines`
    // (cleared by the caller), from index `offset` on; `lineWidth` is the
    // samples of each plane line.
    virtual std::int32_t ConvertRawLine(ColourConverter& converter, const std::uint8_t* pixels,
                                        std::uint16_t* const* lines, std::int32_t pixelCount,
                                        std::int32_t lineWidth, std::int32_t offset) = 0;

    virtual std::int32_t Reset() = 0;
    virtual std::int32_t Release() = 0;
};

}  // namespace rasterprep
