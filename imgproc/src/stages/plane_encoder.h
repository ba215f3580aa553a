// Seam: the plane encoder of one graphics block. It turns output lines into
// LF, compress and raster commands on the block's stream and counts the dots.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"
#include "lines/line_set.h"
#include "printmode/block_desc.h"
#include "stages/job_writer.h"

namespace rasterprep {

struct PlaneEncoderConfig {
    JobStream* stream = nullptr;       // the block's stream; the encoder does not own it
    YMBlockDesc block{};
    std::int32_t blockIndex = 0;
    std::int32_t compression = 0;      // job record
    std::int32_t compressionLimit = 0; // job record
    std::int32_t finishingFluid = 0;   // job record
    std::int32_t halftoneType = 0;     // print record
    std::int32_t planeMask = 0;        // print record
    std::int32_t dotSizeMask = 0;      // print record
    YMWhiteParam white{};              // print record, as the print mode lookup left it
    std::int32_t lineBytes = 0;        // plane line bytes of the page
    std::int32_t lineWidth = 0;        // pixels of the page's 16-bit lines (the fluid plane)
};

class PlaneEncoder {
public:
    virtual ~PlaneEncoder() = default;

    // True once the encoder has written an LF command.
    virtual bool HasWrittenLine() const = 0;

    // One plane line of zeros of `planeType` at line 0: the LF command, a
    // compress command of mode 0 when one is due, and a raster command
    // without data.
    virtual std::int32_t WriteZeroLine(std::int32_t planeType) = 0;

    // One output line (an 8-bit record) of the block.
    virtual std::int32_t EncodeLine(const LineRecord& line, std::int32_t altFlag) = 0;

    // One line of the finishing-fluid plane, from a 16-bit record.
    virtual std::int32_t EncodeFluidLine(const LineRecord& wideLine, std::int32_t altFlag) = 0;

    // The ten counter groups of large, medium and small dots.
    virtual const DotCounters& DotCounts() const = 0;

    // Releases what the encoder holds; writes nothing.
    virtual std::int32_t Release() = 0;
};

}  // namespace rasterprep
