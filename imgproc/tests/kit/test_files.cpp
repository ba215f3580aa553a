/*
 * Builds test input files as byte vectors and writes them through WriteBytes: transfer files from
 * TransferHeader (whole, cut short, or with another code) and raw raster files whose bytes come
 * from RawPixel. A write failure is reported as a non-fatal gtest failure, so the test keeps
 * running and fails at its end.
 */
#include "kit/test_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace rasterprep::kit {

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream state after write catches both a failed open and a short write; trunc means a
    // rewrite never keeps old trailing bytes.
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::uint8_t> TransferHeader(std::uint16_t width, std::uint16_t code,
                                         std::uint8_t resolution, std::uint8_t platen) {
    // Offsets 0-3 are the record head, 4-7 the payload length 8 big-endian, 8-11 width, resolution
    // and platen, 12-15 zero; e.g. width 300 puts 0x01 0x2C at offsets 8-9.
    return {'#', '#', static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
            0, 0, 0, 8,
            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), resolution, platen,
            0, 0, 0, 0};
}

void WriteTransferFile(const std::filesystem::path& path, std::uint16_t width) {
    WriteBytes(path, TransferHeader(width));
}

void WriteShortTransferFile(const std::filesystem::path& path, std::size_t length) {
    std::vector<std::uint8_t> bytes = TransferHeader(100);
    // A length below 16 cuts the header; a length above 16 would zero-fill instead.
    bytes.resize(length);
    WriteBytes(path, bytes);
}

void WriteWrongMagicTransferFile(const std::filesystem::path& path, std::uint16_t width) {
    WriteBytes(path, TransferHeader(width, 0x0056));
}

std::array<std::uint8_t, 4> RawPixel(std::int32_t line, std::int32_t pixel) {
    return {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(line), 0xA5};
}

void WriteRawFile(const std::filesystem::path& path, std::int32_t lines, std::int32_t width,
                  std::int32_t lineBytes) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t l = 0; l < lines; ++l) {
        for (std::int32_t b = 0; b < lineBytes; ++b) {
            // Byte b is position b%4 of pixel b/4; with width 3 and lineBytes 14, bytes 0-11 hold
            // pixels 0-2 and bytes 12-13 are filler since pixel 3 is not below width.
            const std::int32_t pixel = b / 4;
            bytes.push_back(pixel < width ? RawPixel(l, pixel)[static_cast<std::size_t>(b % 4)]
                                          : kRawFiller);
        }
    }
    WriteBytes(path, bytes);
}

}  // namespace rasterprep::kit
