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

// The largest image decoded: a preview the image library writes is some 140
// pixels a side; anything over these is reported undecodable unread.
inline constexpr std::uint32_t kMaxPreviewSide = 8192;
inline constexpr std::uint64_t kMaxPreviewBytes = std::uint64_t{16} << 20;  // of decoded samples

PngPixels DecodePng(std::span<const std::uint8_t> file);

}  // namespace jobdump
