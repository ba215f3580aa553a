// Records of the device-installation interface (device information sets,
// device interfaces, properties) that cross into the caller's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com.h"
#include "win/regtypes.h"  // REG_SZ of string properties

namespace win {

using DEVPROPID = std::uint32_t;
using DEVPROPTYPE = std::uint32_t;

struct DEVPROPKEY {
    GUID fmtid;
    DEVPROPID pid;
};
static_assert(sizeof(DEVPROPKEY) == 20, "DEVPROPKEY is 20 bytes");

inline constexpr DEVPROPTYPE DEVPROP_TYPE_EMPTY = 0x00;
inline constexpr DEVPROPTYPE DEVPROP_TYPE_UINT32 = 0x07;
inline constexpr DEVPROPTYPE DEVPROP_TYPE_BOOLEAN = 0x11;  // one byte: 0 or 0xFF
inline constexpr DEVPROPTYPE DEVPROP_TYPE_STRING = 0x12;   // zero-terminated UTF-16
inline constexpr std::uint8_t DEVPROP_TRUE = 0xFF;
inline constexpr std::uint8_t DEVPROP_FALSE = 0x00;

struct SP_DEVINFO_DATA {
    std::uint32_t cbSize;  // sizeof(SP_DEVINFO_DATA), set by the caller
    GUID ClassGuid;
    std::uint32_t DevInst;
    std::uintptr_t Reserved;
};
static_assert(sizeof(SP_DEVINFO_DATA) == 32, "SP_DEVINFO_DATA is 32 bytes");

struct SP_DEVICE_INTERFACE_DATA {
    std::uint32_t cbSize;  // sizeof(SP_DEVICE_INTERFACE_DATA), set by the caller
    GUID InterfaceClassGuid;
    std::uint32_t Flags;
    std::uintptr_t Reserved;
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32, "SP_DEVICE_INTERFACE_DATA is 32 bytes");

// cbSize is the size of the fixed part (8); the path follows at byte 4.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    std::uint32_t cbSize;
    char16_t DevicePath[1];
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8, "detail fixed part is 8 bytes");
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) == 4, "device path at byte 4");

// SP_DEVICE_INTERFACE_DATA.Flags
inline constexpr std::uint32_t SPINT_ACTIVE = 0x1;

}  // namespace win
