#include "halftone/random_threshold.h"

namespace rasterprep {

namespace {

// A bijective 64-bit mix (the finaliser of splitmix64) that keeps 0 at 0:
// every input bit moves about half the output bits.
constexpr std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

constexpr std::uint64_t Pair(std::uint32_t low, std::uint32_t high) {
    return std::uint64_t{high} << 32 | low;
}

// A generator is seeded with the initial words XORed with a = Mix(key) (into
// s0, s1) and b = Mix(a) (into s2, s3). All-zero words, on which xoshiro
// draws zeros for good, would need a to be the initial s0, s1 and so b =
// Mix(a) to be the initial s2, s3: it is not, so no key gives them.
static_assert(Mix(Pair(kXoshiroInitial.s0, kXoshiroInitial.s1)) !=
              Pair(kXoshiroInitial.s2, kXoshiroInitial.s3));

// Both thresholds are 14 bits of the same draw: the low 14 for the first dot,
// the top 14 for the second dot of a doubled pixel.
inline std::uint32_t FirstDot(std::uint32_t level, std::uint32_t r) {
    return level > (r & 0x3FFFu) ? 1u : 0u;
}
inline std::uint32_t SecondDot(std::uint32_t level, std::uint32_t r) {
    return level > (r >> 18) ? 1u : 0u;
}

void SingleWidthLine(XoshiroState& words, const std::uint16_t* levels, std::uint8_t* out,
                     std::int32_t width) {
    std::int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
        std::uint32_t byte = 0;
        for (std::int32_t j = 0; j < 8; ++j)
            byte = (byte << 1) | FirstDot(levels[i + j], XoshiroNext(words));
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (i < width) {
        const std::int32_t rest = width - i;
        std::uint32_t byte = 0;
        for (std::int32_t j = 0; j < rest; ++j)
            byte = (byte << 1) | FirstDot(levels[i + j], XoshiroNext(words));
        *out = static_cast<std::uint8_t>(byte << (8 - rest));
    }
}

void DoubleWidthLine(XoshiroState& words, const std::uint16_t* levels, std::uint8_t* out,
                     std::int32_t width) {
    std::int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        std::uint32_t byte = 0;
        for (std::int32_t j = 0; j < 4; ++j) {
            const std::uint32_t r = XoshiroNext(words);
            byte = (byte << 2) | (FirstDot(levels[i + j], r) << 1) | SecondDot(levels[i + j], r);
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
    if (i < width) {
        const std::int32_t rest = width - i;
        std::uint32_t byte = 0;
        for (std::int32_t j = 0; j < rest; ++j) {
            const std::uint32_t r = XoshiroNext(words);
            byte = (byte << 2) | (FirstDot(levels[i + j], r) << 1) | SecondDot(levels[i + j], r);
        }
        *out = static_cast<std::uint8_t>(byte << (8 - 2 * rest));
    }
}

}  // namespace

XoshiroState RandomThresholdGenerator(std::int32_t channel, std::int64_t line) {
    // Line and channel make one key, line-major; channels are below 8.
    static_assert(kHalftoneMaxPlanes <= 8);
    const std::uint64_t key =
        static_cast<std::uint64_t>(line) * 8u + static_cast<std::uint64_t>(channel);
    const std::uint64_t a = Mix(key);
    const std::uint64_t b = Mix(a);
    XoshiroState words = kXoshiroInitial;
    words.s0 ^= static_cast<std::uint32_t>(a);
    words.s1 ^= static_cast<std::uint32_t>(a >> 32);
    words.s2 ^= static_cast<std::uint32_t>(b);
    words.s3 ^= static_cast<std::uint32_t>(b >> 32);
    return words;
}

void RandomThresholdLine(RandomThresholdState& state, const std::uint16_t* const* in,
                         std::uint8_t* const* out, std::int32_t width, std::int32_t first,
                         std::int32_t last) {
    for (std::int32_t c = first; c <= last; ++c) {
        std::int64_t& line = state.lines[static_cast<std::size_t>(c)];
        XoshiroState words = RandomThresholdGenerator(c, line++);
        if (state.doubleWidth != 0) {
            DoubleWidthLine(words, in[c], out[c], width);
        } else {
            SingleWidthLine(words, in[c], out[c], width);
        }
    }
}

void RandomThresholdSkipLine(RandomThresholdState& state, std::int32_t first, std::int32_t last) {
    for (std::int32_t c = first; c <= last; ++c) ++state.lines[static_cast<std::size_t>(c)];
}

void ResetRandomThreshold(RandomThresholdState& state) { state.lines.fill(0); }

}  // namespace rasterprep
