// The check's steps over a package image, and the readers over an image.
// Offsets and lengths come from the file, so every sum is taken in 64 bits
// where 32-bit fields cannot wrap it.
#include <cstdio>

#include "firmware/vfx.h"
#include "joblang/joblang.h"

namespace firmware {

std::string FormatVersionText(FirmwareVersion version) {
    char text[16];
    std::snprintf(text, sizeof text, "%01x.%02x.%04x", static_cast<unsigned>(version >> 24),
                  static_cast<unsigned>((version >> 16) & 0xFF), static_cast<unsigned>(version & 0xFFFF));
    return text;
}

std::uint32_t VfxWordAt(std::span<const std::uint8_t> image, std::uint64_t index) {
    if (index > image.size() / 4) return 0;
    const std::uint64_t at = 4 * index;
    if (at + 4 > image.size()) return 0;
    return joblang::LoadBe32(image.data() + at);
}

std::optional<std::span<const std::uint8_t>> VfxBytesAt(std::span<const std::uint8_t> image,
                                                        std::uint64_t offset, std::uint64_t size) {
    if (size == 0) return std::span<const std::uint8_t>();
    if (offset > image.size() || size > image.size() - offset) return std::nullopt;
    return image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

VfxCheck CheckVfxImage(std::span<const std::uint8_t> image) {
    VfxCheck result;
    auto fail = [&](VfxStep step) {
        result.failedStep = step;
        return result;
    };

    // Model code: bytes beyond the end count as zero.
    for (std::size_t i = 0; i < vfx::kModelLength; ++i) {
        const std::size_t at = vfx::kModelOffset + i;
        const std::uint8_t stored = at < image.size() ? image[at] : 0;
        if (static_cast<std::uint8_t>(~stored) != static_cast<std::uint8_t>(vfx::kModelCode[i])) {
            return fail(VfxStep::kModel);
        }
    }
    if (image.size() < vfx::kFormatOffset + 2 || joblang::LoadBe16(image.data() + vfx::kFormatOffset) != vfx::kFormat) {
        return fail(VfxStep::kFormat);
    }
    const std::uint32_t length = VfxWordAt(image, vfx::kAreaLengthWord);
    if (length >= image.size()) return fail(VfxStep::kLength);
    result.storedCrc = static_cast<std::uint16_t>(VfxWordAt(image, vfx::kCrcWord) >> 16);
    const std::uint32_t offset = VfxWordAt(image, vfx::kAreaOffsetWord);
    const auto area = VfxBytesAt(image, offset, length);
    if (!area) return fail(VfxStep::kAreaRead);
    result.computedCrc = Crc16Genibus(*area);
    if (result.computedCrc != result.storedCrc) return fail(VfxStep::kCrc);
    return result;
}

}  // namespace firmware
