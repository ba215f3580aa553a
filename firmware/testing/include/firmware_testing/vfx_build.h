// Synthetic firmware packages. Real packages are the maker's data; these are
// laid out by our own rule, which the check and the readers do not depend on:
//
//   0 .. 1023       header: format at 114, complemented model code at 116,
//                   the area, CRC, version, offset and size words
//   1024 ..         the six parts in component order, each starting on a
//                   multiple of 4
//   part start      a 12-byte tag: "QZFW", part id, 3 zero bytes, the
//                   component's version (big-endian); then seeded filler
//   checked area    from 1024 to the end of the last part, so its length is
//                   below the file's size
//
// Every field can be overridden; the overrides of `words` and `bytes` come
// last and never refresh the CRC, so a test can break any field alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firmware/vfx.h"

namespace firmware::testing {

inline constexpr std::size_t kHeaderSize = 1024;
inline constexpr std::size_t kPartAlignment = 4;
inline constexpr std::size_t kPartTagSize = 12;
inline constexpr char kPartTagMark[] = "QZFW";

struct VfxRecipe {
    // Per component, in the fixed order.
    std::array<FirmwareVersion, kComponentCount> versions = {0x01000000, 0x01000000, 0x01000000,
                                                             0x01000000, 0x01000000, 0x01000000};
    std::array<std::size_t, kComponentCount> partSizes = {4096, 2048, 1024, 1024, 2048, 1024};
    std::uint64_t seed = 1;  // of the filler

    // Written complemented at 116 (at most 7 bytes).
    std::string modelCode = vfx::kModelCode;
    std::uint16_t format = vfx::kFormat;
    // Default: from 1024 to the end of the last part.
    std::optional<std::uint32_t> areaOffset;
    std::optional<std::uint32_t> areaLength;
    // Word 96 whole; default: the area's CRC in the high half when the area
    // lies inside the parts, else 0.
    std::optional<std::uint32_t> crcWord;
    // Appended after the last part, outside the checked area.
    std::vector<std::uint8_t> trailing;

    // Applied last, words first; a range past the end grows the file.
    std::map<std::uint32_t, std::uint32_t> words;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> bytes;
    // Cut or zero-extended to this size at the very end.
    std::optional<std::size_t> fileSize;
};

std::vector<std::uint8_t> BuildVfx(const VfxRecipe& recipe);

// Writes the bytes to a file; false when it cannot.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace firmware::testing
