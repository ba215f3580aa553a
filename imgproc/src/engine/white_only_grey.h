// The grey a white-only page is separated from: the white under-base
// follows the lightness of the image, not its hues.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterprep {

// Writes `pixels` RGB pixels of `rgb` to `grey` as (3R + 6G + B) / 10 in
// all three bytes: weights 0.3, 0.6 and 0.1 in integers, the division
// truncating. The two lines may be the same.
void GreyRgbLine(const std::uint8_t* rgb, std::size_t pixels, std::uint8_t* grey);

}  // namespace rasterprep
