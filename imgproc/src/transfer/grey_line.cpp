#include "transfer/grey_line.h"

namespace rasterprep::transfer {

void GreyLine(const std::uint8_t* rgb, std::size_t width, std::uint8_t* mask) {
    for (std::size_t x = 0; x < width; ++x, rgb += 3) mask[x] = GreyOf(rgb[0], rgb[1], rgb[2]);
}

}  // namespace rasterprep::transfer
