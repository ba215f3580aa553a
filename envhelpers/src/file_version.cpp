// The packed file version of a file's version record.
#include "envhelpers/envhelpers.h"
#include "platform/fileversion.h"
#include "platform/root.h"

namespace envhelpers {

std::uint32_t GetFileVersionPacked(std::u16string_view path) {
    const auto version = qz::ReadFileVersion(qz::OsPath(path));
    if (!version) return 0;
    // Each part cut to its low 8 bits: build 300 packs as 44.
    return std::uint32_t{static_cast<std::uint8_t>(version->major)} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(version->minor)} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(version->build)} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(version->revision)};
}

}  // namespace envhelpers
