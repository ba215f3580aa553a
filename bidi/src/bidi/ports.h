// Helpers over the spooler shared by the connector factory and the
// transports: which port a printer prints to, which monitor owns a port, the
// host address of a standard TCP/IP port, Win32 error mapping and the
// UTF-8/UTF-16 conversions of names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bidi/error.h"
#include "platform/printmonitor.h"

namespace QzBidi {

// Owns one handle from OpenPrinterW and closes it when destroyed.
class SpoolerHandle {
public:
    SpoolerHandle() = default;
    explicit SpoolerHandle(win::HANDLE handle) : handle_(handle) {}
    ~SpoolerHandle();
    SpoolerHandle(const SpoolerHandle&) = delete;
    SpoolerHandle& operator=(const SpoolerHandle&) = delete;

    win::HANDLE get() const { return handle_; }
    win::HANDLE* out() { return &handle_; }

private:
    win::HANDLE handle_ = nullptr;
};

// Opens a printer (or ",XcvPort <port>") with default access; a failure
// throws ErrorFromWin32 of the spooler's error.
void OpenSpoolerHandle(const std::u16string& name, SpoolerHandle& handle);

// The printer's port name, whole (a pooled printer's list stays one text).
// A spooler failure throws ErrorFromWin32.
std::u16string GetPrinterPortName(win::HANDLE printer);

// The monitor of the local port with exactly this name (same case), or empty
// when no port has it. A spooler failure throws ErrorFromWin32.
std::u16string GetPortMonitorName(const std::u16string& portName);

// The host address of a port's transceive object, up to its first zero.
// Failures throw ErrorFromWin32.
std::u16string GetXcvHostAddress(win::HANDLE xcv);

// The library error of a Win32 error: 5 -> 1004, 1801 -> 1001; a printer
// that is gone (1167, 55) -> 1003, one that fails or is not ready (21, 31,
// 1117) -> 1011, one that does not answer in time (258) -> 1005; any other
// -> 1008; no detail.
Error ErrorFromWin32(std::uint32_t win32Error);

// Text conversions; the input ends at its first zero character.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace QzBidi
