// PNG through libpng: palette and grey expanded, transparency to alpha, 16-bit
// samples scaled to 8, no gamma or colour-profile handling. Non-interlaced
// images are read row by row; an interlaced one is read whole at the first
// band.
//
// libpng reports errors by longjmp, so every call that may fail runs inside
// a function whose only locals are plain values.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <limits>
#include <vector>

#include "hostcommon/image_reader.h"

namespace hostcommon {
namespace {

constexpr std::size_t kRgba = 4;

struct PngContext {
    std::FILE* file = nullptr;
    std::string message;
    bool truncated = false;
};

void OnError(png_structp png, png_const_charp message) {
    static_cast<PngContext*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, context->file) != length) {
        context->truncated = true;
        png_error(png, "file ends early");
    }
}

// Reads the header and sets the transformations to 8-bit RGBA.
bool ReadInfo(png_structp png, png_infop info, int* passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_scale_16(png);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_gray_to_rgb(png);
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool ReadImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

class PngReader final : public ImageReader {
public:
    PngReader(std::FILE* file) { context_.file = file; }

    ~PngReader() override {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        std::fclose(context_.file);
    }

    std::string Open() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context_, OnError, OnWarning);
        if (!png_) return "cannot set up the PNG decoder";
        info_ = png_create_info_struct(png_);
        if (!info_) return "cannot set up the PNG decoder";
        png_set_read_fn(png_, &context_, OnRead);
        png_set_benign_errors(png_, 1);
        int passes = 1;
        if (!ReadInfo(png_, info_, &passes)) return Failure();
        const png_uint_32 w = png_get_image_width(png_, info_);
        const png_uint_32 h = png_get_image_height(png_, info_);
        constexpr png_uint_32 kMax = std::numeric_limits<std::int32_t>::max() / kRgba;
        if (w == 0 || h == 0 || w > kMax || h > kMax) return "image size out of range";
        if (png_get_rowbytes(png_, info_) != w * kRgba) return "unexpected PNG row layout";
        width_ = static_cast<std::int32_t>(w);
        height_ = static_cast<std::int32_t>(h);
        interlaced_ = passes > 1;
        return {};
    }

    std::string ReadRows(std::uint8_t* rgba, std::int32_t count) override {
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * kRgba;
        if (interlaced_) {
            if (whole_.empty()) {
                whole_.resize(rowBytes * static_cast<std::size_t>(height_));
                std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
                for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = &whole_[i * rowBytes];
                if (!ReadImage(png_, rows.data())) return Failure();
            }
            std::copy_n(&whole_[static_cast<std::size_t>(nextLine_) * rowBytes],
                        static_cast<std::size_t>(count) * rowBytes, rgba);
            nextLine_ += count;
            return {};
        }
        for (std::int32_t i = 0; i < count; ++i, ++nextLine_) {
            if (!ReadRow(png_, rgba + static_cast<std::size_t>(i) * rowBytes)) return Failure();
        }
        return {};
    }

private:
    std::string Failure() const {
        if (context_.truncated) return "truncated at line " + std::to_string(nextLine_);
        return context_.message;
    }

    PngContext context_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool interlaced_ = false;
    std::vector<std::uint8_t> whole_;
};

}  // namespace

OpenedImage OpenPng(std::FILE* file) {
    auto reader = std::make_unique<PngReader>(file);
    std::string error = reader->Open();
    if (!error.empty()) return {nullptr, std::move(error)};
    return {std::move(reader), {}};
}

}  // namespace hostcommon
