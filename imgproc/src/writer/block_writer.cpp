#include "writer/block_writer.h"

#include "joblang/joblang.h"
#include "writer/block_records.h"
#include "writer/error_codes.h"

namespace rasterprep {

std::int32_t YMWriteCompressCommand(YMJobStream* s, std::int32_t mode) {
    if (s == nullptr) return writer_error::kCompressNoStream;
    const auto* record = CompressRecord(mode);
    if (record == nullptr) return writer_error::kCompressionValue;
    return WriteCountedRecord(*s, s->number, *record,
                              mode == 0 ? writer_error::kCompressRawWrite
                                        : writer_error::kCompressPackedWrite);
}

std::int32_t YMWriteLineFeedCommand(YMJobStream* s, std::int32_t line) {
    if (s == nullptr) return writer_error::kLineFeedNoStream;
    const auto record = BuildLineFeedRecord(line);
    if (HandToHost(*s, s->number, record, true) < 0) return writer_error::kLineFeedWrite;
    if (s->firstLinePending != 0) s->firstLine = line;
    ++s->lfCount;
    return YMStreamWrite(*s, record);
}

std::int32_t YMWriteRasterCommand(YMJobStream* s, std::uint8_t code,
                                  std::span<const std::uint8_t> data, std::uint32_t leadingDots,
                                  std::uint32_t trailingDots) {
    if (s == nullptr) return writer_error::kRasterNoStream;
    s->firstLinePending = 0;
    // The length field carries only 16 bits: a longer line is refused, never cut.
    if (data.size() > joblang::kRasterDataMax) return writer_error::kRasterWrite;
    const auto header = BuildRasterHeader(code, data.size(), leadingDots, trailingDots);
    return WriteSplitRecord(*s, s->number, header, data, writer_error::kRasterWrite,
                            writer_error::kRasterWrite);
}

}  // namespace rasterprep
