#include "png_pixels.h"

#include <png.h>

namespace jobdump {

PngPixels DecodePng(std::span<const std::uint8_t> file) {
    PngPixels result;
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
    result.pixels.resize(PNG_IMAGE_SIZE(image));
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
