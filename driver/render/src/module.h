// Module-wide counts: live factories and objects, and server locks. The
// module may be unloaded only when both are 0.
#pragma once

#include <atomic>

#include "platform/com.h"

namespace drvrender {

extern std::atomic<long> g_liveObjects;
extern std::atomic<long> g_serverLocks;

// {6D6ABF26-9F38-11D1-882A-00C04FB961EC}
inline constexpr win::CLSID CLSID_OEMRENDER = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

}  // namespace drvrender
