/*
 * Screens a line of fluid amounts into the two 2-bit outputs by testing each pixel against a pair
 * of thresholds from table A and from table B; the line number picks the first table row, and the
 * index then walks on through the whole table.
 */
#include "encoder/fluid_screen.h"

#include <algorithm>
#include <cstddef>

#include "encoder/fluid_tables.h"

namespace rasterprep {

void ScreenFluid(std::span<const std::uint16_t> amounts, std::int32_t lineNumber,
                 std::span<std::uint8_t> outA, std::span<std::uint8_t> outB) {
    std::fill(outA.begin(), outA.end(), std::uint8_t{0});
    std::fill(outB.begin(), outB.end(), std::uint8_t{0});

    constexpr auto kSide = static_cast<std::int32_t>(kFluidTableSide);
    // A negative line number still gives a row in 0-127; for example, -1 gives (-1 + 128) % 128 =
    // 127.
    const std::int32_t row = ((lineNumber % kSide) + kSide) % kSide;
    std::size_t x = static_cast<std::size_t>(row) * kFluidTableSide;

    for (std::size_t p = 0; p < amounts.size(); ++p) {
        const std::int32_t q = amounts[p] >> 2;
        // Pixel 0 of a byte takes bits 7-6 (shift 6) and pixel 3 takes bits 1-0 (shift 0).
        const unsigned shift = 6 - 2 * static_cast<unsigned>(p & 3);
        const unsigned a = (q > kFluidTableA[x] ? 2u : 0u) | (q > kFluidTableA[x + 1] ? 1u : 0u);
        const unsigned b = (q > kFluidTableB[x] ? 2u : 0u) | (q > kFluidTableB[x + 1] ? 1u : 0u);
        outA[p >> 2] = static_cast<std::uint8_t>(outA[p >> 2] | (a << shift));
        outB[p >> 2] = static_cast<std::uint8_t>(outB[p >> 2] | (b << shift));
        x += 2;
        // x starts even and steps by 2, so it meets the even table size exactly and wraps to row
        // 0.
        if (x == kFluidTableSize) x = 0;
    }
}

}  // namespace rasterprep
