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

// Which way a channel's next line runs; flips the channel's flag.
template <FirstLine kFirst>
bool NextLineLeftToRight(errdiff_f_st_tag& channel) {
    const bool flag = channel.leftToRightNext != 0;
    channel.leftToRightNext = flag ? 0 : 1;
    return flag == (kFirst == FirstLine::kForward);
}

// One channel line in the given direction.
template <class DotStep, bool kDoubled>
void ErrdiffKernelThatWay(bool leftToRight, errdiff_f_st_tag& channel, const std::uint16_t* levels,
                          std::uint8_t* out, std::int32_t width, std::uint32_t noiseStart,
                          const ErrdiffTables& tables) {
    if (leftToRight) {
        ErrdiffKernel<DotStep, Walk::kLeftToRight, kDoubled>(channel, levels, out, width,
                                                             noiseStart, tables);
    } else {
        ErrdiffKernel<DotStep, Walk::kRightToLeft, kDoubled>(channel, levels, out, width,
                                                             noiseStart, tables);
    }
}

template <class DotStep, FirstLine kFirst, bool kDoubled>
void ErrdiffLineProcedure(errdiff_f_st_tag& channel, const std::uint16_t* levels, std::uint8_t* out,
                          std::int32_t width, std::uint32_t noiseStart,
                          const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    ErrdiffKernelThatWay<DotStep, kDoubled>(NextLineLeftToRight<kFirst>(channel), channel, levels,
                                            out, width, noiseStart, tables);
}

// Two channels' lines, as two calls of ErrdiffLineProcedure in turn would
// make them; walked together when they run the same way.
template <class DotStep, FirstLine kFirst, bool kDoubled>
void ErrdiffLinePairProcedure(errdiff_f_st_tag& channelA, const std::uint16_t* levelsA,
                              std::uint8_t* outA, std::uint32_t noiseStartA,
                              errdiff_f_st_tag& channelB, const std::uint16_t* levelsB,
                              std::uint8_t* outB, std::uint32_t noiseStartB, std::int32_t width,
                              const ErrdiffTables& tables) {
    const bool forwardA = NextLineLeftToRight<kFirst>(channelA);
    const bool forwardB = NextLineLeftToRight<kFirst>(channelB);
    if (forwardA != forwardB) {
        ErrdiffKernelThatWay<DotStep, kDoubled>(forwardA, channelA, levelsA, outA, width,
                                                noiseStartA, tables);
        ErrdiffKernelThatWay<DotStep, kDoubled>(forwardB, channelB, levelsB, outB, width,
                                                noiseStartB, tables);
    } else if (forwardA) {
        ErrdiffKernelPair<DotStep, Walk::kLeftToRight, kDoubled>(
            channelA, levelsA, outA, noiseStartA, channelB, levelsB, outB, noiseStartB, width, tables);
    } else {
        ErrdiffKernelPair<DotStep, Walk::kRightToLeft, kDoubled>(
            channelA, levelsA, outA, noiseStartA, channelB, levelsB, outB, noiseStartB, width, tables);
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
// the call's generator, shifted right by 3 (0..4095), drawn in channel order.
// Channels go two at a time where they can; each gets what it would alone.
template <class DotStep>
void WriteErrdiffLine(ErrdiffState& state, const std::uint16_t* const* in, std::uint8_t* const* out,
                      std::int32_t width, std::int32_t first, std::int32_t last) {
    const bool lastRange = (state.planes == 5 && first == 4) || (state.planes == 7 && first == 6);
    using Procedure = void (*)(errdiff_f_st_tag&, const std::uint16_t*, std::uint8_t*, std::int32_t,
                               std::uint32_t, const ErrdiffTables&);
    using PairProcedure = void (*)(errdiff_f_st_tag&, const std::uint16_t*, std::uint8_t*,
                                   std::uint32_t, errdiff_f_st_tag&, const std::uint16_t*,
                                   std::uint8_t*, std::uint32_t, std::int32_t,
                                   const ErrdiffTables&);
    Procedure procedure;
    PairProcedure pair;
    if (state.doubleWidth != 0) {
        procedure = lastRange ? &ErrdiffLineProcedure<DotStep, FirstLine::kBackward, true>
                              : &ErrdiffLineProcedure<DotStep, FirstLine::kForward, true>;
        pair = lastRange ? &ErrdiffLinePairProcedure<DotStep, FirstLine::kBackward, true>
                         : &ErrdiffLinePairProcedure<DotStep, FirstLine::kForward, true>;
    } else {
        procedure = lastRange ? &ErrdiffLineProcedure<DotStep, FirstLine::kBackward, false>
                              : &ErrdiffLineProcedure<DotStep, FirstLine::kForward, false>;
        pair = lastRange ? &ErrdiffLinePairProcedure<DotStep, FirstLine::kBackward, false>
                         : &ErrdiffLinePairProcedure<DotStep, FirstLine::kForward, false>;
    }
    LineGenerator& generator = GeneratorFor(state, first);
    std::int32_t c = first;
    for (; c + 1 <= last; c += 2) {
        const std::uint32_t noiseA = generator.Next() >> 3;
        const std::uint32_t noiseB = generator.Next() >> 3;
        auto& channels = state.channels;
        pair(channels[static_cast<std::size_t>(c)], in[c], out[c], noiseA,
             channels[static_cast<std::size_t>(c + 1)], in[c + 1], out[c + 1], noiseB, width,
             *state.tables);
    }
    if (c == last) {
        procedure(state.channels[static_cast<std::size_t>(c)], in[c], out[c], width,
                  generator.Next() >> 3, *state.tables);
    }
}

}  // namespace rasterprep
