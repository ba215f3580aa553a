// The end of the page: what the choke still holds, then the records that
// close the graphics blocks and follow them on the spool.
#include <array>
#include <vector>

#include "imgproc/rasterprep_codes.h"
#include "lifecycle/page.h"

namespace rasterprep {

namespace {

// The plane type of the one zero line a block without any line gets: colour
// planes for a colour block without white, the white plane for a white block
// without colour; other blocks get none.
constexpr std::int32_t kNoZeroLine = -1;
constexpr std::int32_t kColourPlaneType = 0;
constexpr std::int32_t kWhitePlaneType = 6;

std::int32_t ZeroLinePlaneType(const YMBlockDesc& block) {
    const bool white = block.whiteCodeA >= 0 || block.whiteCodeB >= 0;
    if (block.colorPresent != 0 && !white) return kColourPlaneType;
    if (block.colorPresent == 0 && white) return kWhitePlaneType;
    return kNoZeroLine;
}

std::int32_t WritePreview(ProcessRecord& record) {
    std::vector<std::uint8_t> png;
    // An image that cannot be made goes out as an empty payload.
    if (record.preview && record.preview->EncodePng(png) < 0) png.clear();
    return record.writer->WritePreviewCommand(record.Stream(0), png, record.previewSize);
}

std::int32_t WriteZeroLines(ProcessRecord& record) {
    for (std::int32_t i = 0; i < record.blockCount; ++i) {
        PlaneEncoder* encoder = record.Encoder(i);
        if (encoder == nullptr) return kErrEncoderMissing;
        if (encoder->HasWrittenLine()) continue;
        const std::int32_t type = ZeroLinePlaneType(record.blocks[static_cast<std::size_t>(i)]);
        if (type == kNoZeroLine) continue;
        const std::int32_t code = encoder->WriteZeroLine(type);
        if (code < 0) return code;
    }
    return 0;
}

std::int32_t WriteGraphicsEnds(ProcessRecord& record) {
    for (std::int32_t i = 0; i < record.blockCount; ++i) {
        const std::int32_t code = record.writer->WriteGraphicsEnd(record.BlockStream(i));
        if (code < 0) return code;
    }
    return 0;
}

// Every block stream, numbered 1 and up, into the spool stream in order.
std::int32_t FlushBlockStreams(ProcessRecord& record) {
    const std::int32_t last = record.blockCount - 1 + record.StreamOffset();
    for (std::int32_t k = 1; k <= last; ++k) {
        const std::int32_t code = record.writer->FlushStream(record.Stream(k));
        if (code < 0) return code;
    }
    return 0;
}

std::int32_t WriteStreamDirectory(ProcessRecord& record) {
    std::array<JobStream*, kMaxGraphicsBlocks> blockStreams{};
    for (std::int32_t i = 0; i < record.blockCount; ++i) {
        blockStreams[static_cast<std::size_t>(i)] = record.BlockStream(i);
    }
    return record.writer->WriteStreamDirectory(
        record.Stream(0), std::span<JobStream* const>(blockStreams.data(),
                                                      static_cast<std::size_t>(record.blockCount)));
}

std::int32_t WriteDotCounts(ProcessRecord& record, std::int32_t altFlag) {
    std::array<BlockDots, kMaxGraphicsBlocks> dots{};
    for (std::int32_t i = 0; i < record.blockCount; ++i) {
        PlaneEncoder* encoder = record.Encoder(i);
        if (encoder == nullptr) return kErrEncoderMissing;
        dots[static_cast<std::size_t>(i)] = {record.blocks[static_cast<std::size_t>(i)],
                                             &encoder->DotCounts()};
    }
    return record.writer->WriteDotCounts(
        record.Stream(0),
        std::span<const BlockDots>(dots.data(), static_cast<std::size_t>(record.blockCount)),
        record.job, record.print, altFlag);
}

std::int32_t RunPageEnd(ProcessRecord& record, std::int32_t altFlag) {
    const bool hasBlocks = record.blockCount > 0;
    const std::int32_t target = record.print.outputTarget;

    std::int32_t code = kErrDrainNoEngine;
    if (record.engine) {
        const BlockEncoders encoders(record);
        code = record.engine->DrainChoke(encoders.Output(record.band.halftonedOrNull()), altFlag);
    }
    if (code < 0) return code;
    // Output target 1: the preview lands right after the job header, ahead
    // of the block streams flushed below.
    if (target == 1 && hasBlocks && (code = WritePreview(record)) < 0) return code;
    if ((code = WriteZeroLines(record)) < 0) return code;
    if ((code = WriteGraphicsEnds(record)) < 0) return code;
    if ((code = FlushBlockStreams(record)) < 0) return code;
    if (hasBlocks) {
        if ((code = WriteStreamDirectory(record)) < 0) return code;
        if ((code = WriteDotCounts(record, altFlag)) < 0) return code;
    }
    // Output target 2: the preview follows the page-end records.
    if (target == 2 && hasBlocks && (code = WritePreview(record)) < 0) return code;
    return 0;
}

}  // namespace

std::int32_t EndPage(ProcessRecord& record, std::int32_t altFlag) {
    if (record.pageFailed) return 0;
    const StageClock clock(record.timersOn, record.times.pageEnd);
    std::int32_t code;
    try {
        code = RunPageEnd(record, altFlag);
    } catch (...) {
        code = kErrException;
    }
    // A page whose end failed gets no end command at close.
    if (code < 0) record.pageFailed = true;
    return code;
}

}  // namespace rasterprep
