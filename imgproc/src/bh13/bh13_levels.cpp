#include "bh13/bh13_levels.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kFullInput = 0xFF00;

// (M x 1023 + 0xFF00 / 2) / 0xFF00 rounds halves up; 0xFF00 is even, so
// the half is exact in integers.
constexpr std::array<std::int16_t, 65536> MakeLevels() {
    std::array<std::int16_t, 65536> table{};
    for (std::int32_t m = 0; m < 65536; ++m) {
        const std::int32_t d = m >= kFullInput ? kBH13FullDot : (m * kBH13FullDot + kFullInput / 2) / kFullInput;
        table[static_cast<std::size_t>(m)] = static_cast<std::int16_t>(d);
    }
    return table;
}

}  // namespace

constinit const std::array<std::int16_t, 65536> BH13DotLevels = MakeLevels();

}  // namespace rasterprep
