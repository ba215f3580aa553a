// The rows a band goes to the library with, from the reader's RGBA rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hostcommon {

// RGB rows for YMImgProcess: each channel composed over the background by
// its alpha a, (c * a + bg * (255 - a) + 127) / 255, rounded to nearest.
void ComposeOverBackground(const std::uint8_t* rgba, std::size_t pixels,
                           const std::array<std::uint8_t, 3>& background, std::uint8_t* rgb);

// Every byte 255: a band the driver would hand over as blank.
bool IsAllWhite(const std::uint8_t* rgb, std::size_t bytes);

}  // namespace hostcommon
