/*
 * Thin wrappers over the spooler layer. A printer handle is opened and closed by SpoolerHandle,
 * which owns it. From a printer handle GetPrinterPortName reads the port name, GetPortMonitorName
 * finds which monitor serves that port, and GetXcvHostAddress asks the port's monitor for its host
 * address. Every failed call becomes an Error built from GetLastError.
 */
#include <cstring>
#include <vector>

#include "bidi/ports.h"
#include "platform/spooler.h"
#include "platform/winerror.h"

namespace QzBidi {

SpoolerHandle::~SpoolerHandle() {
    // Only a non-null handle is closed.
    if (handle_ != nullptr) win::ClosePrinter(handle_);
}

void OpenSpoolerHandle(const std::u16string& name, SpoolerHandle& handle) {
    // On failure the slot is reset to null so the destructor does not close whatever the call left
    // there.
    if (!win::OpenPrinterW(name.c_str(), handle.out(), nullptr)) {
        *handle.out() = nullptr;
        throw ErrorFromWin32(win::GetLastError());
    }
}

std::u16string GetPrinterPortName(win::HANDLE printer) {
    win::PRINTER_INFO_5W info;
    if (!win::GetPrinterW(printer, 5, &info)) throw ErrorFromWin32(win::GetLastError());
    return info.pPortName;
}

std::u16string GetPortMonitorName(const std::u16string& portName) {
    std::vector<win::PORT_INFO_2W> ports;
    if (!win::EnumPortsW(nullptr, 2, &ports)) throw ErrorFromWin32(win::GetLastError());
    for (const win::PORT_INFO_2W& port : ports) {
        if (port.pPortName == portName) return port.pMonitorName;
    }
    // A port that is not listed yields an empty name instead of an error.
    return {};
}

std::u16string GetXcvHostAddress(win::HANDLE xcv) {
    win::DWORD needed = 0;
    win::DWORD status = 0;
    // The first call passes no buffer just to learn the size; only ERROR_INSUFFICIENT_BUFFER is
    // tolerated.
    if (!win::XcvDataW(xcv, u"HostAddress", nullptr, 0, nullptr, 0, &needed, &status)) {
        const win::DWORD error = win::GetLastError();
        if (error != win::ERROR_INSUFFICIENT_BUFFER) throw ErrorFromWin32(error);
    }
    std::vector<std::uint8_t> buffer(needed, 0);
    if (!win::XcvDataW(xcv, u"HostAddress", nullptr, 0, buffer.data(), needed, &needed, &status)) {
        throw ErrorFromWin32(win::GetLastError());
    }
    // An odd byte count rounds up, so 9 bytes give 5 units and the last byte stays zero; the text
    // is then cut at its first zero unit.
    std::u16string text((buffer.size() + 1) / sizeof(char16_t), u'\0');
    if (!buffer.empty()) std::memcpy(text.data(), buffer.data(), buffer.size());
    return text.substr(0, text.find(u'\0'));
}

}  // namespace QzBidi
