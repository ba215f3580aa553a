// The diagnostic masks of the print record: which channels are printed and
// which dot sizes are kept. Channels 6 and 7 are never masked.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace rasterprep {

// Whether the masks touch channel `channel` at all.
constexpr bool MaskableChannel(std::int32_t channel) { return channel != 6 && channel != 7; }

// With a non-zero plane mask, whether channel `channel` is printed: bit 0x01
// cyan (2), 0x02 magenta (3), 0x04 yellow (1), 0x08 black (0), 0x10 channel
// 4, 0x20 channel 5. Any other channel has no bit and is not printed.
bool PlaneMaskKeeps(std::int32_t planeMask, std::int32_t channel);

// The dot-size mask: every 2-bit field of a line (most significant first)
// whose value is 1, 2 or 3 stays only when bit 0x01, 0x02 or 0x04 of the
// mask is set, else it becomes 0. Built once per encoder.
class DotSizeFilter {
public:
    explicit DotSizeFilter(std::int32_t dotSizeMask);

    void Apply(std::span<std::uint8_t> line) const;

private:
    std::array<std::uint8_t, 256> table_;  // what each byte value becomes
};

}  // namespace rasterprep
