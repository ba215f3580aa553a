/*
 * Loads a device-mode file whole and cuts out the driver's private block that follows its public
 * part. The public size is a 16-bit value at offset 68 and the driver-extra size a 16-bit value at
 * offset 70, both read in host byte order. The private block starts right after the public part
 * and runs for the extra size. ReadDevModeFile fills the byte vector that PrivateBlockOf then
 * checks.
 */
#include "hostcommon/devmode_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace hostcommon {

namespace {
constexpr std::size_t kSizeOffset = 68;
constexpr std::size_t kExtraOffset = 70;
constexpr std::size_t kHeaderSize = 12;

// Copies `width` bytes (2 or 4 here) into a zeroed 32-bit value; the caller must have checked that
// offset + width lies inside `b`.
std::uint32_t Read(const std::vector<std::uint8_t>& b, std::size_t offset, std::size_t width) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, width);
    return v;
}
}  // namespace

bool ReadDevModeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string PrivateBlockOf(const std::vector<std::uint8_t>& devmode, std::vector<std::uint8_t>& block) {
    block.clear();
    // This check keeps both 2-byte reads below inside the buffer.
    if (devmode.size() < kExtraOffset + 2) return "shorter than its public part";
    const std::size_t publicSize = Read(devmode, kSizeOffset, 2);
    const std::size_t extra = Read(devmode, kExtraOffset, 2);
    if (publicSize < kExtraOffset + 2) return "dmSize " + std::to_string(publicSize) + " is too small";
    if (devmode.size() < publicSize + extra)
        return "holds " + std::to_string(devmode.size()) + " bytes, dmSize + dmDriverExtra say " +
               std::to_string(publicSize + extra);
    // An extra area too short for the header is no fault; `block` is left empty.
    if (extra < kHeaderSize) return "";
    // In bounds: extra is at least 12 here and the buffer holds publicSize + extra bytes.
    const std::uint32_t claimed = Read(devmode, publicSize, 4);
    if (claimed > extra)
        return "its private block claims " + std::to_string(claimed) + " bytes, dmDriverExtra is " +
               std::to_string(extra);
    block.assign(devmode.begin() + static_cast<std::ptrdiff_t>(publicSize),
                 devmode.begin() + static_cast<std::ptrdiff_t>(publicSize + extra));
    return "";
}

}  // namespace hostcommon
