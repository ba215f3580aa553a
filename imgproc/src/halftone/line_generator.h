// The line generators of the two-neighbour error diffusions: a linear
// congruential generator whose numbers, shifted right by 3, pick where each
// channel line starts in the threshold noise.
#pragma once

#include <cstdint>

namespace rasterprep {

struct LineGenerator {
    std::uint32_t state = 1;

    // state = state x 214013 + 2531011 (mod 2^32); the number is bits 16-30.
    std::uint32_t Next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    }
};

// The generator of the calling thread, for calls whose first channel has no
// generator of its own; it starts at 1 with the thread, is never set back,
// and serves both families.
LineGenerator& ThreadLineGenerator();

}  // namespace rasterprep
