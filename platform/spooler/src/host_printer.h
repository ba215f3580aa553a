// The spooler entry points' side of host printer handles (HostPrinter): each
// entry point that takes such a handle hands it here.
#pragma once

#include <memory>

#include "handles.h"

namespace qz::spooler {

// The handle's data when it is a host printer, else null.
std::shared_ptr<HandleData> HostHandle(win::HANDLE handle);

win::DWORD HostStartDoc(HandleData& data, win::DWORD level, const win::DOC_INFO_1W* info);
win::BOOL HostWrite(HandleData& data, const void* bytes, win::DWORD size, win::DWORD* written);
win::BOOL HostEndDoc(HandleData& data);
// Removes `handle` from the table unless a rule fails the call.
win::BOOL HostClose(win::HANDLE handle, HandleData& data);
win::BOOL HostGetPrinter(const HandleData& data, win::DWORD level, win::PRINTER_INFO_2W* info);
win::BOOL HostGetPrinter(const HandleData& data, win::DWORD level, win::PRINTER_INFO_5W* info);

}  // namespace qz::spooler
