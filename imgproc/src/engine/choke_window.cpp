// The white choke of a band, through the engine's window of lines.
//
// The window is a ring of 2r + 1 lines. Each input line goes into the slot at
// the write index and into the choke; the read index trails it by r + 1 steps
// from the start of the page, so the slot it reaches holds the line pushed r
// pushes earlier, with its r successors already in the window. Until the read
// index first reaches 0 there is no line to hand on: those output records are
// lead-in.
#include "engine/engine_codes.h"
#include "engine/ym_engine.h"
#include "lifecycle/codes.h"
#include "lines/line_copy.h"

namespace rasterprep {

void YMEngine::AdvanceRead() {
    ++readIndex_;
    if (readIndex_ == windowSize_) readIndex_ = 0;
}

std::int32_t YMEngine::CutWhiteBand(const LineSet& separated, LineSet& choked,
                                    std::int32_t lineCount) {
    if (!Present() || !window_ || !choke_) return engine_error::kBandMissing;
    if (lineCount < 0 || lineCount > separated.size() || lineCount > choked.size()) {
        return kErrBadArgument;
    }
    StageClock clock(timersOn_, times_.choke);

    // Every line goes through, whatever fails: the window stays in step with
    // the page. The first failure is the band's.
    std::int32_t result = 0;
    const auto keepFirst = [&result](std::int32_t code) {
        if (result == 0 && code < 0) result = code;
    };
    for (std::int32_t i = 0; i < lineCount; ++i) {
        LineRecord& slot = (*window_)[writeIndex_];
        const LineRecord& in = separated[i];
        if (in.blank != 0) {
            slot.blank = 1;
            choke_->PushLine(nullptr);
        } else {
            keepFirst(CopyLine(&in, slot));
            slot.blank = 0;
            choke_->PushLine(&slot);
        }
        if (linesPushed_ < windowSize_) ++linesPushed_;
        ++writeIndex_;
        if (writeIndex_ == windowSize_) writeIndex_ = 0;
        AdvanceRead();

        LineRecord& out = choked[i];
        if (readIndex_ < 0) {
            out.blank = 1;
            out.leadIn = 1;
            continue;
        }
        LineRecord& held = (*window_)[readIndex_];
        keepFirst(choke_->CutLine(held));
        keepFirst(CopyLine(&held, out));
        out.leadIn = 0;
    }
    return result;
}

}  // namespace rasterprep
