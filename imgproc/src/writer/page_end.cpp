/*
 * Writes the page-end records. The preview is a split counted record on stream 0, and each
 * graphics end is counted on its block stream. Flushes ask the host to append block streams to the
 * spool stream. The directory and dot count records go to stream 0 as raw writes. Directory
 * entries are counted on their block streams and read blockHeader, blockBytes, firstLine and
 * lfCount, so they reflect everything written since each block's graphics start, graphics end
 * included.
 */
#include "writer/page_end.h"

#include <limits>

#include "imgproc/rasterprep_codes.h"
#include "joblang/joblang.h"
#include "records/ink_kinds.h"
#include "writer/block_records.h"
#include "writer/dot_totals.h"
#include "writer/frame.h"
#include "writer/page_end_records.h"

namespace rasterprep {

std::int32_t YMWritePreviewCommand(YMJobStream* s0, std::span<const std::uint8_t> png,
                                   std::int32_t& paddedSize) {
    if (s0 == nullptr) return kErrPreviewNoStream;
    // The margin keeps the record size derived from the PNG length within int32, so the cast into
    // paddedSize cannot overflow.
    constexpr std::size_t kMaxPng = std::numeric_limits<std::int32_t>::max() - 16;
    if (png.size() > kMaxPng) return kErrPreviewWrite;
    // paddedSize is set before the write, so it holds the size even when the host refuses the
    // record.
    paddedSize = static_cast<std::int32_t>(joblang::PaddedSize(joblang::RecordSize(png.size())));
    const auto header = SharpHeader(joblang::Command::kPreview, static_cast<std::uint32_t>(png.size()));
    // The record is addressed to stream 0 whatever number s0 carries, and each refused part
    // reports the same code.
    return WriteSplitRecord(*s0, 0, header, png, kErrPreviewWrite, kErrPreviewWrite);
}

std::int32_t YMWriteGraphicsEnd(YMJobStream* s) {
    if (s == nullptr) return kErrGraphicsEndNoStream;
    // The command carries the firstLine kept in the stream, which the graphics start reset to 0.
    return WriteCountedRecord(*s, s->number, BuildGraphicsEndRecord(s->firstLine),
                              kErrGraphicsEndWrite);
}

std::int32_t YMFlushStream(YMJobStream* s) {
    if (s == nullptr) return kErrFlushNoStream;
    const std::int32_t result = RequestFlush(*s);
    // Positive host results become 0; negative ones are returned as they are.
    return result < 0 ? result : 0;
}

std::int32_t YMWriteStreamDirectory(YMJobStream* s0, std::span<JobStream* const> blockStreams) {
    if (s0 == nullptr) return kErrPageRecordsNoStream;
    // The header's length is the block count times the entry size; a negative count gives length
    // 0.
    const auto header = BuildDirectoryHeader(static_cast<int>(blockStreams.size()));
    if (WriteRaw(*s0, 0, header) < 0) return kErrPageRecordsWrite;
    for (JobStream* handle : blockStreams) {
        YMJobStream* block = AsJobStream(handle);
        if (block == nullptr) return kErrDriverPcInfoWrite;
        // Each entry repeats the block's graphics start payload, followed by its padded byte
        // count, first line and LF count.
        const auto entry = BuildDirectoryEntry(block->blockHeader, block->blockBytes,
                                               block->firstLine,
                                               static_cast<std::uint64_t>(block->lfCount));
        // The entry lands in the spool stream after the block itself; it is
        // counted with the block's bytes for the closing padding.
        if (WriteRaw(*block, 0, entry) < 0) return kErrFlushNoStream;
    }
    return 0;
}

std::int32_t YMWriteDotCounts(YMJobStream* s0, std::span<const BlockDots> blocks,
                              const YMJobParam& job, const YMPrintParam& print,
                              std::int32_t altFlag) {
    if (s0 == nullptr) return kErrPageRecordsNoStream;
    // Dots are totalled over all blocks first. The ink values come from those totals, the X
    // resolution mode and the white margin.
    const DotTotals totals = PageDotTotals(blocks);
    const auto ink = InkValues(totals, print.resolution.xMode, print.white.whiteMargin);

    if (WriteRaw(*s0, 0, BuildDotCountRecord(totals, ink, altFlag)) < 0) {
        return kErrPageRecordsWrite;
    }
    // Because && short-circuits, the optional records are built and written only when the extra
    // ink kind calls for them.
    if (HasExtraChannels(job.extraInk) &&
        WriteRaw(*s0, 0, BuildSpecialInkDotCountRecord(totals, ink, altFlag, job.extraInk)) < 0) {
        return kErrPageRecordsWrite;
    }
    if (HasFinishingFluid(job.extraInk) &&
        WriteRaw(*s0, 0, BuildExtraDotCountRecord(totals, ink, altFlag)) < 0) {
        return kErrPageRecordsWrite;
    }
    return 0;
}

}  // namespace rasterprep
