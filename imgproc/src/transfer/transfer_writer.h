// The transfer writer: turns the bands of a page into a transfer file on the
// host's spool stream, one LF and one mask record per line with ink.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "encoder/line_compressor.h"
#include "imgproc/rasterprep.h"

namespace rasterprep {

class YMTransferWriter {
public:
    // Writes the file header through `write` (stream 0, padded) and returns
    // the writer, or null with `error` set: kErrWriterMake for a width
    // outside 1-65531 or no memory, kErrWrite when the host refuses the
    // header. The resolution code and the platen index keep their low 8 bits.
    static std::unique_ptr<YMTransferWriter> Open(YMWriteCallback write, void* user,
                                                  std::int32_t width, std::int32_t resolutionCode,
                                                  std::int32_t platenIndex, std::int32_t& error);

    // Writes `lineCount` band lines as page lines topLine onwards. Row i of
    // `rows` starts at byte i x 3 x width, 3 bytes per pixel, red first; null
    // rows are a blank band and write nothing. 0, or kErrWrite when the host
    // refused a record: the band stops there, and every later call returns
    // kErrWrite without writing.
    std::int32_t WriteBand(const std::uint8_t* rows, std::int32_t lineCount, std::int32_t topLine);

    std::int32_t width() const { return width_; }

    YMTransferWriter(YMWriteCallback write, void* user, std::int32_t width);

private:
    std::int32_t WriteLine(std::int32_t pageLine);
    // Hands one padded piece to the host; false when it was refused.
    bool Hand(std::span<const std::uint8_t> bytes);

    YMWriteCallback write_;
    void* user_;
    std::int32_t width_;
    std::vector<std::uint8_t> line_;  // the grey line being written
    LineCompressor packer_;           // PackBits at the acceptance limit of 99 %
    bool failed_ = false;
};

}  // namespace rasterprep
