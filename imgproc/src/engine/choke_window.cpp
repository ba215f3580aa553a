// The white choke of a band, through the engine's window of lines.
//
// The window is a ring of 2r + 1 lines. Each input line goes into the slot at
// the write index and into the choke; the read index trails it by r + 1 steps
// from the start of the page, so the slot it reaches holds the line pushed r
// pushes earlier, with its r successors already in the window. Until the read
// index first reaches 0 there is no line to hand on: those output records are
// lead-in. Only the lines still held at the end of a band are copied into
// the window; the others are handed on from the band's own lines, one copy
// a line instead of two.
#include "engine/ym_engine.h"
#include "imgproc/rasterprep_codes.h"
#include "lines/line_copy.h"

namespace rasterprep {

namespace {

// Records of both sets have the same planes, samples and 16-bit width.
bool SameLineShape(const LineSet& a, const LineSet& b) {
    const LineSetShape& x = a.shape();
    const LineSetShape& y = b.shape();
    return x.wide && y.wide && x.planes >= 1 && x.samples == y.samples && x.planes == y.planes &&
           x.channels == y.channels;
}

}  // namespace

void YMEngine::AdvanceRead() {
    ++readIndex_;
    if (readIndex_ == windowSize_) readIndex_ = 0;
}

std::int32_t YMEngine::CutWhiteBand(const LineSet& separated, LineSet& choked,
                                    std::int32_t lineCount) {
    if (!Present() || !window_ || !choke_) return kErrBandNoEngine;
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
    // A line handed on in the band it came in is read from the band's own
    // separated lines: only a line still held when the band ends goes into
    // its window slot, to be read from there in a later band (or the
    // drain). The read index trails the write index by `delay` pushes
    // (r, and 0 after a drain), so line i is handed on d pushes later.
    // Records of another shape go through the slots as copies, which report
    // the shape error.
    const bool direct = SameLineShape(separated, *window_) && SameLineShape(choked, *window_);
    const std::int32_t delay =
        ((writeIndex_ - 1 - readIndex_) % windowSize_ + windowSize_) % windowSize_;
    for (std::int32_t i = 0; i < lineCount; ++i) {
        LineRecord& slot = (*window_)[writeIndex_];
        const LineRecord& in = separated[i];
        const bool heldOver = !direct || i + delay >= lineCount;
        if (in.blank != 0) {
            slot.blank = 1;
            choke_->PushLine(nullptr);
        } else if (heldOver) {
            keepFirst(CopyLine(&in, slot));
            slot.blank = 0;
            choke_->PushLine(&slot);
        } else {
            slot.blank = 1;  // never read: the line is handed on from `separated`
            choke_->PushLine(&in);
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
        if (direct && i >= delay) {
            // The same bytes the slot would hold; cut after the copy, as the
            // cut changes only the record it is given.
            keepFirst(CopyLine(&separated[i - delay], out));
            keepFirst(choke_->CutLine(out));
        } else {
            LineRecord& held = (*window_)[readIndex_];
            keepFirst(choke_->CutLine(held));
            keepFirst(CopyLine(&held, out));
        }
        out.leadIn = 0;
    }
    return result;
}

}  // namespace rasterprep
