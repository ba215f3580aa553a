// The stream side of a plane encoder: the LF command that opens a line, the
// compress command whenever the data of a line changes between raw and
// packed, and the raster command of every plane line sent.
#pragma once

#include <climits>
#include <cstdint>
#include <span>

#include "encoder/blank_trim.h"
#include "encoder/line_compressor.h"
#include "stages/job_writer.h"

namespace rasterprep {

// A raster command of plane type `planeType` carrying `data`; the blank
// bytes cut at both ends are reported as dots. Ends the block's pending
// first line. With `altFlag` set, plane types 4-9 write nothing. 0, -408 no
// stream, -409 a plane type outside 0-9, or the write's code.
std::int32_t YMWriteRaster(JobStream* stream, std::span<const std::uint8_t> data,
                           std::int32_t planeType, std::int32_t leadingBytes,
                           std::int32_t trailingBytes, std::int32_t halftoneType,
                           std::int32_t altFlag);

class LineOutput {
public:
    // Throws std::bad_alloc when the compression buffers cannot be had.
    LineOutput(JobStream* stream, std::int32_t compression, std::int32_t compressionLimit,
               std::int32_t halftoneType, std::size_t lineBytes);

    // Sends one plane line that is not blank: the LF command of `lineNumber`
    // unless `lineFed` says it went out already for this line (it is set
    // then, also when the LF failed), the compress command when the line's
    // data changes mode, and the raster command of the bytes between the
    // blank ends. A failing LF sends nothing more.
    std::int32_t SendPlaneLine(bool& lineFed, std::int32_t lineNumber,
                               std::span<const std::uint8_t> line, std::int32_t planeType,
                               BlankTrim trim, std::int32_t altFlag);

    // A blank plane line of `bytes` bytes at line 0, for a block that got no
    // line: its LF command, a compress command of mode 0 when the stream is
    // in a packed mode, and a raster command without data whose leading dots
    // cover the line.
    std::int32_t WriteZeroLine(std::int32_t planeType, std::int32_t bytes);

    // Whether an LF command was written (or attempted), and the range of
    // their line numbers.
    bool HasWrittenLine() const { return minLine_ <= maxLine_; }
    std::int32_t minLine() const { return minLine_; }
    std::int32_t maxLine() const { return maxLine_; }
    // 1 while the stream is in the configured compression mode.
    std::int32_t compressed() const { return compressed_; }

private:
    std::int32_t FeedLine(std::int32_t line);
    // Puts the stream into the configured mode (packed) or mode 0.
    std::int32_t SwitchCompression(bool packed);

    JobStream* stream_;
    std::int32_t halftoneType_;
    LineCompressor compressor_;
    std::int32_t compressed_ = 1;  // the job header left the stream in the configured mode
    std::int32_t minLine_ = INT_MAX;
    std::int32_t maxLine_ = INT_MIN;
};

}  // namespace rasterprep
