#include "lifecycle/page_setup.h"

#include <limits>
#include <span>

#include "imgproc/rasterprep_codes.h"
#include "lifecycle/header_checks.h"
#include "lifecycle/plane_layout.h"
#include "lifecycle/raw_input.h"
#include "printmode/print_mode.h"
#include "records/ink_kinds.h"

namespace rasterprep {

namespace {

// A factory that gave nothing without saying why could not allocate.
std::int32_t FailureCode(std::int32_t error, std::int32_t fallback) {
    return error < 0 ? error : fallback;
}

std::int32_t SelectPrintMode(ProcessRecord& record) {
    PrintModeResult mode;
    const std::int32_t code = YMSelectPrintMode(record.print, record.job, mode);
    if (code < 0) return code;
    record.blockCount = mode.blockCount;
    record.blocks = mode.blocks;
    record.layerCount = mode.layerCount;
    for (std::size_t i = 0; i < record.blocks.size(); ++i) {
        record.layerRepeats[i] = record.blocks[i].layerRepeats;
        record.passVariants[i] = record.blocks[i].passVariant;
    }
    return 0;
}

std::int32_t MakeEngine(ProcessRecord& record, const StageTable& stages) {
    const YMPrintParam& print = record.print;
    // No halftone engine exists for another type; its creation would fail so.
    if (print.halftoneType < 0 || print.halftoneType > 6) return kErrHalftoneCreate;

    // In raw-input mode with x mode 3 the raw line is twice the band wide.
    std::int64_t engineWidth = record.bandWidth;
    if (IsRawInputPage(print) && print.resolution.xMode == 3) engineWidth *= 2;
    if (engineWidth > std::numeric_limits<std::int32_t>::max()) return kErrBadArgument;

    // White with ink-set code 3 is a white-only page: the engine works it as
    // code 1.
    const bool whiteOnly = print.white.whiteUsed != 0 && print.white.inkSetCode == 3;
    record.enginePrint = print;
    if (whiteOnly) record.enginePrint.white.inkSetCode = 1;

    record.engine = stages.engine();
    if (!record.engine) {
        record.engineFailed = true;
        return kErrOutOfMemory;
    }
    EngineSetUp setUp;
    setUp.print = &record.enginePrint;
    setUp.job = &record.job;
    setUp.planes = record.planeCount;
    setUp.channels = record.channelCount;
    setUp.bandWidth = record.bandWidth;
    setUp.engineWidth = static_cast<std::int32_t>(engineWidth);
    setUp.planeLineBytes = record.planeLineBytes;
    setUp.whiteOnly = whiteOnly;
    setUp.blocks = std::span<const YMBlockDesc>(record.blocks.data(),
                                                static_cast<std::size_t>(record.blockCount));
    const std::int32_t code = record.engine->SetUp(setUp);
    if (code < 0) {
        // A failed engine is freed at once; its slot keeps the mark.
        std::unique_ptr<Engine> failed = std::move(record.engine);
        record.engineFailed = true;
        failed->Release();
        return code;
    }
    return 0;
}

std::int32_t MakeStreams(ProcessRecord& record) {
    const std::int32_t count = record.blockCount + record.StreamOffset();
    for (std::int32_t k = 0; k < count; ++k) {
        StreamSpec def;
        def.number = k;
        def.user = record.user;
        def.write = record.write;
        def.mode = record.job.streamMode;
        def.mode2 = record.job.streamMode2;
        std::int32_t error = 0;
        auto& slot = record.streams[static_cast<std::size_t>(k)];
        record.streamsMade = k + 1;
        slot.object = record.writer->MakeStream(def, error);
        if (!slot.object) {
            slot.failed = true;
            return FailureCode(error, kErrOutOfMemory);
        }
    }
    return 0;
}

std::int32_t MakeEncoders(ProcessRecord& record, const StageTable& stages) {
    for (std::int32_t i = 0; i < record.blockCount; ++i) {
        PlaneEncoderConfig config;
        config.stream = record.BlockStream(i);
        config.block = record.blocks[static_cast<std::size_t>(i)];
        config.blockIndex = i;
        config.compression = record.job.compression;
        config.compressionLimit = record.job.compressionLimit;
        config.finishingFluid = record.job.finishingFluid;
        config.halftoneType = record.print.halftoneType;
        config.planeMask = record.print.planeMask;
        config.dotSizeMask = record.print.dotSizeMask;
        config.white = record.print.white;
        config.lineBytes = record.planeLineBytes;
        config.lineWidth = record.bandWidth;
        std::int32_t error = 0;
        auto& slot = record.encoders[static_cast<std::size_t>(i)];
        record.encodersMade = i + 1;
        slot.object = stages.planeEncoder(config, error);
        if (!slot.object) {
            slot.failed = true;
            return FailureCode(error, kErrEncoderAlloc);
        }
    }
    return 0;
}

std::int32_t MakePreview(ProcessRecord& record, const StageTable& stages) {
    std::int32_t error = 0;
    record.preview = stages.preview(record.job, record.print, record.bandWidth, error);
    return record.preview ? 0 : FailureCode(error, kErrOutOfMemory);
}

// One job header call: the stream, the block it carries, and the print
// record it is written with.
struct HeaderCall {
    JobStream* stream;
    const YMBlockDesc* block;
    const YMPrintParam* print;
};

std::int32_t WriteHeaders(ProcessRecord& record) {
    std::array<HeaderCall, kStageSlots> calls{};
    std::size_t count = 0;
    const std::int32_t n = record.blockCount;

    // The header-only stream carries the job header alone.
    if (record.print.outputTarget == 1) calls[count++] = {record.Stream(0), &record.blocks[0], &record.print};

    // The finishing-fluid block (the last) goes first, with the fluid's own
    // line rate: 600 dpi lines when white is used and the fluid is above
    // level 2, else 300 dpi lines.
    YMPrintParam fluidPrint = record.print;
    std::int32_t others = n;
    if (n > 0 && HasFinishingFluid(record.job.extraInk)) {
        fluidPrint.resolution.yMode =
            record.print.white.whiteUsed != 0 && record.job.finishingFluid > 2 ? 0 : 2;
        calls[count++] = {record.BlockStream(n - 1), &record.blocks[static_cast<std::size_t>(n - 1)],
                          &fluidPrint};
        others = n - 1;
    }
    for (std::int32_t i = 0; i < others; ++i) {
        calls[count++] = {record.BlockStream(i), &record.blocks[static_cast<std::size_t>(i)],
                          &record.print};
    }
    if (count == 0) return 0;

    // Whatever the header writer would refuse is refused before its first
    // record, so that a refused job leaves nothing on the spool.
    std::int32_t code = CheckHeaderInputs(record.job);
    if (code < 0) return code;

    for (std::size_t c = 0; c < count; ++c) {
        code = record.writer->WriteJobHeader(calls[c].stream, *calls[c].block, record.job,
                                             *calls[c].print, static_cast<std::uint8_t>(n),
                                             record.layerCount);
        if (code < 0) return code;
    }
    return 0;
}

}  // namespace

std::int32_t SetUpPage(ProcessRecord& record, const StageTable& stages) {
    record.planeLineBytes = PlaneLineBytes(record.bandWidth, record.print.halftoneType,
                                           record.print.resolution.xMode);
    std::int32_t code = SelectPrintMode(record);
    if (code < 0) return code;
    code = MakeEngine(record, stages);
    if (code < 0) return code;

    record.writer = stages.jobWriter();
    if (!record.writer) return kErrOutOfMemory;
    code = MakeStreams(record);
    if (code < 0) return code;
    code = MakeEncoders(record, stages);
    if (code < 0) return code;
    if (record.print.outputTarget != 0) {
        code = MakePreview(record, stages);
        if (code < 0) return code;
    }
    // A page that makes a transfer file has no graphics blocks; what was
    // made for them stays until the close.
    if (record.print.transferMode == 1) record.blockCount = 0;

    code = WriteHeaders(record);
    if (code < 0) return code;
    if (IsRawInputPage(record.print)) {
        code = RunRawInput(record);
        if (code < 0) return code;
    }
    record.band.Clear();
    return 0;
}

}  // namespace rasterprep
