// Seeds for the random choices the layer makes (the first number tried for a
// temporary file name): from the host's random device, unless a test fixed
// them with ScopedRandomSeed so that the choices are known.
#pragma once

#include <cstdint>

namespace qz {

std::uint32_t RandomSeed();

// Makes every RandomSeed() return `seed` until destroyed, then restores what
// was in force. Overrides nest; destroy them in reverse order.
class ScopedRandomSeed {
public:
    explicit ScopedRandomSeed(std::uint32_t seed);
    ~ScopedRandomSeed();
    ScopedRandomSeed(const ScopedRandomSeed&) = delete;
    ScopedRandomSeed& operator=(const ScopedRandomSeed&) = delete;

private:
    std::uint64_t previous_;
};

}  // namespace qz
