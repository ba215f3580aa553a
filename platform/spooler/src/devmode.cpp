/*
 * Builds the default device mode and checks the size fields of a given one, both over raw byte
 * vectors laid out as PublicDevMode, whose header offsets devmode.h pins with static_asserts.
 */
#include "devmode.h"

#include <algorithm>
#include <cstring>

namespace qz::spooler {

std::vector<std::uint8_t> DefaultDevMode(std::u16string_view printer) {
    PublicDevMode dm{};
    // dm is value-initialised, so a name cut to 31 units still ends in a zero unit of the 32-unit
    // field at offset 0.
    std::size_t n = std::min<std::size_t>(printer.size(), 31);
    std::copy_n(printer.begin(), n, dm.dmDeviceName);
    dm.dmSpecVersion = kDevModeSpecVersion;
    dm.dmSize = sizeof(PublicDevMode);
    dm.dmDriverExtra = 0;
    std::vector<std::uint8_t> bytes(sizeof dm);
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
}

bool IsValidDevMode(const std::vector<std::uint8_t>& bytes) {
    // 72 + 4 = 76 bytes: enough to read dmSize and dmDriverExtra, and the least a dmSize may
    // claim.
    constexpr std::size_t kHeader = offsetof(PublicDevMode, dmFields) + 4;
    if (bytes.size() < kHeader) return false;
    // Both fields are read little-endian from their fixed offsets; e.g. dmSize 220 with
    // dmDriverExtra 16 needs at least 236 bytes.
    std::uint16_t size = static_cast<std::uint16_t>(bytes[68] | bytes[69] << 8);
    std::uint16_t extra = static_cast<std::uint16_t>(bytes[70] | bytes[71] << 8);
    return size >= kHeader && std::size_t{size} + extra <= bytes.size();
}

}  // namespace qz::spooler
