#include "image_source.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/resources.h"

namespace qzrc {

namespace {

// A PNG starts with its 8-byte signature, then the IHDR chunk: length 13
// (4 bytes, big-endian), type "IHDR", width and height (4 bytes each,
// big-endian, not zero).
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kIhdrEnd = 8 + 4 + 4 + 8;

std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
           std::uint32_t{bytes[offset + 2]} << 8 | std::uint32_t{bytes[offset + 3]};
}

}  // namespace

std::optional<std::uint16_t> IdFromFileName(const std::filesystem::path& path, Diagnostics& diagnostics) {
    const std::string stem = path.stem().string();
    std::uint32_t id = 0;
    bool ok = !stem.empty() && stem.size() <= 5;
    for (const char c : stem) {
        ok = ok && c >= '0' && c <= '9';
        if (ok) {
            id = id * 10 + static_cast<std::uint32_t>(c - '0');
        }
    }
    if (!ok || id == 0 || id > 0xFFFF) {
        diagnostics.error(path, 0, "the file name must be the resource id (1 to 65535), as in 105" +
                                       path.extension().string());
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(id);
}

void AddPngResource(const std::filesystem::path& path, std::uint16_t type, ResourceSet& resources,
                    Diagnostics& diagnostics) {
    const auto id = IdFromFileName(path, diagnostics);
    if (!id) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(path, 0, "cannot read the file");
        return;
    }
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const bool signature = bytes.size() >= kIhdrEnd && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
    if (!signature || BigEndian32(bytes, 8) != 13 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR" ||
        BigEndian32(bytes, 16) == 0 || BigEndian32(bytes, 20) == 0) {
        diagnostics.error(path, 0, "not a PNG image");
        return;
    }
    resources[{type, *id, qz::res::kLanguageNeutral}] = std::move(bytes);
}

}  // namespace qzrc
