// Test images written to files: one small picture in every format the
// readers take, and PNGs of any layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostcommon::testing {

using Bytes = std::vector<std::uint8_t>;

struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_...
    int bitDepth = 8;
    bool interlaced = false;
    Bytes samples;          // rows of packed samples as the colour type and depth give
    Bytes palette;          // RGB triples
    Bytes transparency;     // tRNS alpha per palette entry
};

void WritePng(const std::string& path, const PngSpec& def);

// PNG bytes made by hand, for the headers and chunks no encoder writes: the
// signature, then each call's chunk.
struct PngBytes {
    Bytes bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

    // A chunk: its length, type, data and CRC.
    PngBytes& Chunk(std::string_view type, const Bytes& data);
    PngBytes& Ihdr(std::uint32_t width, std::uint32_t height, int colorType, int bitDepth, bool interlaced);
    // One IDAT of the zlib stream of `raw` (filter bytes and rows).
    PngBytes& Idat(const Bytes& raw);
    PngBytes& Iend() { return Chunk("IEND", {}); }
    // A chunk header whose length field says `length`, then `data` and no
    // more: the file ends inside the chunk.
    PngBytes& ChunkClaiming(std::string_view type, std::uint32_t length, const Bytes& data);
    std::string text() const { return {bytes.begin(), bytes.end()}; }
};
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, const std::string& text);

// The picture: 7 x 5 grey levels g(x, y) = (37x + 53y) mod 256, with a
// white top row.
inline constexpr int kPictureWidth = 7;
inline constexpr int kPictureHeight = 5;
std::uint8_t PictureGrey(int x, int y);
// Its 8-bit RGBA rows (alpha 255).
Bytes PictureRgba();

// The picture in one format, written to `path`.
enum class PictureFormat {
    kPngRgb8,
    kPngRgb8Interlaced,
    kPngGrey16,
    kPngPaletteTransparent,  // with a tRNS chunk; the picture's entries are opaque
    kPpmP6Max255,
    kPpmP6Max1023,
    kPpmP3Max255,
    kPpmP3Max1023,
};
void WritePicture(const std::string& path, PictureFormat format);

}  // namespace hostcommon::testing
