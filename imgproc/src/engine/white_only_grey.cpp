/*
 * Turns one RGB line into grey by replacing each pixel with a weighted lightness byte repeated in
 * all three channels.
 */
#include "engine/white_only_grey.h"

namespace rasterprep {

void GreyRgbLine(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* grey) {
    for (std::size_t p = 0; p < pixels; ++p) {
        // All three bytes are read before any write, so an in-place call, with rgb equal to grey,
        // still works.
        const std::uint8_t* in = rgb + 3 * p;
        // At most (3 + 6 + 1) x 255 / 10 = 255: always a byte.
        const auto value = static_cast<std::uint8_t>((3 * in[0] + 6 * in[1] + in[2]) / 10);
        std::uint8_t* out = grey + 3 * p;
        out[0] = value;
        out[1] = value;
        out[2] = value;
    }
}

}  // namespace rasterprep
