// Handles that several components of the layer hand out: the invalid-handle
// value, and the hook through which CloseHandle reaches handles that other
// components own (device and hub files, for instance).
#pragma once

#include <cstdint>

#include "platform/sync.h"

namespace win {

// (HANDLE)-1: what CreateFileW and IcmpCreateFile return on failure.
inline const HANDLE INVALID_HANDLE_VALUE =
    reinterpret_cast<HANDLE>(~static_cast<std::uintptr_t>(0));

}  // namespace win

namespace qz {

// A component that makes handles of its own registers one closer: it closes
// the handle and returns true when the handle is one of its own, else
// returns false and leaves it alone. CloseHandle offers a handle that no
// named object owns to the closers, in registration order, through
// CloseForeignHandle (true: one of them closed it). A closer registered
// again is kept once.
using HandleCloser = bool (*)(win::HANDLE handle);
void RegisterHandleCloser(HandleCloser closer);
bool CloseForeignHandle(win::HANDLE handle);

}  // namespace qz
