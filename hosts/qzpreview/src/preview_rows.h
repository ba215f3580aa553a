// The reader's preview image is a bottom-up 24-bit picture (blue, green,
// red); PNG wants rows top first in red, green, blue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qzpreview {

// Row `row` (0 = top) of a bottom-up BGR image `width` pixels wide with
// `rows` rows and 3 x width bytes a row, as RGB into `out` (3 x width bytes).
void TopDownRgbRow(std::span<const std::uint8_t> bgr, std::size_t width, std::size_t rows, std::size_t row,
                   std::uint8_t* out);

}  // namespace qzpreview
