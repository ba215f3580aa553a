// The transfer reader: the mask of a page read back band by band from an
// open transfer file, records strictly in file order.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "stages/transfer_reader.h"

namespace rasterprep {

class YMTransferReader final : public TransferReader {
public:
    // Page line of a reader that has met the end of the file.
    static constexpr std::int32_t kEndOfFile = INT_MAX;

    // Takes `file` as the page open left it: positioned after the header,
    // with the header's width, a line buffer of that width and currentLine
    // -1. Throws std::bad_alloc.
    explicit YMTransferReader(TransferFile file);

    // Fills `lineCount` lines of `width` bytes at `mask`, page lines topLine
    // onwards: each line the file has a record for, else 255 (lines passed
    // already included). 0, or a code of transfer_codes.h; once reading the
    // file has failed, every later call returns that failure without reading.
    std::int32_t ReadMask(std::int32_t width, std::int32_t topLine, std::int32_t lineCount,
                          std::uint8_t* mask) override;

    // Closes the file and frees the buffers. Always 0.
    std::int32_t Release() override;

    std::int32_t currentLine() const { return file_.currentLine; }

private:
    // Reads the next LF and mask record pair into the line buffer.
    std::int32_t ReadRecord();

    TransferFile file_;
    std::vector<std::uint8_t> data_;  // one record's data, at most the width
    std::int32_t failure_ = 0;
};

// The production factory of the stage table: the reader, or null with
// `error` set when there is no memory.
std::unique_ptr<TransferReader> MakeYMTransferReader(TransferFile file, std::int32_t& error);

// The reader's band entry: kErrMaskDecode for no reader (null or all bits
// set), else the reader's ReadMask.
std::int32_t ReadYMTransferMask(TransferReader* reader, std::int32_t width, std::int32_t topLine,
                                std::int32_t lineCount, std::uint8_t* mask);

}  // namespace rasterprep
