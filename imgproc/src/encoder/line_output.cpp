/*
 * Writes plane lines as raster commands on a job stream. SendPlaneLine feeds the line number once
 * per line, cuts the blank ends, compresses, and switches the stream's mode only when the packed
 * or raw choice changes. YMWriteRaster then turns byte trims into dot counts for the plane type's
 * command. FeedLine also tracks the lowest and highest lines fed.
 */
#include "encoder/line_output.h"

#include <algorithm>

#include "encoder/plane_types.h"
#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "writer/block_writer.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kRawMode = 0;

}  // namespace

std::int32_t YMWriteRaster(JobStream* stream, std::span<const std::uint8_t> data,
                           std::int32_t planeType, std::int32_t leadingBytes,
                           std::int32_t trailingBytes, std::int32_t halftoneType,
                           std::int32_t altFlag) {
    YMJobStream* s = AsJobStream(stream);
    if (s == nullptr) return kErrRasterNoStream;
    // This is cleared on every call that finds a stream, even when the plane type is then refused.
    s->firstLinePending = 0;
    if (planeType < 0 || planeType >= joblang::kPlaneTypeCount) return kErrPlaneType;
    const std::uint8_t code = joblang::RasterCode(planeType, altFlag != 0);
    // Code 0 writes nothing and still reports success.
    if (code == 0) return 0;  // no such plane under the alternative flag
    const auto dots = static_cast<std::uint32_t>(DotsPerByte(planeType, halftoneType));
    // At 4 dots per byte, for example, 3 leading bytes are sent as 12 dots.
    return YMWriteRasterCommand(s, code, data, static_cast<std::uint32_t>(leadingBytes) * dots,
                                static_cast<std::uint32_t>(trailingBytes) * dots);
}

LineOutput::LineOutput(JobStream* stream, std::int32_t compression, std::int32_t compressionLimit,
                       std::int32_t halftoneType, std::size_t lineBytes)
    : stream_(stream),
      halftoneType_(halftoneType),
      compressor_(compression, compressionLimit, lineBytes) {}

std::int32_t LineOutput::FeedLine(std::int32_t line) {
    const std::int32_t result = YMWriteLineFeedCommand(AsJobStream(stream_), line);
    // The range is widened even when the feed command fails.
    minLine_ = std::min(minLine_, line);
    maxLine_ = std::max(maxLine_, line);
    return result;
}

std::int32_t LineOutput::SwitchCompression(bool packed) {
    const std::int32_t mode = packed ? compressor_.compression() : kRawMode;
    const std::int32_t result = YMWriteCompressCommand(AsJobStream(stream_), mode);
    // The mode is recorded only on success, so a failed switch is tried again on the next line.
    if (result == 0) compressed_ = packed ? 1 : 0;
    return result;
}

std::int32_t LineOutput::SendPlaneLine(bool& lineFed, std::int32_t lineNumber,
                                       std::span<const std::uint8_t> line, std::int32_t planeType,
                                       BlankTrim trim, std::int32_t altFlag) {
    // The flag is set before the feed, so a failed feed is not repeated for this line.
    if (!lineFed) {
        lineFed = true;
        if (const std::int32_t r = FeedLine(lineNumber); r != 0) return r;
    }

    // The trims must not sum past the line's length.
    const auto data = line.subspan(static_cast<std::size_t>(trim.leading),
                                   line.size() - static_cast<std::size_t>(trim.leading) -
                                       static_cast<std::size_t>(trim.trailing));
    const auto packed = compressor_.Compress(data);
    if (compressor_.compression() != kRawMode) {
        // A switch is written only when packed data meets a stream left raw (0), or raw data meets
        // one left packed (1).
        const bool switchNeeded = packed ? compressed_ == 0 : compressed_ == 1;
        if (switchNeeded) {
            if (const std::int32_t r = SwitchCompression(packed.has_value()); r != 0) return r;
        }
    }
    return YMWriteRaster(stream_, packed ? *packed : data, planeType, trim.leading, trim.trailing,
                         halftoneType_, altFlag);
}

std::int32_t LineOutput::WriteZeroLine(std::int32_t planeType, std::int32_t bytes) {
    if (const std::int32_t r = FeedLine(0); r != 0) return r;
    if (compressor_.compression() != kRawMode && compressed_ == 1) {
        if (const std::int32_t r = SwitchCompression(false); r != 0) return r;
    }
    // All `bytes` are reported as leading blank, with nothing trailing and the alternative flag
    // off.
    return YMWriteRaster(stream_, {}, planeType, bytes, 0, halftoneType_, 0);
}

}  // namespace rasterprep
