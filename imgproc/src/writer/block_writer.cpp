/*
 * Writes compress, LF and raster commands to a job stream. Each function returns its own no-stream
 * error for a null stream, checks its input, builds the record with the block_records builders,
 * and writes it through a helper that reports failure with the given error code. An LF records the
 * block's first line while firstLinePending is set, and any raster command clears that flag.
 */
#include "writer/block_writer.h"

#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "writer/block_records.h"

namespace rasterprep {

std::int32_t YMWriteCompressCommand(YMJobStream* s, std::int32_t mode) {
    if (s == nullptr) return kErrCompressNoStream;
    const auto* record = CompressRecord(mode);
    if (record == nullptr) return kErrCompression;
    // The failure code depends on the mode: raw (mode 0) gets its own code, and the packed modes
    // share one.
    return WriteCountedRecord(*s, s->number, *record,
                              mode == 0 ? kErrCompressRawWrite
                                        : kErrCompressPackedWrite);
}

std::int32_t YMWriteLineFeedCommand(YMJobStream* s, std::int32_t line) {
    if (s == nullptr) return kErrLineFeedNoStream;
    // A line outside the LF range is refused before anything is built or written.
    if (line < 0 || line >= joblang::kLineFeedLines) return kErrEncoderLineTooLarge;
    const auto record = BuildLineFeedRecord(line);
    // The host is handed the record first. The stream bookkeeping and YMStreamWrite run only when
    // that succeeds, and YMStreamWrite's result is returned.
    if (HandToHost(*s, s->number, record, true) < 0) return kErrLineFeedWrite;
    if (s->firstLinePending != 0) s->firstLine = line;
    ++s->lfCount;
    return YMStreamWrite(*s, record);
}

std::int32_t YMWriteRasterCommand(YMJobStream* s, std::uint8_t code,
                                  std::span<const std::uint8_t> data, std::uint32_t leadingDots,
                                  std::uint32_t trailingDots) {
    if (s == nullptr) return kErrRasterNoStream;
    // The flag is cleared even when the write below fails. If it starts set, LF 5 and LF 6 set
    // firstLine to 5 and then 6, a raster command clears the flag, and a later LF 7 leaves
    // firstLine at 6.
    s->firstLinePending = 0;
    // The length field carries only 16 bits: a longer line is refused, never cut.
    if (data.size() > joblang::kRasterDataMax) return kErrRasterWrite;
    const auto header = BuildRasterHeader(code, data.size(), leadingDots, trailingDots);
    // The header and the line data are passed as two separate pieces, so the data is never copied
    // behind the header.
    return WriteSplitRecord(*s, s->number, header, data, kErrRasterWrite,
                            kErrRasterWrite);
}

}  // namespace rasterprep
