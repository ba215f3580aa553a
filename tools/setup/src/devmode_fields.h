// The fields of a device mode's public part that the installer changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/printoem.h"

namespace drvsetup {

// A device mode at least this long holds the paper fields of the public
// part (the driver kit's layout), which the installer changes.
inline constexpr std::size_t kDevModeHeadBytes =
    offsetof(win::DEVMODEW, dmPaperWidth) + sizeof(win::DEVMODEW::dmPaperWidth);
static_assert(kDevModeHeadBytes == 84);

inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;

}  // namespace drvsetup
