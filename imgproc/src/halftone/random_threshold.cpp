#include "halftone/random_threshold.h"

#include <mutex>

namespace rasterprep {

namespace {

struct SharedXoshiro {
    std::mutex lock;
    XoshiroState words = kXoshiroInitial;
};

SharedXoshiro& Shared() {
    static SharedXoshiro shared;
    return shared;
}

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

void RandomThresholdLine(const RandomThresholdState& state, const std::uint16_t* const* in,
                         std::uint8_t* const* out, std::int32_t width, std::int32_t first,
                         std::int32_t last) {
    SharedXoshiro& shared = Shared();
    for (std::int32_t c = first; c <= last; ++c) {
        // One lock per channel line: the words are loaded, run on and stored
        // back whole, so concurrent callers never draw the same numbers.
        const std::lock_guard<std::mutex> hold(shared.lock);
        XoshiroState words = shared.words;
        if (state.doubleWidth != 0) {
            DoubleWidthLine(words, in[c], out[c], width);
        } else {
            SingleWidthLine(words, in[c], out[c], width);
        }
        shared.words = words;
    }
}

XoshiroState CurrentXoshiroState() {
    SharedXoshiro& shared = Shared();
    const std::lock_guard<std::mutex> hold(shared.lock);
    return shared.words;
}

void ResetXoshiroStateForTesting() {
    SharedXoshiro& shared = Shared();
    const std::lock_guard<std::mutex> hold(shared.lock);
    shared.words = kXoshiroInitial;
}

}  // namespace rasterprep
