// Test images written to files: one small picture in every format the
// readers take, and PNGs of any layout.
#pragma once

#include <cstdint>
#include <string>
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
