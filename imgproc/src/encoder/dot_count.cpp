#include "encoder/dot_count.h"

#include <array>
#include <cstddef>
#include <limits>

namespace rasterprep {

namespace {

// Per byte value: its set bits.
constexpr std::array<std::uint8_t, 256> kSetBits = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned n = 0;
        for (unsigned v = b; v != 0; v >>= 1) n += v & 1;
        t[b] = static_cast<std::uint8_t>(n);
    }
    return t;
}();

// Per byte value: how many of its four 2-bit fields are 3, 2 and 1, packed
// into one word as large | medium << 16 | small << 32. Adding packed words
// adds the three counts at once; a lane gains at most 4 per byte, so 16-bit
// lanes hold the sum of kLaneBytes bytes before they must be unpacked.
constexpr std::uint64_t kLane = 16;
constexpr std::uint64_t kLaneMask = 0xFFFF;
constexpr std::size_t kLaneBytes = 0xFFFF / 4;

constexpr std::array<std::uint64_t, 256> kFieldCounts = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t count[4] = {0, 0, 0, 0};
        for (unsigned shift = 0; shift < 8; shift += 2) ++count[(b >> shift) & 3];
        t[b] = count[3] | count[2] << kLane | count[1] << (2 * kLane);
    }
    return t;
}();

// Sums table[b] over the line, eight bytes a step.
template <typename T, typename Table>
T SumTable(const std::uint8_t* p, std::size_t n, const Table& table) {
    T sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        sum += table[p[i]] + table[p[i + 1]] + table[p[i + 2]] + table[p[i + 3]] +
               table[p[i + 4]] + table[p[i + 5]] + table[p[i + 6]] + table[p[i + 7]];
    }
    for (; i < n; ++i) sum += table[p[i]];
    return sum;
}

std::int32_t SaturatingAdd(std::int32_t counter, std::uint64_t add) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint64_t base = counter < 0 ? 0 : static_cast<std::uint64_t>(counter);
    const std::uint64_t sum = base + (add > kMax ? kMax : add);
    return static_cast<std::int32_t>(sum > kMax ? kMax : sum);
}

}  // namespace

DotSizes CountTwoBitDots(std::span<const std::uint8_t> line) {
    DotSizes dots;
    const std::uint8_t* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const std::size_t chunk = left < kLaneBytes ? left : kLaneBytes;
        const std::uint64_t packed = SumTable<std::uint64_t>(p, chunk, kFieldCounts);
        dots.large += packed & kLaneMask;
        dots.medium += (packed >> kLane) & kLaneMask;
        dots.small += (packed >> (2 * kLane)) & kLaneMask;
        p += chunk;
        left -= chunk;
    }
    return dots;
}

DotSizes CountOneBitDots(std::span<const std::uint8_t> line) {
    DotSizes dots;
    dots.large = SumTable<std::uint64_t>(line.data(), line.size(), kSetBits);
    return dots;
}

void AddDots(DotCounters& counts, std::int32_t group, const DotSizes& dots) {
    const auto k = static_cast<std::size_t>(group) * 3;
    counts[k] = SaturatingAdd(counts[k], dots.large);
    counts[k + 1] = SaturatingAdd(counts[k + 1], dots.medium);
    counts[k + 2] = SaturatingAdd(counts[k + 2], dots.small);
}

}  // namespace rasterprep
