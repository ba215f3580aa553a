// The public part of a device mode: the 220-byte record a printer gets when
// it is added without one, and the checks a device mode given to the spooler
// must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qz::spooler {

struct PublicDevMode {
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
    std::int16_t dmScale;
    std::int16_t dmCopies;
    std::int16_t dmDefaultSource;
    std::int16_t dmPrintQuality;
    std::int16_t dmColor;
    std::int16_t dmDuplex;
    std::int16_t dmYResolution;
    std::int16_t dmTTOption;
    std::int16_t dmCollate;
    char16_t dmFormName[32];
    std::uint16_t dmLogPixels;
    std::uint32_t dmBitsPerPel;
    std::uint32_t dmPelsWidth;
    std::uint32_t dmPelsHeight;
    std::uint32_t dmDisplayFlags;
    std::uint32_t dmDisplayFrequency;
    std::uint32_t dmICMMethod;
    std::uint32_t dmICMIntent;
    std::uint32_t dmMediaType;
    std::uint32_t dmDitherType;
    std::uint32_t dmReserved1;
    std::uint32_t dmReserved2;
    std::uint32_t dmPanningWidth;
    std::uint32_t dmPanningHeight;
};
static_assert(sizeof(PublicDevMode) == 220);
static_assert(offsetof(PublicDevMode, dmSpecVersion) == 64);
static_assert(offsetof(PublicDevMode, dmSize) == 68);
static_assert(offsetof(PublicDevMode, dmDriverExtra) == 70);
static_assert(offsetof(PublicDevMode, dmFields) == 72);
static_assert(offsetof(PublicDevMode, dmPaperSize) == 78);
static_assert(offsetof(PublicDevMode, dmFormName) == 102);
static_assert(offsetof(PublicDevMode, dmBitsPerPel) == 168);
static_assert(offsetof(PublicDevMode, dmPanningHeight) == 216);

inline constexpr std::uint16_t kDevModeSpecVersion = 0x0401;

// A 220-byte device mode naming `printer` (cut to 31 units), no driver extra.
std::vector<std::uint8_t> DefaultDevMode(std::u16string_view printer);

// True when `bytes` hold a device mode whose dmSize and dmDriverExtra fit
// them.
bool IsValidDevMode(const std::vector<std::uint8_t>& bytes);

}  // namespace qz::spooler
