// Byte-order reads, the record word sum and hex text for the dumper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace jobdump {

inline std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

inline std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
           std::uint32_t{p[0]};
}

// The record read as big-endian 32-bit words and summed modulo 2^32; a last,
// partial word counts as if padded with zero bytes.
inline std::uint32_t WordSum(std::span<const std::uint8_t> record) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        sum += std::uint32_t{record[i]} << (24 - 8 * (i % 4));
    }
    return sum;
}

// Lower-case hex digits, no separators.
inline void AppendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
}

}  // namespace jobdump
