/*
 * Checks Crc16Genibus against two independent reference forms: a shift-and-XOR byte-wise update
 * and a bit-at-a-time polynomial loop. It first uses fixed inputs with known results, then a
 * pseudo-random mebibyte and its first 65 prefixes. Both references start from 0xFFFF and invert
 * at the end, so the empty input comes out as 0x0000.
 */
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "firmware/vfx.h"

namespace firmware {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The byte-wise update as the package format describes it.
std::uint16_t ByteWiseCrc(const Bytes& bytes) {
    unsigned crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        // Swaps the register's two bytes. The mask is needed because unsigned is wider than 16
        // bits, and the left shift would otherwise keep bits above bit 15.
        crc = ((crc >> 8) | (crc << 8)) & 0xFFFF;
        crc ^= b;
        crc ^= (crc & 0xFF) >> 4;
        crc ^= (crc << 12) & 0xFFFF;
        crc ^= ((crc & 0xFF) << 5) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

// The definition bit by bit: polynomial 0x1021, initial 0xFFFF, no
// reflection, final XOR 0xFFFF.
std::uint16_t BitWiseCrc(const Bytes& bytes) {
    unsigned crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= unsigned{b} << 8;
        // For each bit, shift left and XOR in the polynomial when the bit shifted out was set;
        // masking keeps the register at 16 bits.
        for (int bit = 0; bit < 8; ++bit) crc = ((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

TEST(Crc16GenibusTest, KnownValues) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const struct {
        Bytes input;
        std::uint16_t crc;
    } cases[] = {
        {Text("123456789"), 0xD64E}, {{}, 0x0000},           {{0x00}, 0x1E0F},
        {Text("A"), 0x46EA},         {all, 0xC042},          {{0xFF, 0xFF, 0xFF, 0xFF}, 0xE2F0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crc16Genibus(c.input), c.crc) << c.input.size();
        EXPECT_EQ(ByteWiseCrc(c.input), c.crc) << c.input.size();
        EXPECT_EQ(BitWiseCrc(c.input), c.crc) << c.input.size();
    }
}

TEST(Crc16GenibusTest, TableFormAgreesWithBothReferencesOnAMebibyte) {
    Bytes bytes(std::size_t{1} << 20);
    // A fixed seed makes the mebibyte the same on every run, so a failure can be reproduced.
    std::mt19937 random(42);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::uint16_t crc = Crc16Genibus(bytes);
    EXPECT_EQ(crc, BitWiseCrc(bytes));
    EXPECT_EQ(crc, ByteWiseCrc(bytes));
    // Every prefix length up to 64 bytes, so no tail handling hides.
    for (std::size_t n = 0; n <= 64; ++n) {
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Crc16Genibus(prefix), ByteWiseCrc(prefix)) << n;
    }
}

}  // namespace
}  // namespace firmware
