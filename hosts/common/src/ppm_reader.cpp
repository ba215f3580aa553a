// PPM, binary (P6) and plain (P3): maxval 1-65535; two bytes a sample,
// most significant first, in P6 above 255. Samples rounded to 8 bits.
#include <cctype>
#include <limits>
#include <vector>

#include "hostcommon/image_reader.h"

namespace hostcommon {
namespace {

constexpr std::size_t kRgba = 4;

// Open reads the header and ReadRows then delivers rows in order, advancing nextLine_. The reader
// owns the FILE and closes it on destruction, including when Open has failed.
class PpmReader final : public ImageReader {
public:
    explicit PpmReader(std::FILE* file) : file_(file) {}
    ~PpmReader() override { std::fclose(file_); }

    std::string Open() {
        const int p = std::fgetc(file_);
        const int kind = std::fgetc(file_);
        // The magic is read again here because standard input was only told apart by its first
        // byte.
        if (p != 'P' || (kind != '3' && kind != '6')) return "not a PNG or PPM image";
        // Whitespace or a comment follows the magic number, whether the
        // bytes come from a file or from standard input.
        const int after = std::fgetc(file_);
        if (after == EOF || (!std::isspace(after) && after != '#')) return "not a PNG or PPM image";
        // The separator is put back so SkipSpace handles it, including a comment that starts right
        // after the magic.
        std::ungetc(after, file_);
        plain_ = kind == '3';
        std::uint32_t w = 0, h = 0;
        // Width, height and maxval may each be preceded by any whitespace and comments.
        if (!HeaderNumber(w) || !HeaderNumber(h) || !HeaderNumber(maxval_)) {
            return "PPM header incomplete";
        }
        if (std::string e = CheckImageSize(w, h); !e.empty()) return e;
        if (maxval_ < 1 || maxval_ > 65535) {
            return "maxval " + std::to_string(maxval_) + " outside 1 to 65535";
        }
        // Exactly one whitespace byte ends the header of a binary image.
        if (!plain_ && !std::isspace(std::fgetc(file_))) return "PPM header incomplete";
        width_ = static_cast<std::int32_t>(w);
        height_ = static_cast<std::int32_t>(h);
        return {};
    }

    std::string ReadRows(std::uint8_t* rgba, std::int32_t count) override {
        const std::size_t samples = static_cast<std::size_t>(width_) * 3;
        // Above 255 a sample takes two bytes: maxval 1000 and width 10 give 30 samples, 60 bytes a
        // row.
        const std::size_t sampleBytes = maxval_ > 255 ? 2 : 1;
        for (std::int32_t i = 0; i < count; ++i, ++nextLine_) {
            std::uint8_t* out = rgba + static_cast<std::size_t>(i) * width_ * kRgba;
            if (!plain_) {
                // raw_ is kept between calls, so only the first row allocates.
                raw_.resize(samples * sampleBytes);
                if (std::fread(raw_.data(), 1, raw_.size(), file_) != raw_.size()) return Truncated();
            }
            for (std::size_t s = 0; s < samples; ++s) {
                std::uint32_t v = 0;
                if (plain_) {
                    if (std::string e = PlainSample(v); !e.empty()) return e;
                } else {
                    // Most significant byte first: bytes 0x01 0x2C give 300.
                    v = sampleBytes == 2 ? std::uint32_t{raw_[2 * s]} << 8 | raw_[2 * s + 1] : raw_[s];
                }
                // Binary data is checked too, since any byte can exceed a small maxval, for
                // example 200 with maxval 100.
                if (v > maxval_) {
                    return "sample " + std::to_string(v) + " above maxval " + std::to_string(maxval_) +
                           " at line " + std::to_string(nextLine_);
                }
                // Sample s goes to pixel s / 3, channel s % 3: s = 7 lands in pixel 2, green, byte
                // 9 of the row.
                out[s / 3 * kRgba + s % 3] = To8Bits(v, maxval_);
            }
            // Alpha is not in the file, so every pixel is made opaque.
            for (std::size_t x = 0; x < static_cast<std::size_t>(width_); ++x) out[x * kRgba + 3] = 255;
        }
        return {};
    }

private:
    std::string Truncated() const { return "truncated at line " + std::to_string(nextLine_); }

    // Skips whitespace and comments; the next byte, or EOF.
    int SkipSpace() {
        // A '#' runs to the end of its line; the loop then reads the byte after the newline.
        int c = std::fgetc(file_);
        while (c != EOF) {
            if (c == '#') {
                while (c != EOF && c != '\n') c = std::fgetc(file_);
            } else if (!std::isspace(c)) {
                break;
            }
            c = std::fgetc(file_);
        }
        return c;
    }

    // A decimal number; false when there is none or it exceeds 32 bits. The
    // byte after it is put back.
    bool Number(int c, std::uint32_t& value) {
        // The first byte comes from the caller, already read by SkipSpace.
        if (c == EOF || !std::isdigit(c)) return false;
        std::uint64_t v = 0;
        while (c != EOF && std::isdigit(c)) {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            // Stops at the first overflow: "4294967296" fails, with the digits so far already
            // consumed.
            if (v > std::numeric_limits<std::uint32_t>::max()) return false;
            c = std::fgetc(file_);
        }
        // The byte after the digits is put back, so the next SkipSpace or the single header
        // separator sees it.
        if (c != EOF) std::ungetc(c, file_);
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    bool HeaderNumber(std::uint32_t& value) { return Number(SkipSpace(), value); }

    std::string PlainSample(std::uint32_t& value) {
        const int c = SkipSpace();
        // EOF before a sample counts as truncation; anything else that is not a digit counts as a
        // bad sample.
        if (c == EOF) return Truncated();
        if (!Number(c, value)) {
            return "bad sample at line " + std::to_string(nextLine_);
        }
        return {};
    }

    std::FILE* file_;
    bool plain_ = false;
    std::uint32_t maxval_ = 0;
    std::vector<std::uint8_t> raw_;
};

}  // namespace

OpenedImage OpenPpm(std::FILE* file) {
    auto reader = std::make_unique<PpmReader>(file);
    std::string error = reader->Open();
    if (!error.empty()) return {nullptr, std::move(error)};
    return {std::move(reader), {}};
}

}  // namespace hostcommon
