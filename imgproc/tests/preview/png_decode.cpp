/*
 * Decodes a PNG held in memory for tests, using libpng with a custom read function. DecodePng runs
 * ReadPng twice over the same bytes. The first pass reads only the header to learn the image size;
 * the caller then allocates the pixel buffer. The second pass reads every row into that buffer and
 * fails if the size no longer matches. PngChunkTypes walks the chunk layout without libpng and
 * lists each chunk's type.
 */
#include "preview/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace rasterprep::testing {

namespace {

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // A request past the end becomes png_error, which longjmps back to the setjmp in ReadPng
    // instead of returning.
    if (length > source->size - source->at) png_error(png, "read past the end");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// Only trivially destructible objects here: libpng longjmps back into it.
bool ReadPng(Source* source, DecodedPng* out, png_bytep buffer, std::size_t bufferSize) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when libpng reports an error. Both structs are then freed and the
    // pass returns false.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, ReadFromSource);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    out->colourType = png_get_color_type(png, info);
    out->interlace = png_get_interlace_type(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (buffer == nullptr) {
        // First pass: the size only.
        out->pixels.resize(0);
        png_destroy_read_struct(&png, &info, nullptr);
        // In the first pass, ok only records that the image has a nonzero byte size.
        out->ok = rowBytes * out->height > 0;
        return true;
    }
    // The buffer was sized from the first pass, and a mismatch goes through png_error to the
    // failure path.
    if (rowBytes * out->height != bufferSize) png_error(png, "size changed");
    for (std::uint32_t y = 0; y < out->height; ++y) png_read_row(png, buffer + y * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

DecodedPng DecodePng(const std::vector<std::uint8_t>& file) {
    DecodedPng out;
    Source header{file.data(), file.size(), 0};
    if (!ReadPng(&header, &out, nullptr, 0) || !out.ok) return DecodedPng{};
    // Samples per pixel are 3 for RGB, 4 for RGBA and 1 for any other type, and a 16-bit depth
    // doubles the bytes.
    const std::size_t channels = out.colourType == PNG_COLOR_TYPE_RGB ? 3 : out.colourType == PNG_COLOR_TYPE_RGBA ? 4 : 1;
    std::vector<std::uint8_t> pixels(std::size_t{out.width} * out.height * channels * (out.bitDepth == 16 ? 2 : 1));
    Source body{file.data(), file.size(), 0};
    // A separate result keeps the first pass's header fields in out.
    DecodedPng again;
    if (!ReadPng(&body, &again, pixels.data(), pixels.size())) return DecodedPng{};
    out.pixels = std::move(pixels);
    out.ok = true;
    return out;
}

std::vector<std::string> PngChunkTypes(const std::vector<std::uint8_t>& file) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return {};
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
                                     std::uint32_t{file[at + 2]} << 8 | file[at + 3];
        // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, so
        // it takes 12 + length bytes.
        types.emplace_back(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        if (length > file.size() - at - 12) return {};
        at += 12 + length;
    }
    // Bytes left over after the last whole chunk make the file invalid, and the result is empty.
    if (at != file.size()) return {};
    return types;
}

}  // namespace rasterprep::testing
