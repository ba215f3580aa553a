// The blank bytes at both ends of a plane line, which a raster command cuts
// and reports as dot counts.
#pragma once

#include <cstdint>
#include <span>

namespace rasterprep {

struct BlankTrim {
    std::int32_t leading = 0;   // zero bytes cut at the start
    std::int32_t trailing = 0;  // zero bytes cut at the end

    // A line with no ink: everything is leading, nothing trailing.
    bool Blank(std::int32_t bytes) const { return leading == bytes; }
};

// Counts the zero bytes at both ends of `line`. On a plane of 2-bit dots
// (`twoBit`) an odd count is made even by one byte less, so that the cut
// dots stay a multiple of 8. A line of zeros gives leading = its length and
// trailing 0 whatever its parity.
BlankTrim TrimBlank(std::span<const std::uint8_t> line, bool twoBit);

}  // namespace rasterprep
