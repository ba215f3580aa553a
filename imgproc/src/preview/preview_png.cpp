// The preview as a PNG file in memory, through libpng: IHDR, IDAT and IEND
// only, with the library's default compression and filters.
//
// libpng reports errors by longjmp back to the setjmp in WritePng, so that
// frame holds only trivially destructible objects, and no C++ exception is
// ever thrown through libpng's frames: the sink reports a failed allocation
// through png_error as well.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "preview/ym_preview.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kNoWriter = -1;
constexpr std::int32_t kNoInfo = -2;
constexpr std::int32_t kWriteFailed = 1;  // inside this file only: no image
constexpr std::size_t kSinkStep = 65536;

// A growing byte buffer, grown in steps of kSinkStep.
struct PngSink {
    png_bytep data;
    std::size_t size;
    std::size_t capacity;
};

void WriteToSink(png_structp png, png_bytep bytes, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (length > sink->capacity - sink->size) {
        std::size_t capacity = sink->capacity;
        while (length > capacity - sink->size) {
            if (capacity > SIZE_MAX - kSinkStep) png_error(png, "preview too large");
            capacity += kSinkStep;
        }
        void* grown = std::realloc(sink->data, capacity);
        if (grown == nullptr) png_error(png, "out of memory");
        sink->data = static_cast<png_bytep>(grown);
        sink->capacity = capacity;
    }
    std::memcpy(sink->data + sink->size, bytes, length);
    sink->size += length;
}

void FlushSink(png_structp) {}

std::int32_t WritePng(png_bytepp rows, std::int32_t width, std::int32_t height, PngSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return kNoWriter;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return kNoInfo;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return kWriteFailed;
    }
    png_set_write_fn(png, sink, WriteToSink, FlushSink);
    // A width or height of 0 or below is refused here, through png_error.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

std::int32_t YMEncodePreviewPng(YMPreview* preview, std::vector<std::uint8_t>& png) {
    png.clear();
    // A preview without cells has no image: an empty payload.
    if (preview == nullptr || !preview->HasCells()) return 0;
    try {
        std::vector<std::uint8_t> rgb;
        if (RenderYMPreview(preview, rgb) < 0) return 0;
        std::vector<png_bytep> rows;
        if (!rgb.empty()) {
            const std::size_t rowBytes = static_cast<std::size_t>(preview->thumbWidth) * 3;
            rows.resize(static_cast<std::size_t>(preview->thumbHeight));
            for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = rgb.data() + k * rowBytes;
        }

        PngSink sink{static_cast<png_bytep>(std::malloc(kSinkStep)), 0, kSinkStep};
        if (sink.data == nullptr) return 0;
        const std::int32_t code =
            WritePng(rows.empty() ? nullptr : rows.data(), preview->thumbWidth, preview->thumbHeight, &sink);
        if (code == 0) {
            try {
                png.assign(sink.data, sink.data + sink.size);
            } catch (const std::bad_alloc&) {
                png.clear();
            }
        }
        std::free(sink.data);
        return code < 0 ? code : 0;
    } catch (const std::bad_alloc&) {
        png.clear();
        return 0;
    }
}

}  // namespace rasterprep
