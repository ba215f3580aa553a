// Firmware packages are outside input: the check runs over any bytes, and
// every word and every part range of the components is read from the image
// as the sending would read them, checked or not.
#include <cstddef>
#include <cstdint>
#include <span>

#include "firmware/vfx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    const firmware::VfxCheck check = firmware::CheckVfxImage(image);
    std::uint32_t sink = check.computedCrc;
    for (std::uint64_t w = 0; w <= size / 4 + 1; ++w) sink ^= firmware::VfxWordAt(image, w);
    for (const firmware::FirmwareComponent& c : firmware::kFirmwareComponents) {
        sink ^= firmware::VfxWordAt(image, c.versionWord);
        const auto part =
            firmware::VfxBytesAt(image, firmware::VfxWordAt(image, c.offsetWord), firmware::VfxWordAt(image, c.sizeWord));
        if (part) sink ^= firmware::Crc16Genibus(*part);
    }
    // Ranges at the edges of the 64-bit sums.
    (void)firmware::VfxBytesAt(image, 0xFFFFFFFFFFFFFFFFu, 2);
    (void)firmware::VfxBytesAt(image, 1, 0xFFFFFFFFFFFFFFFFu);
    (void)firmware::VfxWordAt(image, 0x4000000000000000u);
    volatile std::uint32_t keep = sink;
    (void)keep;
    return 0;
}
