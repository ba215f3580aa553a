// Band readers of the input image: rows top first, 8-bit red, green, blue,
// alpha, one band held at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace hostcommon {

class ImageReader {
public:
    virtual ~ImageReader();
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // The next `count` rows into `rgba` (count x width x 4 bytes). "" or what
    // went wrong: "truncated at line L" or the decoder's message.
    virtual std::string ReadRows(std::uint8_t* rgba, std::int32_t count) = 0;

protected:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t nextLine_ = 0;  // the image line the next row comes from
};

// The largest image the readers take, checked before anything is sized from
// a header: no page line of the image library is wider than 65535 pixels (a
// plane line holds at most 65535 dots), and lines are counted in 32 bits
// with room for a band's 4 bytes a pixel.
inline constexpr std::uint32_t kMaxImageWidth = 65535;
inline constexpr std::uint32_t kMaxImageHeight = std::numeric_limits<std::int32_t>::max() / 4;

// "" when a header's size is within the bounds, else what is wrong with it.
std::string CheckImageSize(std::uint32_t width, std::uint32_t height);

struct OpenedImage {
    std::unique_ptr<ImageReader> reader;
    std::string error;  // when there is no reader: the message after "IMAGE: "
};

// A PNG or PPM image by its first bytes; "-" is standard input.
OpenedImage OpenImage(const std::string& path);

// The readers of each format over an open file, which they close.
OpenedImage OpenPng(std::FILE* file);
OpenedImage OpenPpm(std::FILE* file);

// Samples of any depth rounded to 8 bits.
inline std::uint8_t To8Bits(std::uint32_t sample, std::uint32_t maxval) {
    return static_cast<std::uint8_t>((sample * 255u + maxval / 2) / maxval);
}

}  // namespace hostcommon
