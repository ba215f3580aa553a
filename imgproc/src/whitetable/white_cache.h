// The per-colour cache of the white table: one 16-bit entry for every 24-bit
// colour, so that each colour's percentage is worked out once per job.
//
// An entry holds the known flag and the percentage together in one atomic
// 16-bit value. A reader therefore sees either "unknown" or the whole entry,
// never a flag without its percentage, and relaxed ordering is enough: there
// is no other data that the entry publishes. Threads that fill the same entry
// at the same time store the same value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rasterprep {

class WhitePercentCache {
public:
    static constexpr std::uint32_t kEntries = 1u << 24;

    // Index of a colour: blue x 65536 + green x 256 + red.
    static constexpr std::uint32_t IndexOf(std::uint8_t red, std::uint8_t green,
                                           std::uint8_t blue) {
        return (std::uint32_t{blue} << 16) | (std::uint32_t{green} << 8) | red;
    }

    // Makes the entries, all unknown. False when the memory cannot be had.
    bool Allocate();
    bool Allocated() const { return entries_ != nullptr; }

    // The percentage stored for `index`, or -1 when it is not known yet.
    int Find(std::uint32_t index) const {
        const std::uint16_t entry =
            std::atomic_ref<std::uint16_t>(entries_[index]).load(std::memory_order_relaxed);
        return (entry & kKnown) != 0 ? (entry & 0xFF) : -1;
    }

    void Store(std::uint32_t index, std::uint8_t percent) {
        std::atomic_ref<std::uint16_t>(entries_[index])
            .store(static_cast<std::uint16_t>(kKnown | percent), std::memory_order_relaxed);
    }

private:
    static constexpr std::uint16_t kKnown = 0x100;
    static_assert(std::atomic_ref<std::uint16_t>::is_always_lock_free);
    static_assert(std::atomic_ref<std::uint16_t>::required_alignment <= alignof(std::max_align_t));

    struct Unmapper {
        void operator()(std::uint16_t* entries) const;
    };
    std::unique_ptr<std::uint16_t[], Unmapper> entries_;
};

}  // namespace rasterprep
