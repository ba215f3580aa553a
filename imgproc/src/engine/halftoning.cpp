// Halftoning and line ordering of a band: one thread per plane pair, the
// white plane on the calling thread.
//
// Every range goes over all the band's lines and writes its own planes of
// the same halftoned records, one record per raster line. The records' blank
// and lead-in flags are set here, before the threads start; each call gets
// its own copy of the record, whose plane pointers lead to the shared lines,
// so the threads share no word they write. At 900 dpi a line gives one or
// two raster lines by its number on the page, counted over the bands before.
#include <array>

#include "engine/raster_lines.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

std::int32_t YMEngine::HalftoneRange(const LineSet& choked, LineSet& halftoned,
                                     std::int32_t lineCount, std::int32_t yMode, PlaneRange range) {
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < lineCount; ++i) {
        const std::int32_t calls = RasterLinesOf(yMode, pageLines_ + i);
        for (std::int32_t c = 0; c < calls; ++c, ++k) {
            LineRecord out = halftoned[k];
            const std::int32_t code = halftone_->Line(choked[i], out, range.first, range.last);
            if (code < 0) return code;
        }
    }
    return 0;
}

std::int32_t YMEngine::MakeBlockData(const LineSet& choked, LineSet& halftoned,
                                     std::int32_t lineCount, const RESOLUTION& resolution) {
    if (!Present() || !halftone_) return kErrBandNoEngine;
    const std::int32_t yMode = resolution.yMode;
    if (lineCount < 0 || lineCount > choked.size() ||
        RasterLinesOfPiece(yMode, pageLines_, lineCount) > halftoned.size()) {
        return kErrBadArgument;
    }
    StageClock clock(timersOn_, times_.halftoning);

    std::int32_t k = 0;
    for (std::int32_t i = 0; i < lineCount; ++i) {
        for (std::int32_t c = RasterLinesOf(yMode, pageLines_ + i); c > 0; --c, ++k) {
            halftoned[k].blank = choked[i].blank;
            halftoned[k].leadIn = choked[i].leadIn;
        }
    }

    // Workers for (0, 1), (2, 3) and (4, 5) in that order; the caller takes
    // the white plane; joins run special, (2, 3), (0, 1).
    StagePlan plan;
    for (std::int32_t slot = kRangeColourLow; slot < kRangeWhite; ++slot) {
        if (ranges_.used[static_cast<std::size_t>(slot)]) plan.AddWorker(slot);
    }
    if (ranges_.used[kRangeWhite]) plan.callerPiece = kRangeWhite;

    auto runRange = [&](std::int32_t slot) {
        return HalftoneRange(choked, halftoned, lineCount, yMode,
                             ranges_.range[static_cast<std::size_t>(slot)]);
    };
    std::array<PieceResult, kMaxStagePieces> results;
    const std::int32_t started = runner_.Run(plan, runRange, results);
    if (started < 0) return started;

    // The white pass first, then the workers in plane order.
    const auto failure = [](const PieceResult& result) -> std::int32_t {
        if (result.exception) std::rethrow_exception(result.exception);
        return result.code;
    };
    if (const std::int32_t code = failure(results[kRangeWhite]); code < 0) return code;
    for (std::int32_t slot = kRangeColourLow; slot < kRangeWhite; ++slot) {
        if (const std::int32_t code = failure(results[static_cast<std::size_t>(slot)]); code < 0) {
            return code;
        }
    }
    return 0;
}

}  // namespace rasterprep
