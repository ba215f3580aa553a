// libpng reports errors by longjmp, so the calls that may fail run inside a
// function whose only locals are plain values; the row buffer lives with the
// caller of that function.
#include "pngwrite/rgb_png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace pngwrite {
namespace {

struct PngContext {
    std::string message;
};

void OnError(png_structp png, png_const_charp message) {
    static_cast<PngContext*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool WriteRows(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
               const RowSource& rowAt, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y) {
        rowAt(y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string WriteRgbPng(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rowAt) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    PngContext context;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        if (png) png_destroy_write_struct(&png, nullptr);
        return "no memory for the PNG writer";
    }
    png_init_io(png, out);
    const bool ok = WriteRows(png, info, width, height, rowAt, row.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) return context.message.empty() ? "PNG write failed" : context.message;
    return {};
}

}  // namespace pngwrite
