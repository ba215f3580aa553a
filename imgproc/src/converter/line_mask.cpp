#include "converter/line_mask.h"

#include <cstddef>

#include "converter/fade_tables.h"

namespace rasterprep {

void MaskColourPlanes(const std::uint8_t* mask, std::uint16_t* const lines[], int n, int count,
                      int start) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t m = mask[i];
        if (m == 255) continue;
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        for (int c = 0; c < n; ++c) {
            lines[c][x] = static_cast<std::uint16_t>(lines[c][x] * m / 255);
        }
    }
}

void MaskWhitePlane(const std::uint8_t* mask, std::uint16_t* white, int count, int start) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t m = mask[i];
        if (m == 255) continue;
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(start) + i;
        // Unsigned 32-bit: 65280 x 64947 does not fit an int.
        const std::uint32_t keep = m == 0 ? 0u : kWhiteMaskCurve[m];
        white[x] = static_cast<std::uint16_t>(std::uint32_t{white[x]} * keep / 65535u);
    }
}

}  // namespace rasterprep
