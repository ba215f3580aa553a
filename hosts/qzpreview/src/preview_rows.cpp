/*
 * Converts one row of a bottom-up BGR image to top-down RGB: output row 0 reads the last stored
 * row, and blue and red swap places.
 */
#include "preview_rows.h"

namespace qzpreview {

void TopDownRgbRow(std::span<const std::uint8_t> bgr, std::size_t width, std::size_t rows, std::size_t row,
                   std::uint8_t* out) {
    const std::uint8_t* in = bgr.data() + (rows - 1 - row) * width * 3;
    for (std::size_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

}  // namespace qzpreview
