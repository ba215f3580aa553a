#include "halftone/pass_through.h"

#include <algorithm>

namespace rasterprep {

namespace {

// Level >> 12 gives 0 to 3 for levels up to 0x3FFF; higher levels would give
// codes up to 15, which do not fit a 2-bit field and would spill into the
// neighbouring dots, so they stay at the largest dot.
inline std::uint32_t DotCode(std::uint16_t level) {
    return std::min<std::uint32_t>(level >> 12, 3u);
}

}  // namespace

void PassThroughLine(const PassThroughState& state, const std::uint16_t* const* in,
                     std::uint8_t* const* out, std::int32_t width, std::int32_t first,
                     std::int32_t last) {
    // Pixels per byte: four, or two when each pixel gives a doubled code
    // (code << 2 | code, two dots).
    const std::int32_t perByte = state.doubleWidth != 0 ? 2 : 4;
    const std::int32_t bitsPerPixel = 8 / perByte;
    for (std::int32_t c = first; c <= last; ++c) {
        const std::uint16_t* levels = in[c];
        std::uint8_t* bytes = out[c];
        for (std::int32_t i = 0; i + perByte <= width; i += perByte) {
            std::uint32_t byte = 0;
            for (std::int32_t k = 0; k < perByte; ++k) {
                std::uint32_t code = DotCode(levels[i + k]);
                if (state.doubleWidth != 0) code = (code << 2) | code;
                byte = (byte << bitsPerPixel) | code;
            }
            *bytes++ = static_cast<std::uint8_t>(byte);
        }
    }
}

}  // namespace rasterprep
