// Screening of the finishing-fluid amounts into the plane's two outputs A
// and B, each with two bits per pixel: pixel p fills the 2-bit field of byte
// p / 4 that starts at bit 7 - 2 (p mod 4).
#pragma once

#include <cstdint>
#include <span>

namespace rasterprep {

// Clears `outA` and `outB`, then sets, for every pixel with q = amount >> 2
// (0-16320), its high bit where q > T[x] and its low bit where q > T[x + 1],
// T being table A for output A and table B for output B. x starts at
// (lineNumber mod 128) x 128 and advances by 2 per pixel around the whole
// table, so consecutive lines take consecutive table rows and a line wider
// than 64 pixels runs on into the rows below.
// Each output must hold (amounts.size() + 3) / 4 bytes.
void ScreenFluid(std::span<const std::uint16_t> amounts, std::int32_t lineNumber,
                 std::span<std::uint8_t> outA, std::span<std::uint8_t> outB);

}  // namespace rasterprep
