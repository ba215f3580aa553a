// The generator's own random numbers: splitmix64, fully specified here, so
// that the tables come out the same with every compiler and library (the
// standard distributions make no such promise).
#pragma once

#include <cstdint>
#include <vector>

namespace tablegen {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // Uniform in 0..n-1 (n > 0). Draws below 2^64 mod n are rejected, which
    // leaves a range that is a whole multiple of n.
    std::uint64_t Below(std::uint64_t n) {
        const std::uint64_t reject = (0 - n) % n;
        std::uint64_t r = Next();
        while (r < reject) r = Next();
        return r % n;
    }

    // Uniform in lo..hi inclusive.
    std::int32_t Between(std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
    }

    // Fisher-Yates, from the back (written out, so that it works on
    // std::vector<bool> too).
    template <typename T>
    void Shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = Below(i);
            const T held = items[i - 1];
            items[i - 1] = items[j];
            items[j] = held;
        }
    }

private:
    std::uint64_t state_;
};

}  // namespace tablegen
