// Output of a band's halftoned lines to the plane encoders.
//
// A band of h lines has h x slotFactor / 2 output slots, one per raster line.
// A lead-in slot (the choke window still filling) reaches no encoder at all.
// With finishing fluid the last block's encoder takes its plane from the
// choked 16-bit lines on the slots its rhythm picks; every other block's
// encoder gets every slot, blank ones included (they only count the line).
// The rhythm runs over the page's slots, lead-in included, from the first
// band on, so the band height does not move the fluid lines.
#include "engine/fluid_rhythm.h"
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "records/ink_kinds.h"

namespace rasterprep {

std::int32_t YMEngine::OutputBand(const PageOutput& output, const LineSet& halftoned,
                                  const LineSet& choked, std::int32_t lineCount,
                                  std::int32_t slotFactor, std::int32_t altFlag) {
    if (!Present() || print_ == nullptr) return kErrBandNoEngine;
    if (lineCount < 0 || slotFactor < 1 || lineCount > choked.size()) return kErrBadArgument;
    const std::int64_t slots = static_cast<std::int64_t>(lineCount) * slotFactor / 2;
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
        if (fluid && rhythm.Carries(pageSlots_ + s)) {
            if (fluidEncoder == nullptr) return kErrEncoderMissing;
            const auto line =
                static_cast<std::int32_t>(2 * static_cast<std::int64_t>(s) / slotFactor);
            const std::int32_t code = fluidEncoder->EncodeFluidLine(choked[line], altFlag);
            if (code < 0) return code;
        }
        for (std::int32_t e = 0; e < others; ++e) {
            PlaneEncoder* encoder = output.encoders[static_cast<std::size_t>(e)];
            if (encoder == nullptr) return kErrEncoderMissing;
            const std::int32_t code = encoder->EncodeLine(slot, altFlag);
            if (code < 0) return code;
        }
    }
    pageSlots_ += slots;
    return 0;
}

}  // namespace rasterprep
