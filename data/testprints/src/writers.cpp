// PPM and PNG output of an image, row by row.
#include <png.h>

#include <csetjmp>
#include <string>

#include "testprint/testprint_patterns.h"

namespace testprint {

std::string WritePpm(const Image& image, std::FILE* out) {
    if (std::fprintf(out, "P6\n%d %d\n255\n", image.width(), image.height()) < 0) {
        return "cannot write the PPM header";
    }
    const std::vector<std::uint8_t>& rgb = image.rgb();
    if (!rgb.empty() && std::fwrite(rgb.data(), 1, rgb.size(), out) != rgb.size()) {
        return "cannot write the PPM pixels";
    }
    return std::fflush(out) == 0 ? "" : "cannot flush the PPM file";
}

namespace {

void PngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void PngWarning(png_structp, png_const_charp) {}

// The libpng part: no C++ objects with destructors live across setjmp.
bool WritePngRows(std::FILE* out, int width, int height, const std::uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string WritePng(const Image& image, std::FILE* out) {
    if (image.width() == 0 || image.height() == 0) return "the image is empty";
    if (!WritePngRows(out, image.width(), image.height(), image.rgb().data())) {
        return "cannot write the PNG file";
    }
    return std::fflush(out) == 0 ? "" : "cannot flush the PNG file";
}

}  // namespace testprint
