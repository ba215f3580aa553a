#include "platform/random_seed.h"

#include <atomic>
#include <random>

namespace qz {
namespace {

// The fixed seed in the low 32 bits, with kFixed set; 0: none.
constexpr std::uint64_t kFixed = std::uint64_t{1} << 32;
std::atomic<std::uint64_t> gFixed{0};

}  // namespace

std::uint32_t RandomSeed() {
    const std::uint64_t fixed = gFixed.load();
    if ((fixed & kFixed) != 0) return static_cast<std::uint32_t>(fixed);
    std::random_device device;
    return device();
}

ScopedRandomSeed::ScopedRandomSeed(std::uint32_t seed) : previous_(gFixed.exchange(kFixed | seed)) {}

ScopedRandomSeed::~ScopedRandomSeed() { gFixed.store(previous_); }

}  // namespace qz
