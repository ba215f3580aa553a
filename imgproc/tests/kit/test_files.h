// Files tests name in the records: transfer files and raw raster files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace rasterprep::kit {

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The 16-byte transfer header: "##", the code, payload length 8, the width
// big-endian, resolution code, platen index, zeros.
std::vector<std::uint8_t> TransferHeader(std::uint16_t width, std::uint16_t code = 0x0000,
                                         std::uint8_t resolution = 0, std::uint8_t platen = 0);
// A transfer file of the header alone (no mask record: every pixel kept).
void WriteTransferFile(const std::filesystem::path& path, std::uint16_t width);
// A file shorter than the header.
void WriteShortTransferFile(const std::filesystem::path& path, std::size_t length);
// A full-length header whose first bytes are "##" 00 56.
void WriteWrongMagicTransferFile(const std::filesystem::path& path, std::uint16_t width);

// The four bytes of raw pixel `pixel` of raw line `line`: distinct for every
// pixel of a line, so a test can tell which file pixels were converted.
std::array<std::uint8_t, 4> RawPixel(std::int32_t line, std::int32_t pixel);
// Filler of the bytes after the converted pixels of a raw line.
inline constexpr std::uint8_t kRawFiller = 0x11;
// `lines` raw lines of `lineBytes` bytes: RawPixel for every whole pixel that
// fits in 4 x `width` bytes, then kRawFiller.
void WriteRawFile(const std::filesystem::path& path, std::int32_t lines, std::int32_t width,
                  std::int32_t lineBytes);

}  // namespace rasterprep::kit
