// Verify mode's checksum: the word sum of a record and the checksum command
// that carries it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "joblang/joblang.h"

namespace rasterprep {

// The 32-bit sum, wrapping, of bytes read as big-endian words: byte i of the
// record adds its value shifted left by 24, 16, 8 or 0 bits for i % 4 = 0, 1,
// 2, 3, so a last partial word counts as if padded with zeros.
//
// A record handed over in pieces is summed piece by piece: `offset` is the
// position of the piece's first byte inside the record.
std::uint32_t WordSum(std::span<const std::uint8_t> bytes, std::size_t offset = 0);

// "##", 0x0031, length 8, BE32 running number, BE32 word sum.
std::array<std::uint8_t, joblang::kChecksumRecordSize> BuildChecksumRecord(std::uint32_t number,
                                                                           std::uint32_t sum);

}  // namespace rasterprep
