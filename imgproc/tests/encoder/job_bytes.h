// Reading back what an encoder wrote: the records of a stream, and the
// raster data decoded the way the print-file reader decodes it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rasterprep::testing {

struct JobRecord {
    std::uint16_t code = 0;
    std::vector<std::uint8_t> payload;
};

// Splits padded sharp commands; a malformed stream fails the running test.
std::vector<JobRecord> ParseRecords(const std::vector<std::uint8_t>& bytes);

// The codes of the records, in order.
std::vector<std::uint16_t> Codes(const std::vector<JobRecord>& records);

std::uint16_t Be16(const std::uint8_t* p);

// The reader's PackBits rule: a control byte below 0x80 copies c + 1 bytes,
// one of 0x80 or more repeats the next byte 257 - c times; a repeat control
// with fewer than two bytes left ends the data.
std::vector<std::uint8_t> UnpackBits(std::span<const std::uint8_t> data);

// zlib-format data inflated; a broken stream fails the running test.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> data);

// A raster payload back into a plane line of `lineBytes`: the leading dots
// give the first byte (dots >> 3, doubled for 2-bit dots), the data is
// decoded by compression mode 0, 1 or 2 from there, the rest is zero.
std::vector<std::uint8_t> DecodeRaster(std::span<const std::uint8_t> payload, int mode,
                                       bool twoBitDots, std::size_t lineBytes);

}  // namespace rasterprep::testing
