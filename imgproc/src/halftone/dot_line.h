// Dot lines: how the screens lay dots into the bytes of an output line, and
// how many bytes a line of dots takes.
//
// One bit per dot: dot x is bit 7 - (x mod 8) of byte x / 8, the first dot
// in the most significant bit; a line that ends inside a byte leaves the low
// bits of that byte 0. Two bits per dot: dot x sits at bits 7 - 2(x mod 4)
// and 6 - 2(x mod 4) of byte x / 4, the same order the plane encoder reads.
#pragma once

#include <cstdint>

namespace rasterprep {

inline constexpr std::int64_t BytesForBitDots(std::int64_t dots) { return (dots + 7) / 8; }
inline constexpr std::int64_t BytesForCodeDots(std::int64_t dots) { return (dots + 3) / 4; }

}  // namespace rasterprep
