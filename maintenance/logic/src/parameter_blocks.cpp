// Fields of the printer's stored parameter blocks that the procedures show.
#include "maintenance/readers.h"

namespace maintenance {
namespace {

constexpr std::size_t kAddressesOffset = 60;      // block 0x8011: IP, mask, gateway
constexpr std::size_t kVRatingsOffset = 432;      // block 0x8016: one byte per head
constexpr std::size_t kColorAlignmentOffset = 6;  // block 0x8013, colour heads
constexpr std::size_t kFfAlignmentOffset = 10;    // block 0x8013, FF heads
constexpr std::size_t kSecondValueDistance = 48;

std::uint32_t Big32(std::span<const std::uint8_t> data, std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 |
           std::uint32_t{data[at + 3]};
}

int BigSigned16(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]));
}

}  // namespace

int ReadNetworkBlock(std::span<const std::uint8_t> data, NetworkAddresses& out) {
    if (data.size() < kAddressesOffset + 12) return kInvalidResponse;
    out.ipAddress = Big32(data, kAddressesOffset);
    out.subnetMask = Big32(data, kAddressesOffset + 4);
    out.defaultGateway = Big32(data, kAddressesOffset + 8);
    return 0;
}

int ReadHeadVRatingBlock(std::span<const std::uint8_t> data, std::array<int, kHeadChoiceCount>& out) {
    if (data.size() < kVRatingsOffset + kHeadChoiceCount) return kInvalidResponse;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = data[kVRatingsOffset + i];
    return 0;
}

int ReadAlignmentBlock(std::span<const std::uint8_t> data, HeadChoice head, int& first, int& second) {
    const std::size_t at = HeadGroupOf(head) == 0 ? kColorAlignmentOffset : kFfAlignmentOffset;
    if (data.size() < at + kSecondValueDistance + 2) return kInvalidResponse;
    first = BigSigned16(data, at);
    second = BigSigned16(data, at + kSecondValueDistance);
    return 0;
}

}  // namespace maintenance
