// qzdump's preview decoder on any bytes: undecodable with the decoder's
// words, or pixels of exactly width x height x channels bytes within the
// decoder's bounds.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "png_pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const jobdump::PngPixels image = jobdump::DecodePng(std::span<const std::uint8_t>(data, size));
    if (!image.ok) {
        if (image.error.empty() || !image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.channels < 1 || image.channels > 4 || image.width > jobdump::kMaxPreviewSide ||
        image.height > jobdump::kMaxPreviewSide ||
        image.pixels.size() != std::size_t{image.width} * image.height * image.channels ||
        image.pixels.size() > jobdump::kMaxPreviewBytes) {
        std::abort();
    }
    return 0;
}
