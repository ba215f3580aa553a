// Types of registry values, shared by the registry and by the device
// properties that report a registry type (SetupDiGetDeviceRegistryProperty,
// custom device properties). Any other number is kept as it stands.
#pragma once

#include <cstdint>

namespace win {

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

}  // namespace win
