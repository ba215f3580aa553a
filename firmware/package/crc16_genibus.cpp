// CRC-16/GENIBUS by a 256-entry table, one lookup a byte. The table is the
// byte-wise update of the check's algorithm applied to each byte value from
// a zero register, so both forms agree on every input (the tests hold them
// against each other and against the bit-by-bit definition).
#include <array>

#include "firmware/vfx.h"

namespace firmware {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;
constexpr std::uint16_t kInitial = 0xFFFF;
constexpr std::uint16_t kFinalXor = 0xFFFF;

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ kPolynomial) : (crc << 1);
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t Crc16Genibus(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = kInitial;
    for (const std::uint8_t b : bytes) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[static_cast<std::uint8_t>((crc >> 8) ^ b)]);
    }
    return static_cast<std::uint16_t>(crc ^ kFinalXor);
}

}  // namespace firmware
