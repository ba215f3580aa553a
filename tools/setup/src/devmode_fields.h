// The fields of a device mode's public part that the installer changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drvsetup {

// The head of the public part, as far as the paper fields.
struct DevModeHead {
    char16_t dmDeviceName[32];
    std::uint16_t dmSpecVersion;
    std::uint16_t dmDriverVersion;
    std::uint16_t dmSize;
    std::uint16_t dmDriverExtra;
    std::uint32_t dmFields;
    std::int16_t dmOrientation;
    std::int16_t dmPaperSize;
    std::int16_t dmPaperLength;
    std::int16_t dmPaperWidth;
};
static_assert(sizeof(DevModeHead) == 84);
static_assert(offsetof(DevModeHead, dmSize) == 68);
static_assert(offsetof(DevModeHead, dmFields) == 72);
static_assert(offsetof(DevModeHead, dmPaperSize) == 78);
static_assert(offsetof(DevModeHead, dmPaperLength) == 80);
static_assert(offsetof(DevModeHead, dmPaperWidth) == 82);

inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;

}  // namespace drvsetup
