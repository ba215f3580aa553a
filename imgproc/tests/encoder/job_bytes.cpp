/*
 * Reads an encoder's output stream back for the tests. ParseRecords splits it into sharp-command
 * records, each with an 8-byte header of "##", a big-endian 16-bit code and a big-endian 32-bit
 * payload length, and pads it to a multiple of four bytes. DecodeRaster rebuilds a plane line from
 * a raster payload by compression mode, using UnpackBits or Inflate. Malformed input is reported
 * as a gtest failure in the running test, and decoding stops at the first fault.
 */
#include "job_bytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace rasterprep::testing {

std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::vector<JobRecord> ParseRecords(const std::vector<std::uint8_t>& bytes) {
    std::vector<JobRecord> records;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A header needs 8 bytes and must start with "##".
        if (bytes.size() - pos < 8 || bytes[pos] != '#' || bytes[pos + 1] != '#') {
            ADD_FAILURE() << "no sharp command at byte " << pos;
            break;
        }
        const std::uint8_t* h = bytes.data() + pos;
        const std::size_t length = static_cast<std::size_t>(h[4]) << 24 |
                                   static_cast<std::size_t>(h[5]) << 16 |
                                   static_cast<std::size_t>(h[6]) << 8 | h[7];
        // The subtraction cannot go below zero because of the check above, so a huge length is
        // caught without overflow.
        if (bytes.size() - pos - 8 < length) {
            ADD_FAILURE() << "record at byte " << pos << " runs past the stream";
            break;
        }
        JobRecord r;
        r.code = Be16(h + 2);
        r.payload.assign(h + 8, h + 8 + length);
        records.push_back(std::move(r));
        // Rounds the record up to four bytes: a payload of 5 makes 13 bytes, so the next record
        // starts 16 bytes on.
        pos += (8 + length + 3) / 4 * 4;
    }
    return records;
}

std::vector<std::uint16_t> Codes(const std::vector<JobRecord>& records) {
    std::vector<std::uint16_t> codes;
    for (const JobRecord& r : records) codes.push_back(r.code);
    return codes;
}

std::vector<std::uint8_t> UnpackBits(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    std::size_t left = data.size();
    while (left > 0) {
        const std::uint8_t c = data[i++];
        if (c >= 0x80) {
            if (left < 2) break;
            // A control of 0xFE repeats the byte 3 times and 0x81 repeats it 128 times; each
            // repeat record uses two input bytes.
            out.insert(out.end(), 257u - c, data[i++]);
            left -= 2;
        } else {
            const std::size_t n = c + 1u;
            // A literal needs its control byte plus n data bytes left.
            if (left < n + 1) {
                ADD_FAILURE() << "literal run past the data";
                break;
            }
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + n));
            i += n;
            left -= n + 1;
        }
    }
    return out;
}

std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> data) {
    // Output is capped at 1 MiB; a larger result makes uncompress fail and so fails the test.
    std::vector<std::uint8_t> out(1 << 20);
    uLongf size = static_cast<uLongf>(out.size());
    const int status = uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
    EXPECT_EQ(status, Z_OK) << "inflate failed";
    // uncompress sets size to the bytes actually produced.
    out.resize(status == Z_OK ? size : 0);
    return out;
}

std::vector<std::uint8_t> DecodeRaster(std::span<const std::uint8_t> payload, int mode,
                                       bool twoBitDots, std::size_t lineBytes) {
    std::vector<std::uint8_t> line(lineBytes, 0);
    if (payload.size() < 4) {
        ADD_FAILURE() << "raster payload shorter than its dot counts";
        return line;
    }
    // The first 16-bit count is in dots, and dots >> 3 gives the byte: 40 dots start at byte 5, or
    // byte 10 with 2-bit dots. The data begins after 4 bytes of counts.
    std::size_t first = Be16(payload.data()) >> 3;
    if (twoBitDots) first *= 2;
    const auto data = payload.subspan(4);
    std::vector<std::uint8_t> bytes;
    switch (mode) {
    case 0: bytes.assign(data.begin(), data.end()); break;
    case 1: bytes = UnpackBits(data); break;
    case 2: bytes = Inflate(data); break;
    default: ADD_FAILURE() << "compression mode " << mode; break;
    }
    // The decoded bytes must fit between the first byte and the line end.
    if (first + bytes.size() > lineBytes) {
        ADD_FAILURE() << "raster data runs past the line: " << first << " + " << bytes.size();
        return line;
    }
    std::copy(bytes.begin(), bytes.end(), line.begin() + static_cast<std::ptrdiff_t>(first));
    return line;
}

}  // namespace rasterprep::testing
