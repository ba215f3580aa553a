/*
 * Builds test image files. WritePng encodes a PngSpec through libpng. PngBytes assembles PNG
 * chunks byte by byte, with zlib computing the CRC and deflating the data. WritePicture renders
 * the 7 x 5 grey picture in each PictureFormat, passing PNGs to WritePng and writing PPM text or
 * binary through WriteFile. Failures in fopen, libpng or deflate throw std::runtime_error.
 */
#include "hostcommon_testing/test_images.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace hostcommon::testing {

void WriteFile(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary that closes at the end of the statement; a file that cannot be
    // opened is left unwritten without an error.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void WritePng(const std::string& path, const PngSpec& def) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by longjmp back to here; this branch frees its structs, closes the
    // file and throws.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed writing " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(def.width), static_cast<png_uint_32>(def.height),
                 def.bitDepth, def.colorType,
                 def.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!def.palette.empty()) {
        std::vector<png_color> colours;
        // Trailing bytes that do not fill a triple are dropped; 7 bytes give 2 colours.
        for (std::size_t i = 0; i + 2 < def.palette.size(); i += 3) {
            colours.push_back({def.palette[i], def.palette[i + 1], def.palette[i + 2]});
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    if (!def.transparency.empty()) {
        png_set_tRNS(png, info, def.transparency.data(), static_cast<int>(def.transparency.size()),
                     nullptr);
    }
    png_write_info(png, info);
    // Every row has the same length: for kPngRgb8, 105 bytes / 5 rows = 21 bytes, which is 7
    // pixels of 3 samples.
    const std::size_t rowBytes = def.samples.size() / static_cast<std::size_t>(def.height);
    std::vector<png_bytep> rows;
    // png_write_image takes non-const row pointers, so the samples are copied out of the const
    // spec.
    Bytes samples = def.samples;
    for (int y = 0; y < def.height; ++y) rows.push_back(&samples[static_cast<std::size_t>(y) * rowBytes]);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

namespace {

void AppendBe32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

}  // namespace

PngBytes& PngBytes::Chunk(std::string_view type, const Bytes& data) {
    AppendBe32(bytes, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = bytes.size();
    bytes.insert(bytes.end(), type.begin(), type.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length field; typed marks where the type
    // begins.
    const uLong crc = crc32(0, &bytes[typed], static_cast<uInt>(bytes.size() - typed));
    AppendBe32(bytes, static_cast<std::uint32_t>(crc));
    return *this;
}

PngBytes& PngBytes::Ihdr(std::uint32_t width, std::uint32_t height, int colorType, int bitDepth,
                         bool interlaced) {
    Bytes data;
    AppendBe32(data, width);
    AppendBe32(data, height);
    // Bit depth, colour type, compression 0, filter 0, then the interlace method, where 1 is
    // Adam7.
    data.insert(data.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colorType), 0, 0,
                             static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    return Chunk("IHDR", data);
}

PngBytes& PngBytes::Idat(const Bytes& raw) {
    // compressBound gives room for the worst case; compress sets size to the real length, which
    // then trims the buffer.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
        throw std::runtime_error("cannot deflate the image data");
    }
    packed.resize(size);
    return Chunk("IDAT", packed);
}

PngBytes& PngBytes::ChunkClaiming(std::string_view type, std::uint32_t length, const Bytes& data) {
    // No CRC follows, so a reader reaches end of file after data.size() of the length bytes
    // claimed.
    AppendBe32(bytes, length);
    bytes.insert(bytes.end(), type.begin(), type.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

std::uint8_t PictureGrey(int x, int y) {
    if (y == 0) return 255;
    // Example: PictureGrey(2, 3) = (74 + 159) % 256 = 233; PictureGrey(6, 4) = 434 % 256 = 178.
    return static_cast<std::uint8_t>((37 * x + 53 * y) % 256);
}

Bytes PictureRgba() {
    Bytes rgba;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const std::uint8_t g = PictureGrey(x, y);
            rgba.insert(rgba.end(), {g, g, g, 255});
        }
    }
    return rgba;
}

namespace {

std::string PpmHeader(const char* magic, int maxval) {
    // A comment line sits between the magic number and the size.
    return std::string(magic) + "\n# a comment\n" + std::to_string(kPictureWidth) + " " +
           std::to_string(kPictureHeight) + "\n" + std::to_string(maxval) + "\n";
}

// g scaled to 0..maxval, rounded.
unsigned Scaled(std::uint8_t g, unsigned maxval) { return (g * maxval + 127) / 255; }

}  // namespace

void WritePicture(const std::string& path, PictureFormat format) {
    PngSpec png;
    png.width = kPictureWidth;
    png.height = kPictureHeight;
    std::string ppm;
    // Visits pixels row by row, passing the grey level and x so P3 can end a line after the last
    // column.
    const auto each = [](auto f) {
        for (int y = 0; y < kPictureHeight; ++y) {
            for (int x = 0; x < kPictureWidth; ++x) f(PictureGrey(x, y), x);
        }
    };
    switch (format) {
    case PictureFormat::kPngRgb8:
    case PictureFormat::kPngRgb8Interlaced:
        png.colorType = PNG_COLOR_TYPE_RGB;
        png.interlaced = format == PictureFormat::kPngRgb8Interlaced;
        each([&](std::uint8_t g, int) { png.samples.insert(png.samples.end(), {g, g, g}); });
        return WritePng(path, png);
    case PictureFormat::kPngGrey16:
        png.colorType = PNG_COLOR_TYPE_GRAY;
        png.bitDepth = 16;
        // g x 257 is g in both bytes: scaled back to 8 bits it is g again.
        each([&](std::uint8_t g, int) { png.samples.insert(png.samples.end(), {g, g}); });
        return WritePng(path, png);
    case PictureFormat::kPngPaletteTransparent: {
        png.colorType = PNG_COLOR_TYPE_PALETTE;
        // Entry 0 is fully transparent and unused; the picture's entries
        // follow, opaque.
        std::map<std::uint8_t, std::uint8_t> index;
        // Entry 0 is the colour (10, 20, 30) with alpha 0.
        png.palette = {10, 20, 30};
        png.transparency = {0};
        each([&](std::uint8_t g, int) {
            if (index.count(g)) return;
            // C++17 evaluates the right side of = first, so size() is read before index[g]
            // inserts; the first grey seen, 255, gets index 1.
            index[g] = static_cast<std::uint8_t>(index.size() + 1);
            png.palette.insert(png.palette.end(), {g, g, g});
            png.transparency.push_back(255);
        });
        // Second pass: one palette index per pixel at 8-bit depth.
        each([&](std::uint8_t g, int) { png.samples.push_back(index[g]); });
        return WritePng(path, png);
    }
    case PictureFormat::kPpmP6Max255:
        ppm = PpmHeader("P6", 255);
        each([&](std::uint8_t g, int) { ppm.append(3, static_cast<char>(g)); });
        break;
    case PictureFormat::kPpmP6Max1023:
        ppm = PpmHeader("P6", 1023);
        each([&](std::uint8_t g, int) {
            // Scaled rounds: g = 255 gives 1023, and g = 128 gives (130944 + 127) / 255 = 514.
            const unsigned v = Scaled(g, 1023);
            // A maxval above 255 takes two bytes per sample, high byte first, for each of R, G and
            // B.
            for (int c = 0; c < 3; ++c) ppm.append({static_cast<char>(v >> 8), static_cast<char>(v & 255)});
        });
        break;
    case PictureFormat::kPpmP3Max255:
    case PictureFormat::kPpmP3Max1023: {
        const unsigned maxval = format == PictureFormat::kPpmP3Max255 ? 255 : 1023;
        ppm = PpmHeader("P3", static_cast<int>(maxval));
        each([&](std::uint8_t g, int x) {
            const std::string v = std::to_string(Scaled(g, maxval));
            // Samples within a pixel are separated by one space, pixels by two, and each row ends
            // with a newline.
            ppm += v + " " + v + " " + v + (x == kPictureWidth - 1 ? "\n" : "  ");
        });
        break;
    }
    }
    WriteFile(path, ppm);
}

}  // namespace hostcommon::testing
