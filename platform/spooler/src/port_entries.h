// Monitor entry points that the layer's file and network ports answer alike.
#pragma once

#include "common.h"
#include "platform/printmonitor.h"

namespace qz::spooler {

// These ports know no device id and no other printer data.
inline win::BOOL NoPrinterDataFromPort(win::HANDLE, win::DWORD, char16_t*, char16_t*, win::DWORD,
                                       char16_t*, win::DWORD, win::DWORD* returned) {
    if (returned != nullptr) *returned = 0;
    return Fail(win::ERROR_NOT_SUPPORTED);
}

// Their reads answer at once, so time-outs are accepted and not kept.
inline win::BOOL AcceptPortTimeOuts(win::HANDLE h, win::COMMTIMEOUTS*, win::DWORD) {
    return h == nullptr ? Fail(win::ERROR_INVALID_PARAMETER) : 1;
}

}  // namespace qz::spooler
