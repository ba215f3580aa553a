// CRC-16/GENIBUS by tables, eight bytes a step ("slicing"): table k holds
// the register contribution of a byte followed by k zero bytes, so the
// register's two bytes are folded into the first two bytes of a block and
// the eight contributions are XORed. Table 0 is the byte-wise update of the
// check's algorithm from a zero register; the tests hold this form against
// the byte-wise and the bit-by-bit definitions.
#include <array>

#include "firmware/vfx.h"

namespace firmware {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;
constexpr std::uint16_t kInitial = 0xFFFF;
constexpr std::uint16_t kFinalXor = 0xFFFF;
constexpr std::size_t kSlices = 8;

using Tables = std::array<std::array<std::uint16_t, 256>, kSlices>;

constexpr Tables MakeTables() {
    Tables t{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ kPolynomial) : (crc << 1);
        t[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < kSlices; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const unsigned prev = t[k - 1][byte];
            t[k][byte] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    }
    return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t Crc16Genibus(std::span<const std::uint8_t> bytes) {
    unsigned crc = kInitial;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= kSlices; n -= kSlices, p += kSlices) {
        crc = kTables[7][p[0] ^ (crc >> 8)] ^ kTables[6][p[1] ^ (crc & 0xFF)] ^ kTables[5][p[2]] ^
              kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    }
    for (; n != 0; --n, ++p) crc = ((crc << 8) & 0xFFFF) ^ kTables[0][(crc >> 8) ^ *p];
    return static_cast<std::uint16_t>(crc ^ kFinalXor);
}

}  // namespace firmware
