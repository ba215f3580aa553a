#include "hostcommon/band_pixels.h"

#include <algorithm>

namespace hostcommon {

void ComposeOverBackground(const std::uint8_t* rgba, std::size_t pixels,
                           const std::array<std::uint8_t, 3>& background, std::uint8_t* rgb) {
    for (std::size_t p = 0; p < pixels; ++p, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3];
        for (std::size_t c = 0; c < 3; ++c) {
            rgb[c] = static_cast<std::uint8_t>((rgba[c] * a + background[c] * (255 - a) + 127) / 255);
        }
    }
}

bool IsAllWhite(const std::uint8_t* rgb, std::size_t bytes) {
    return std::all_of(rgb, rgb + bytes, [](std::uint8_t b) { return b == 255; });
}

}  // namespace hostcommon
