// Byte-order reads, the record word sum and hex text for the dumper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "joblang/joblang.h"

namespace jobdump {

// The byte-order loads are the job language's own.
using joblang::LoadBe16;
using joblang::LoadBe32;
using joblang::LoadLe32;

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
