// The pass-through screen: the top two bits of each level become its 2-bit
// dot code (0 none, 1 small, 2 medium, 3 large), four dots to a byte.
#pragma once

#include <cstdint>

namespace rasterprep {

struct PassThroughState {
    std::int32_t width;        // input pixels the engine was made for
    std::uint8_t doubleWidth;  // 1: every level gives two dots of the same code
    std::int32_t planes;
};

// Channels first..last of one line: channel c reads `width` levels from
// in[c] and writes one byte for every four whole dots to out[c]; the last
// one to three dots of a line that does not fill its last byte are not
// written, and that byte keeps what it held.
void PassThroughLine(const PassThroughState& state, const std::uint16_t* const* in,
                     std::uint8_t* const* out, std::int32_t width, std::int32_t first,
                     std::int32_t last);

}  // namespace rasterprep
