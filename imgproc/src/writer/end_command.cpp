#include "writer/end_command.h"

#include <algorithm>
#include <limits>

#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "records/ink_kinds.h"
#include "writer/frame.h"
#include "writer/job_stream.h"

namespace rasterprep {

std::uint32_t TrailerSize(std::int32_t blockCount, std::int32_t extraInk,
                          std::int32_t outputTarget, std::int32_t previewSize, bool verifyMode) {
    std::uint64_t size = joblang::kSharpHeaderSize +
                         joblang::kDirectoryEntrySize * static_cast<std::uint64_t>(std::max(blockCount, 0)) +
                         joblang::kDotCountRecordSize;
    if (HasExtraChannels(extraInk)) size += joblang::kSpecialInkDotCountRecordSize;
    if (HasFinishingFluid(extraInk)) size += joblang::kExtraDotCountRecordSize;
    if (outputTarget == 2 && previewSize > 0) {
        size += static_cast<std::uint64_t>(previewSize);
        // The preview is a counted record: in verify mode its checksum
        // command follows it, ahead of the end command.
        if (verifyMode) size += joblang::kChecksumRecordSize;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

std::int32_t YMWriteEndCommand(const EndOfJob& end) {
    if (end.blockCount <= 0) return 0;
    YMJobStream* s0 = AsJobStream(end.stream0);
    if (s0 == nullptr) return kErrEndNoStream;

    const std::uint32_t trailer = TrailerSize(end.blockCount, end.extraInk, end.outputTarget,
                                              end.previewSize, s0->mode == kStreamModeVerify);
    // The field holds 16 bits; a larger trailer (only a very large preview
    // makes one) is written as the largest value rather than wrapped.
    const auto command = BuildEndCommand(
        s0->jobStamp, static_cast<std::uint16_t>(std::min<std::uint32_t>(trailer, 0xFFFF)));
    if (WriteRaw(*s0, 0, command) < 0) return kErrEndWrite;

    // Every byte of the job: stream 0 and the block streams flushed into it.
    std::uint64_t total = 0;
    bool sawStream0 = false;
    for (JobStream* handle : end.streams) {
        const YMJobStream* s = AsJobStream(handle);
        if (s == nullptr) continue;
        sawStream0 = sawStream0 || s == s0;
        total += s->totalBytes;
    }
    if (!sawStream0) total += s0->totalBytes;
    const std::uint64_t remainder = total % joblang::kJobAlignment;
    if (remainder != 0 && YMWriteZeros(*s0, joblang::kJobAlignment - remainder) < 0) {
        return kErrZerosWrite;
    }
    if (YMWriteZeros(*s0, joblang::kJobAlignment) < 0) return kErrZerosWrite;
    return 0;
}

}  // namespace rasterprep
