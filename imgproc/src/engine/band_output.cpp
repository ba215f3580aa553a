// Output of a band's halftoned lines to the plane encoders.
//
// A band of h lines has h x slotFactor / 2 output slots, one per raster line.
// A lead-in slot (the choke window still filling) reaches no encoder at all.
// With finishing fluid the last block's encoder takes its plane from the
// choked 16-bit lines on the slots its rhythm picks; every other block's
// encoder gets every slot, blank ones included (they only count the line).
// The rhythm runs over the page's slots, lead-in included, from the first
// band on, so the band height does not move the fluid lines. The fluid line
// of page slot n is page line 2n / slotFactor; at 900 dpi that is the line
// before the band for the first slot of a band that starts on an odd line,
// so a band that ends on an even line keeps its last choked line for it.
#include "engine/fluid_rhythm.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "lines/line_copy.h"
#include "records/ink_kinds.h"

namespace rasterprep {

std::int32_t YMEngine::OutputBand(const PageOutput& output, const LineSet& halftoned,
                                  const LineSet& choked, std::int32_t lineCount,
                                  std::int32_t slotFactor, std::int32_t altFlag) {
    if (!Present() || print_ == nullptr) return kErrBandNoEngine;
    if (lineCount < 0 || slotFactor < 1 || lineCount > choked.size()) return kErrBadArgument;
    // The page's slots before this band and this band's: a line count of
    // the page gives lines x slotFactor / 2 slots.
    const std::int64_t firstSlot = pageLines_ * slotFactor / 2;
    const std::int64_t slots = (pageLines_ + lineCount) * slotFactor / 2 - firstSlot;
    if (slots > halftoned.size()) return kErrBadArgument;
    StageClock clock(timersOn_, times_.output);

    const auto blocks = static_cast<std::int32_t>(output.encoders.size());
    const bool fluid = HasFinishingFluid(job_->extraInk) && blocks > 0;
    const std::int32_t others = fluid ? blocks - 1 : blocks;
    PlaneEncoder* fluidEncoder =
        fluid ? output.encoders[static_cast<std::size_t>(others)] : nullptr;
    const FluidRhythm rhythm = FluidRhythmOf(print_->white, *job_, print_->resolution.yMode);

    for (std::int32_t s = 0; s < slots; ++s) {
        const LineRecord& slot = halftoned[s];
        if (slot.leadIn != 0) continue;
        if (fluid && rhythm.Carries(firstSlot + s)) {
            if (fluidEncoder == nullptr) return kErrEncoderMissing;
            const std::int64_t line = 2 * (firstSlot + s) / slotFactor - pageLines_;
            if (line < 0 && !fluidHeld_) return kErrBadArgument;
            const LineRecord& wide =
                line < 0 ? (*fluidHeld_)[0] : choked[static_cast<std::int32_t>(line)];
            const std::int32_t code = fluidEncoder->EncodeFluidLine(wide, altFlag);
            if (code < 0) return code;
        }
        for (std::int32_t e = 0; e < others; ++e) {
            PlaneEncoder* encoder = output.encoders[static_cast<std::size_t>(e)];
            if (encoder == nullptr) return kErrEncoderMissing;
            const std::int32_t code = encoder->EncodeLine(slot, altFlag);
            if (code < 0) return code;
        }
    }
    pageLines_ += lineCount;
    const std::int64_t nextSlot = firstSlot + slots;
    if (fluid && lineCount > 0 && rhythm.Carries(nextSlot) &&
        2 * nextSlot / slotFactor < pageLines_) {
        if (!fluidHeld_) return kErrBadArgument;
        const std::int32_t code = CopyLine(&choked[lineCount - 1], (*fluidHeld_)[0]);
        if (code < 0) return code;
    }
    return 0;
}

}  // namespace rasterprep
