// The mask byte of an RGB pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterprep::transfer {

// (3 red + 6 green + blue) / 10, rounding down: white stays 255.
constexpr std::uint8_t GreyOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint8_t>((3 * red + 6 * green + blue) / 10);
}

// `width` pixels of 3 bytes (red first) into `width` mask bytes.
void GreyLine(const std::uint8_t* rgb, std::size_t width, std::uint8_t* mask);

}  // namespace rasterprep::transfer
