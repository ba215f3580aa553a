// The line call of the halftone engine: the checks that keep every channel
// line inside its buffers, and the dispatch to the engine's algorithm.
#include <cstdint>

#include "halftone/dot_line.h"
#include "halftone/from2_mirelda.h"
#include "halftone/from2_variable.h"
#include "halftone/ym_halftone.h"

namespace rasterprep {

namespace {

using ErrdiffPtr = std::unique_ptr<ErrdiffState, ErrdiffStateFree>;
using BH13Ptr = std::unique_ptr<BH13State, BH13StateFree>;

// BH13Switch: four dot sizes on the ranges that start below the channel
// before the first white one, two on the others. Unsigned, so a
// splitChannel of 0 gives four sizes to every range.
bool SwitchTakesFourSizes(const YMHalftone& engine, int first) {
    return static_cast<std::uint32_t>(first) < static_cast<std::uint32_t>(engine.splitChannel) - 1u;
}

// Bytes of output one channel line needs for `dots` dots.
std::int64_t OutputBytes(const YMHalftone& engine, int first, std::int64_t dots) {
    switch (engine.type) {
        case PassThrough4:
            return dots / 4;  // whole bytes only
        case From_BH13v4:
            return BytesForCodeDots(dots);
        case BH13Switch:
            return SwitchTakesFourSizes(engine, first) ? BytesForCodeDots(dots)
                                                       : BytesForBitDots(dots);
        default:
            return BytesForBitDots(dots);
    }
}

bool LineFits(const YMHalftone& engine, const LineRecord& in, const LineRecord& out, int first,
              int last) {
    if (first < 0 || last >= engine.planes || last >= in.planes || last >= out.planes) return false;
    if (in.samples < 0 || in.samples > engine.width) return false;
    const std::int64_t dots = std::int64_t{in.samples} * (engine.doubleWidth != 0 ? 2 : 1);
    const std::int64_t bytes = OutputBytes(engine, first, dots);
    if (out.samples < bytes) return false;
    // An empty line reads and writes nothing; its plane lines may be null.
    for (int c = first; c <= last; ++c) {
        if ((in.samples > 0 && in.lines16[c] == nullptr) ||
            (bytes > 0 && out.lines8[c] == nullptr)) {
            return false;
        }
    }
    return true;
}

void Dispatch(YMHalftone& engine, const LineRecord& in, LineRecord& out, int first, int last) {
    const std::int32_t width = in.samples;
    switch (engine.type) {
        case RandomThreshold:
            if (auto* state = std::get_if<std::unique_ptr<RandomThresholdState>>(&engine.state)) {
                RandomThresholdLine(**state, in.lines16, out.lines8, width, first, last);
            }
            break;
        case PassThrough4:
            if (auto* state = std::get_if<std::unique_ptr<PassThroughState>>(&engine.state)) {
                PassThroughLine(**state, in.lines16, out.lines8, width, first, last);
            }
            break;
        case From2_Mirelda:
            if (auto* state = std::get_if<ErrdiffPtr>(&engine.state)) {
                WriteErrdiff_From2_Mirelda_InFF00(state->get(), in.lines16, out.lines8, width, 0,
                                                  first, last);
            }
            break;
        case From2_Variable:
            if (auto* state = std::get_if<ErrdiffPtr>(&engine.state)) {
                WriteErrdiff_From2_Variable_InFF00(state->get(), in.lines16, out.lines8, width, 0,
                                                   first, last);
            }
            break;
        case From_BH13v2:
            if (auto* state = std::get_if<BH13Ptr>(&engine.state)) {
                WriteErrdiff_From_BH13v2_InFF00(state->get(), in.lines16, out.lines8, width, 0,
                                                first, last);
            }
            break;
        case From_BH13v4:
            if (auto* state = std::get_if<BH13Ptr>(&engine.state)) {
                WriteErrdiff_From_BH13v4_InFF00(state->get(), in.lines16, out.lines8, width, 0,
                                                first, last);
            }
            break;
        case BH13Switch:
            if (auto* state = std::get_if<BH13Ptr>(&engine.state)) {
                if (SwitchTakesFourSizes(engine, first)) {
                    WriteErrdiff_From_BH13v4_InFF00(state->get(), in.lines16, out.lines8, width, 0,
                                                    first, last);
                } else {
                    WriteErrdiff_From_BH13v2_InFF00(state->get(), in.lines16, out.lines8, width, 0,
                                                    first, last);
                }
            }
            break;
    }
}

void SkipBlankLine(YMHalftone& engine, int first, int last) {
    auto* state = std::get_if<std::unique_ptr<RandomThresholdState>>(&engine.state);
    if (state != nullptr && first >= 0 && first <= last && last < engine.planes) {
        RandomThresholdSkipLine(**state, first, last);
    }
}

}  // namespace

int YMHalftoneLine(YMHalftone* engine, const LineRecord* in, LineRecord* out, int first, int last) {
    if (in == nullptr || out == nullptr) return kErrHalftoneNoLines;
    out->blank = in->blank;
    out->leadIn = in->leadIn;
    if (!IsUsableHalftone(engine)) return 0;
    // A blank line moves no state, so the next line goes on where the last
    // non-blank one left off; only the random threshold counts it, as its
    // generators follow the place of a line on the page.
    if (in->blank != 0) {
        SkipBlankLine(*engine, first, last);
        return 0;
    }
    if (in->lines16 == nullptr || out->lines8 == nullptr) return kErrHalftoneNoLines;
    if (last >= first) {
        if (!LineFits(*engine, *in, *out, first, last)) return kErrHalftoneLineFit;
        Dispatch(*engine, *in, *out, first, last);
    }
    engine->fresh = 0;
    return 0;
}

int YMHalftoneLineSplit(YMHalftone* engine, const LineRecord* in, LineRecord* out, int first,
                        int last) {
    // Each call stays on one side of the first white channel: the error
    // diffusions pick their generator and first direction, and BH13Switch its
    // algorithm, by the call's first channel.
    if (IsUsableHalftone(engine) && first < engine->splitChannel && engine->splitChannel <= last) {
        const int code = YMHalftoneLine(engine, in, out, first, engine->splitChannel - 1);
        if (code < 0) return code;
        return YMHalftoneLine(engine, in, out, engine->splitChannel, last);
    }
    return YMHalftoneLine(engine, in, out, first, last);
}

}  // namespace rasterprep
