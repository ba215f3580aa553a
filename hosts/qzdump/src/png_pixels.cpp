#include "png_pixels.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bytes.h"

namespace jobdump {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkHeader = 8;  // length and type; the CRC follows the data
constexpr std::size_t kChunkCrc = 4;

// "" when every chunk up to IEND lies within the file, else what does not:
// no chunk length can then make the decoder allocate more than the file.
std::string CheckChunkLengths(std::span<const std::uint8_t> file) {
    if (file.size() < kSignatureBytes) return {};  // the decoder says what is wrong
    std::size_t at = kSignatureBytes;
    while (file.size() - at >= kChunkHeader) {
        const std::uint64_t length = LoadBe32(&file[at]);
        if (length + kChunkCrc > file.size() - at - kChunkHeader) {
            return "a chunk of " + std::to_string(length) + " bytes runs past the end of the file";
        }
        const bool end = std::memcmp(&file[at + 4], "IEND", 4) == 0;
        at += kChunkHeader + static_cast<std::size_t>(length) + kChunkCrc;
        if (end) break;
    }
    return {};
}

}  // namespace

PngPixels DecodePng(std::span<const std::uint8_t> file) {
    PngPixels result;
    if (std::string e = CheckChunkLengths(file); !e.empty()) {
        result.error = std::move(e);
        return result;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        result.error = image.message;
        return result;
    }
    // Keep the file's grey/colour and alpha choice; palettes expand to the
    // colours they stand for. The linear flag is dropped: 8-bit sRGB values.
    image.format &= PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA;
    result.width = image.width;
    result.height = image.height;
    result.channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
    // The size in 64 bits: the 32-bit PNG_IMAGE_SIZE wraps for large headers.
    const std::uint64_t bytes = std::uint64_t{image.width} * image.height * result.channels;
    if (image.width > kMaxPreviewSide || image.height > kMaxPreviewSide || bytes > kMaxPreviewBytes) {
        result.error = "image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " pixels above the limit of " + std::to_string(kMaxPreviewSide) + " a side and " +
                       std::to_string(kMaxPreviewBytes) + " bytes";
        png_image_free(&image);
        return result;
    }
    result.pixels.resize(static_cast<std::size_t>(bytes));
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        result.error = image.message;
        result.pixels.clear();
        png_image_free(&image);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace jobdump
