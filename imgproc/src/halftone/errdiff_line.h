// The line procedures and the line function of the two-neighbour error
// diffusions, shared by both families through their dot step.
#pragma once

#include <cstdint>

#include "halftone/errdiff_kernel.h"
#include "halftone/errdiff_state.h"
#include "halftone/line_generator.h"

namespace rasterprep {

// Which way a channel's first line runs: forward-first channels go left to
// right while their flag is 1, backward-first ones right to left. Either
// way the flag flips with every line, so the channel runs serpentine.
enum class FirstLine { kForward, kBackward };

template <class DotStep, FirstLine kFirst, bool kDoubled>
void ErrdiffLineProcedure(errdiff_f_st_tag& channel, const std::uint16_t* levels, std::uint8_t* out,
                          std::int32_t width, std::uint32_t noiseStart,
                          const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    const bool flag = channel.leftToRightNext != 0;
    channel.leftToRightNext = flag ? 0 : 1;
    if (flag == (kFirst == FirstLine::kForward)) {
        ErrdiffKernel<DotStep, Walk::kLeftToRight, kDoubled>(channel, levels, out, width,
                                                             noiseStart, tables);
    } else {
        ErrdiffKernel<DotStep, Walk::kRightToLeft, kDoubled>(channel, levels, out, width,
                                                             noiseStart, tables);
    }
}

// The generator of a call: its own for first channels 0, 2, 4 and 6, the
// thread's for any other.
inline LineGenerator& GeneratorFor(ErrdiffState& state, std::int32_t first) {
    if (first >= 0 && first <= 6 && first % 2 == 0) {
        return state.lineGenerators[static_cast<std::size_t>(first / 2)];
    }
    return ThreadLineGenerator();
}

// Channels first..last of one line (the caller guarantees that they are in
// use and that the lines hold `width` levels and ceil(W' / 8) bytes). A call
// that starts at the white channel of a five- or seven-channel job takes the
// backward-first procedure, so that channel's first line runs right to left.
// Each channel line starts at its own point of the noise: the next number of
// the call's generator, shifted right by 3 (0..4095).
template <class DotStep>
void WriteErrdiffLine(ErrdiffState& state, const std::uint16_t* const* in, std::uint8_t* const* out,
                      std::int32_t width, std::int32_t first, std::int32_t last) {
    const bool lastRange = (state.planes == 5 && first == 4) || (state.planes == 7 && first == 6);
    using Procedure = void (*)(errdiff_f_st_tag&, const std::uint16_t*, std::uint8_t*, std::int32_t,
                               std::uint32_t, const ErrdiffTables&);
    Procedure procedure;
    if (state.doubleWidth != 0) {
        procedure = lastRange ? &ErrdiffLineProcedure<DotStep, FirstLine::kBackward, true>
                              : &ErrdiffLineProcedure<DotStep, FirstLine::kForward, true>;
    } else {
        procedure = lastRange ? &ErrdiffLineProcedure<DotStep, FirstLine::kBackward, false>
                              : &ErrdiffLineProcedure<DotStep, FirstLine::kForward, false>;
    }
    LineGenerator& generator = GeneratorFor(state, first);
    for (std::int32_t c = first; c <= last; ++c) {
        const std::uint32_t noiseStart = generator.Next() >> 3;
        procedure(state.channels[static_cast<std::size_t>(c)], in[c], out[c], width, noiseStart,
                  *state.tables);
    }
}

}  // namespace rasterprep
