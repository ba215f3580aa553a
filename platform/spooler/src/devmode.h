// The public part of a device mode: the 220-byte record a printer gets when
// it is added without one, and the checks a device mode given to the spooler
// must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "win/printoem.h"

namespace qz::spooler {

// The layout is the driver kit's public device mode.
using PublicDevMode = win::DEVMODEW;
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
