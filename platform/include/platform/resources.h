// Resources compiled into a module: string tables now, further types later.
//
// The resource compiler `qzrc` turns a module's sources into a generated C++
// source holding the module's resource data and its descriptor. Both have
// hidden visibility, so every shared library and program reaches its own
// resources even when several modules use the same ids: with default
// visibility the dynamic linker would bind every module's ThisModule() to the
// first definition loaded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qz::res {

inline constexpr std::uint16_t RT_STRING = 6;

inline constexpr std::uint16_t kLanguageNeutral = 0;
inline constexpr std::uint16_t kDefaultLanguage = 1033;

// One resource: its type, id and language, and its bytes.
struct Resource {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t language;
    const unsigned char* data;
    std::size_t size;
};

// A module's resources and the language its texts are loaded in, which the
// module's application object sets at start-up.
class Module {
public:
    constexpr explicit Module(std::span<const Resource> resources) noexcept
        : resources_(resources) {}
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    std::span<const Resource> resources() const noexcept { return resources_; }

    std::uint16_t language() const noexcept { return language_.load(std::memory_order_relaxed); }
    void setLanguage(std::uint16_t language) noexcept {
        language_.store(language, std::memory_order_relaxed);
    }

private:
    std::span<const Resource> resources_;
    std::atomic<std::uint16_t> language_{kDefaultLanguage};
};

// The calling module's own descriptor. Defined by the source that qzrc
// generates for the module (CMake: qz_add_resources).
[[gnu::visibility("hidden")]] Module& ThisModule();

// The bytes of the resource of exactly this type, id and language; no
// fallback to another language. std::nullopt when the module has none.
std::optional<std::span<const std::byte>> FindResource(const Module& module, std::uint16_t type,
                                                       std::uint16_t id, std::uint16_t language);

// ---- RT_STRING blocks -------------------------------------------------------
// String id N lies in block N / 16 + 1 at entry N % 16. A block is its 16
// entries in order, each a 16-bit little-endian length followed by that many
// UTF-16LE units, without terminator; an empty entry has length 0.
inline constexpr unsigned kStringsPerBlock = 16;

// The block id of string `id`, or std::nullopt when it exceeds the 16-bit
// resource id range (ids above 1048559 = 65534 * 16 + 15).
constexpr std::optional<std::uint16_t> StringBlockId(std::uint32_t id) noexcept {
    const std::uint32_t block = id / kStringsPerBlock + 1;
    if (block > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(block);
}
constexpr unsigned StringBlockEntry(std::uint32_t id) noexcept { return id % kStringsPerBlock; }

// Lays out a block of 16 entries. Throws std::length_error for an entry of
// more than 65535 units, which its length field cannot hold.
std::vector<unsigned char> EncodeStringBlock(std::span<const std::u16string, kStringsPerBlock> entries);

// Entry `entry` (0-15) of a block, empty when its length is 0; std::nullopt
// when the block ends before the entry does.
std::optional<std::u16string> DecodeStringBlockEntry(std::span<const std::byte> block, unsigned entry);

}  // namespace qz::res
