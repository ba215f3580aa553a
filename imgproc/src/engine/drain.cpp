// The page end: the lines the choke window still holds are cut, halftoned
// and written on the calling thread.
//
// r more steps push no line and move the read index on. A page of at least r
// lines then writes its last r lines; a shorter page first steps over the
// slots still filling and writes every line it has, while the slots that
// never received a line write nothing.
//
// The fluid rhythm of the drain counts the raster lines the drain itself
// writes, from 0, apart from the slots of the bands: like those it depends
// on the page's lines only, never on how they were cut into bands.
#include "engine/fluid_rhythm.h"
#include "engine/raster_lines.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "records/ink_kinds.h"

namespace rasterprep {

std::int32_t YMEngine::DrainHeldLine(const PageOutput& output, LineRecord& held,
                                     std::int32_t altFlag, bool fluidApart,
                                     std::int64_t& rasterLine) {
    if (!halftone_ || !outputLine_ || outputLine_->size() < 1)
        return kErrDrainLineMissing;
    LineRecord& out = (*outputLine_)[0];
    const auto blocks = static_cast<std::int32_t>(output.encoders.size());
    const std::int32_t others = fluidApart ? blocks - 1 : blocks;
    const FluidRhythm rhythm = FluidRhythmOf(print_->white, *job_, print_->resolution.yMode);

    for (std::int32_t slot = kRangeColourLow; slot < kRangeSlots; ++slot) {
        if (!ranges_.used[static_cast<std::size_t>(slot)]) continue;
        const PlaneRange range = ranges_.range[static_cast<std::size_t>(slot)];
        const std::int32_t code = halftone_->LineSplit(held, out, range.first, range.last);
        if (code < 0) return code;
    }
    if (fluidApart && rhythm.Carries(rasterLine)) {
        PlaneEncoder* fluid = output.encoders[static_cast<std::size_t>(others)];
        if (fluid == nullptr) return kErrEncoderMissing;
        const std::int32_t code = fluid->EncodeFluidLine(held, altFlag);
        if (code < 0) return code;
    }
    for (std::int32_t e = 0; e < others; ++e) {
        PlaneEncoder* encoder = output.encoders[static_cast<std::size_t>(e)];
        if (encoder == nullptr) return kErrEncoderMissing;
        const std::int32_t code = encoder->EncodeLine(out, altFlag);
        if (code < 0) return code;
    }
    ++rasterLine;
    return 0;
}

std::int32_t YMEngine::DrainChoke(const PageOutput& output, std::int32_t altFlag) {
    if (!Present() || print_ == nullptr) return kErrDrainNoEngine;
    StageClock clock(timersOn_, times_.drain);

    drainCount_ = (windowSize_ - 1) / 2;
    if (drainCount_ == 0) return 0;

    // The fluid block goes apart only when the bands made halftoned lines.
    const bool fluidApart = output.bandHalftoned != nullptr && HasFinishingFluid(job_->extraInk) &&
                            !output.encoders.empty();
    const std::int32_t yMode = print_->resolution.yMode;
    std::int64_t heldLines = 0;   // lines written so far, for the 900-dpi rhythm
    std::int64_t rasterLine = 0;  // raster lines written so far, for the fluid rhythm

    std::int32_t result = 0;
    while (drainCount_ > 0) {
        if (!choke_ || !window_) {
            result = kErrDrainLineMissing;
            break;
        }
        choke_->PushLine(nullptr);
        AdvanceRead();
        if (readIndex_ < 0) continue;

        LineRecord& held = (*window_)[readIndex_];
        const std::int32_t cut = choke_->CutLine(held);
        --drainCount_;
        if (cut < 0) {
            result = cut;
            break;
        }
        if (!SlotReceived(readIndex_)) continue;

        const std::int32_t rasters = RasterLinesOf(yMode, heldLines++);
        for (std::int32_t n = 0; n < rasters && result == 0; ++n) {
            result = DrainHeldLine(output, held, altFlag, fluidApart, rasterLine);
        }
        if (result < 0) break;
    }
    // The window is empty now: a second drain finds nothing to write.
    linesPushed_ = 0;
    return result;
}

}  // namespace rasterprep
