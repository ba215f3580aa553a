/*
 * Maps each channel to its plane-mask bit and builds a 256-entry table once, so the dot-size
 * filter costs one lookup per byte.
 */
#include "encoder/plane_masks.h"

namespace rasterprep {

namespace {

constexpr std::array<std::int32_t, 6> kChannelBits = {0x08, 0x04, 0x01, 0x02, 0x10, 0x20};

}  // namespace

bool PlaneMaskKeeps(std::int32_t planeMask, std::int32_t channel) {
    if (channel < 0 || channel >= static_cast<std::int32_t>(kChannelBits.size())) return false;
    return (planeMask & kChannelBits[static_cast<std::size_t>(channel)]) != 0;
}

// Field value v (1-3) stays when mask bit 1 << (v - 1) is set.
DotSizeFilter::DotSizeFilter(std::int32_t dotSizeMask) : table_{} {
    for (unsigned b = 0; b < 256; ++b) {
        unsigned out = 0;
        for (unsigned shift = 0; shift < 8; shift += 2) {
            const unsigned v = (b >> shift) & 3;
            // Example: mask 0x02 keeps only value 2, so byte 0xE4 (fields 3, 2, 1, 0) becomes
            // 0x20.
            if (v != 0 && (dotSizeMask & (1 << (v - 1))) != 0) out |= v << shift;
        }
        table_[b] = static_cast<std::uint8_t>(out);
    }
}

void DotSizeFilter::Apply(std::span<std::uint8_t> line) const {
    for (std::uint8_t& b : line) b = table_[b];
}

}  // namespace rasterprep
