// Reading the preview's PNG files back in tests, through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rasterprep::testing {

struct DecodedPng {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    std::vector<std::uint8_t> pixels;  // rows of width x channels bytes, as stored
};

// Decodes a PNG file held in memory; ok is false when libpng refuses it.
DecodedPng DecodePng(const std::vector<std::uint8_t>& file);

// The chunk types of a PNG file in order ("IHDR", "IDAT", ...); empty when
// the signature or a chunk length is wrong.
std::vector<std::string> PngChunkTypes(const std::vector<std::uint8_t>& file);

}  // namespace rasterprep::testing
