// PNG through libpng: palette and grey expanded, transparency to alpha, 16-bit
// samples scaled to 8, no gamma or colour-profile handling. Non-interlaced
// images are read row by row. An interlaced image is read pass by pass at the
// first band, each pass's rows kept as they arrive, and its rows are put
// together from the passes band by band; so the memory it takes follows the
// rows its data holds, never the size its header claims.
//
// Only the chunks the rows need are read (IHDR, PLTE, tRNS, IDAT, IEND); every
// other chunk is skipped unread, so no length field decides an allocation.
//
// libpng reports errors by longjmp, so every call that may fail runs inside
// a function whose only locals are plain values.
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "hostcommon/image_reader.h"

namespace hostcommon {
namespace {

constexpr std::size_t kRgba = 4;
constexpr int kPasses = 7;

// What libpng may allocate for one chunk it reads (PLTE and tRNS are far
// smaller; IDAT is streamed).
constexpr png_alloc_size_t kChunkMemoryLimit = 1 << 20;

// An interlace pass's rows are kept in blocks of about this many bytes.
constexpr std::size_t kPassBlockBytes = std::size_t{1} << 20;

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

bool ReadInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    return true;
}

// Sets the transformations to 8-bit RGBA; the passes are left apart.
bool SetTransforms(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_scale_16(png);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_gray_to_rgb(png);
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return true;
}

bool ReadRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

// The rows of one interlace pass, reduced to its columns, in blocks.
struct Pass {
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t rowsPerBlock = 1;
    std::vector<std::vector<std::uint8_t>> blocks;

    std::size_t rowBytes() const { return columns * kRgba; }
    std::uint8_t* Row(std::size_t r) {
        return blocks[r / rowsPerBlock].data() + r % rowsPerBlock * rowBytes();
    }
};

class PngReader final : public ImageReader {
public:
    PngReader(std::FILE* file) { context_.file = file; }

    ~PngReader() override {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        std::fclose(context_.file);
    }

    std::string Open() {
        // The signature is checked here, so a file and standard input are
        // told apart from other formats alike.
        std::array<png_byte, 8> signature{};
        if (std::fread(signature.data(), 1, signature.size(), context_.file) != signature.size() ||
            png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
            return "not a PNG or PPM image";
        }
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context_, OnError, OnWarning);
        if (!png_) return "cannot set up the PNG decoder";
        info_ = png_create_info_struct(png_);
        if (!info_) return "cannot set up the PNG decoder";
        png_set_read_fn(png_, &context_, OnRead);
        png_set_sig_bytes(png_, static_cast<int>(signature.size()));
        png_set_benign_errors(png_, 1);
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_set_chunk_malloc_max(png_, kChunkMemoryLimit);
        // The size is checked below, with a message of its own.
        png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        if (!ReadInfo(png_, info_)) return Failure(0);
        const png_uint_32 w = png_get_image_width(png_, info_);
        const png_uint_32 h = png_get_image_height(png_, info_);
        if (std::string e = CheckImageSize(w, h); !e.empty()) return e;
        if (!SetTransforms(png_, info_)) return Failure(0);
        if (png_get_rowbytes(png_, info_) != w * kRgba) return "unexpected PNG row layout";
        width_ = static_cast<std::int32_t>(w);
        height_ = static_cast<std::int32_t>(h);
        interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
        return {};
    }

    std::string ReadRows(std::uint8_t* rgba, std::int32_t count) override {
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * kRgba;
        if (interlaced_) {
            if (!passesRead_) {
                if (std::string e = ReadPasses(); !e.empty()) return e;
                passesRead_ = true;
            }
            for (std::int32_t i = 0; i < count; ++i, ++nextLine_) {
                AssembleRow(static_cast<std::uint32_t>(nextLine_), rgba + static_cast<std::size_t>(i) * rowBytes);
            }
            return {};
        }
        for (std::int32_t i = 0; i < count; ++i, ++nextLine_) {
            if (!ReadRow(png_, rgba + static_cast<std::size_t>(i) * rowBytes)) return Failure(nextLine_);
        }
        return {};
    }

private:
    std::string Failure(std::int64_t line) const {
        if (context_.truncated) return "truncated at line " + std::to_string(line);
        return context_.message;
    }

    // Every pass in the file's order; libpng skips the passes without pixels.
    // libpng writes a whole line's bytes even for a pass's narrower row, so
    // each row goes through a line of its own first.
    std::string ReadPasses() {
        const auto w = static_cast<png_uint_32>(width_);
        const auto h = static_cast<png_uint_32>(height_);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * kRgba);
        for (int p = 0; p < kPasses; ++p) {
            Pass& pass = passes_[static_cast<std::size_t>(p)];
            pass.columns = PNG_PASS_COLS(w, p);
            pass.rows = PNG_PASS_ROWS(h, p);
            if (pass.columns == 0 || pass.rows == 0) continue;
            pass.rowsPerBlock = std::max<std::size_t>(1, kPassBlockBytes / pass.rowBytes());
            for (std::size_t r = 0; r < pass.rows; ++r) {
                if (r % pass.rowsPerBlock == 0) {
                    const std::size_t rows = std::min(pass.rowsPerBlock, pass.rows - r);
                    try {
                        pass.blocks.emplace_back(rows * pass.rowBytes());
                    } catch (const std::bad_alloc&) {
                        return "no memory for the interlaced image of " + std::to_string(w) + " x " +
                               std::to_string(h) + " pixels";
                    }
                }
                if (!ReadRow(png_, line.data())) {
                    return Failure(PNG_ROW_FROM_PASS_ROW(static_cast<std::int64_t>(r), p));
                }
                std::memcpy(pass.Row(r), line.data(), pass.rowBytes());
            }
        }
        return {};
    }

    // Image line y from the passes: each pixel is in exactly one of them.
    void AssembleRow(std::uint32_t y, std::uint8_t* out) {
        for (int p = 0; p < kPasses; ++p) {
            Pass& pass = passes_[static_cast<std::size_t>(p)];
            if (pass.columns == 0 || pass.rows == 0 || !PNG_ROW_IN_INTERLACE_PASS(y, p)) continue;
            const std::uint8_t* in = pass.Row(y >> PNG_PASS_ROW_SHIFT(p));
            const std::size_t start = PNG_PASS_START_COL(p);
            const std::size_t step = std::size_t{1} << PNG_PASS_COL_SHIFT(p);
            for (std::size_t i = 0, x = start; i < pass.columns; ++i, x += step) {
                std::memcpy(out + x * kRgba, in + i * kRgba, kRgba);
            }
        }
    }

    PngContext context_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool interlaced_ = false;
    bool passesRead_ = false;
    std::array<Pass, kPasses> passes_;
};

}  // namespace

OpenedImage OpenPng(std::FILE* file) {
    auto reader = std::make_unique<PngReader>(file);
    std::string error = reader->Open();
    if (!error.empty()) return {nullptr, std::move(error)};
    return {std::move(reader), {}};
}

}  // namespace hostcommon
