// The pixels of a PNG file held in memory, decoded in the file's own
// channel layout at 8 bits a channel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace jobdump {

struct PngPixels {
    bool ok = false;
    std::string error;  // when not ok: what the decoder said
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned channels = 0;             // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> pixels;  // rows top first, no row padding
};

PngPixels DecodePng(std::span<const std::uint8_t> file);

}  // namespace jobdump
