/*
 * Finds the first start command and tests the byte 12 past its start against mask 0xE0; for
 * example, 0x34 & 0xE0 = 0x20 gives ".ymk8f".
 */
#include <algorithm>
#include <array>

#include "fileport_monitor.h"

namespace qz::fport {

std::string KeptExtension(std::span<const std::uint8_t> job) {
    static constexpr std::array<std::uint8_t, 5> kStart = {0x1B, '|', '1', '0', '@'};
    auto at = std::search(job.begin(), job.end(), kStart.begin(), kStart.end());
    std::size_t offset = static_cast<std::size_t>(at - job.begin()) + 12;
    if (at == job.end() || offset >= job.size()) return ".ymk8";
    return (job[offset] & 0xE0) != 0 ? ".ymk8f" : ".ymk8";
}

}  // namespace qz::fport
