// The module's one export and the function behind it.
#pragma once

#include "platform/printmonitor.h"

namespace langmon {

// InitializePrintMonitor: null or "" gives ERROR_INVALID_PARAMETER; the key
// HKEY_LOCAL_MACHINE\<root> is created or opened and keeps "EOJTimeout"
// (REG_DWORD 60000 written when it cannot be read); a registry error gives
// null with its code.
win::MONITOREX* Initialize(char16_t* registryRoot) noexcept;

}  // namespace langmon

extern "C" win::MONITOREX* InitializePrintMonitor(char16_t* registryRoot);
