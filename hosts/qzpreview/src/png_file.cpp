// libpng reports errors by longjmp, so the calls that may fail run inside a
// function whose only locals are plain values.
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/replace_file.h"

namespace qzpreview {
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
               const std::function<void(std::uint32_t, std::uint8_t*)>& rowAt, std::uint8_t* row) {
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

std::string WritePngFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                         const std::function<void(std::uint32_t, std::uint8_t*)>& rowAt) {
    if (width == 0 || height == 0) return "empty image";
    // Files written for the user follow the umask, as any new file does.
    qz::ReplacementFile target(path);
    if (!target.isOpen()) return std::string("cannot create a temporary file: ") + std::strerror(errno);
    std::FILE* file = target.stream();
    if (!file) return std::strerror(errno);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    PngContext context;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        error = "no memory for the PNG writer";
    } else {
        png_init_io(png, file);
        if (!WriteRows(png, info, width, height, rowAt, row.data())) {
            error = context.message.empty() ? "PNG write failed" : context.message;
        }
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (error.empty() && !target.Commit()) error = std::strerror(errno);
    return error;
}

}  // namespace qzpreview
