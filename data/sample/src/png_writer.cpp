// PNG through libpng, reduced by a whole factor: the rows of one block row
// are summed into per-column totals, then written as their rounded means.
//
// libpng reports errors by longjmp, so the calls that may fail run inside a
// function whose only locals are plain values.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "sample/writers.h"

namespace qzsample {
namespace {

struct PngContext {
    std::string message;
};

void OnError(png_structp png, png_const_charp message) {
    static_cast<PngContext*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct Reduction {
    const SampleDesign* design;
    std::int32_t scale;
    std::int32_t outWidth, outHeight;
    std::vector<std::uint8_t>* row;   // one design row
    std::vector<std::uint32_t>* sum;  // per output column and channel
    std::vector<std::uint8_t>* out;   // one PNG row
};

// Output row oy: the mean of design rows [oy * scale, min(h, (oy + 1) * scale)).
void ReduceRow(const Reduction& r, std::int32_t oy) {
    const std::int32_t w = r.design->width(), h = r.design->height();
    std::fill(r.sum->begin(), r.sum->end(), 0u);
    const std::int32_t y0 = oy * r.scale;
    const std::int32_t y1 = std::min(h, y0 + r.scale);
    for (std::int32_t y = y0; y < y1; ++y) {
        r.design->Row(y, r.row->data());
        for (std::int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) (*r.sum)[(x / r.scale) * 3 + c] += (*r.row)[x * 3 + c];
        }
    }
    for (std::int32_t ox = 0; ox < r.outWidth; ++ox) {
        const std::int32_t cols = std::min(w, (ox + 1) * r.scale) - ox * r.scale;
        const std::uint32_t count = static_cast<std::uint32_t>(cols) * static_cast<std::uint32_t>(y1 - y0);
        for (int c = 0; c < 3; ++c) {
            (*r.out)[ox * 3 + c] = static_cast<std::uint8_t>(((*r.sum)[ox * 3 + c] + count / 2) / count);
        }
    }
}

bool WriteRows(png_structp png, png_infop info, const Reduction& r) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(r.outWidth), static_cast<png_uint_32>(r.outHeight), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int32_t oy = 0; oy < r.outHeight; ++oy) {
        ReduceRow(r, oy);
        png_write_row(png, r.out->data());
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string WritePng(const SampleDesign& design, std::int32_t scale, std::FILE* out) {
    if (scale < 1) return "scale must be at least 1";
    const std::int32_t ow = (design.width() + scale - 1) / scale;
    const std::int32_t oh = (design.height() + scale - 1) / scale;
    // A block of scale x scale pixels of 255 must fit the 32-bit sums.
    if (static_cast<std::uint64_t>(scale) * static_cast<std::uint64_t>(scale) * 255u > 0xFFFFFFFFu) {
        return "scale too large";
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(design.width()) * 3);
    std::vector<std::uint32_t> sum(static_cast<std::size_t>(ow) * 3);
    std::vector<std::uint8_t> pngRow(static_cast<std::size_t>(ow) * 3);
    const Reduction r{&design, scale, ow, oh, &row, &sum, &pngRow};

    PngContext context;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (!png) return "no memory for the PNG writer";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "no memory for the PNG writer";
    }
    png_init_io(png, out);
    const bool ok = WriteRows(png, info, r);
    png_destroy_write_struct(&png, &info);
    if (!ok) return context.message.empty() ? "PNG write failed" : context.message;
    if (std::fflush(out) != 0 || std::ferror(out)) return std::string("write failed: ") + std::strerror(errno);
    return {};
}

}  // namespace qzsample
