// Host addresses of ports and queues, name resolution, the ICMP echo and
// the UTF-8 form of queue names.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bidi/printers.h"
#include "platform/net.h"
#include "platform/text.h"

namespace QzBidi {

namespace {

// Closes a spooler handle when it goes.
struct PrinterCloser {
    win::HANDLE handle = nullptr;
    ~PrinterCloser() {
        if (handle != nullptr) win::ClosePrinter(handle);
    }
};

}  // namespace

// Opens the port's ",XcvPort" object and asks "GetConfigInfo" for a version-1 PORT_DATA_1; true
// only when its host field is non-empty. `host` may be null to test only whether the port has a
// host, which is how ClassifyPrinter uses it. Any exception gives false.
bool GetPortHostAddress(std::u16string* host, const char16_t* portName) noexcept {
    try {
        if (portName == nullptr) return false;
        const std::u16string object = std::u16string(u",XcvPort ") + portName;
        PrinterCloser xcv;
        if (!win::OpenPrinterW(object.c_str(), &xcv.handle, nullptr)) {
            // OpenPrinterW may leave a value in the handle on failure; resetting it keeps
            // PrinterCloser from closing it.
            xcv.handle = nullptr;
            return false;
        }
        win::CONFIG_INFO_DATA_1 config{};
        config.dwVersion = 1;
        win::PORT_DATA_1 port{};
        port.dwVersion = 1;
        // XcvDataW takes byte buffers, so the structs travel through these arrays by memcpy in
        // both directions.
        std::uint8_t in[sizeof config];
        std::uint8_t out[sizeof port];
        std::memcpy(in, &config, sizeof config);
        std::memcpy(out, &port, sizeof port);
        win::DWORD needed = 0;
        win::DWORD status = 0;
        if (!win::XcvDataW(xcv.handle, u"GetConfigInfo", in, sizeof in, out, sizeof out, &needed, &status)) {
            return false;
        }
        std::memcpy(&port, out, sizeof port);
        // The field may fill its 49 characters without a terminator.
        const char16_t* begin = port.sztHostAddress;
        const char16_t* end = std::find(begin, begin + std::size(port.sztHostAddress), u'\0');
        // An empty host field gives false and leaves `host` untouched.
        if (begin == end) return false;
        if (host != nullptr) host->assign(begin, end);
        return true;
    } catch (...) {
        return false;
    }
}

// Returns the first AF_INET entry's address in network byte order; 0 for a null host, a failed
// lookup or a list with no IPv4 entry. The empty service asks for no port.
std::uint32_t ResolveHostIPv4(const char16_t* host) noexcept {
    if (host == nullptr) return 0;
    win::ADDRINFOW* list = nullptr;
    if (win::GetAddrInfoW(host, u"", nullptr, &list) != 0) return 0;
    std::uint32_t address = 0;
    for (const win::ADDRINFOW* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            sockaddr_in in{};
            // Copies the sockaddr_in out of the generic sockaddr the entry points to.
            std::memcpy(&in, entry->ai_addr, sizeof in);
            address = in.sin_addr.s_addr;
            break;
        }
    }
    win::FreeAddrInfoW(list);
    return address;
}

// Prefers the host of the queue's port and falls back to resolving the queue name itself as a host
// name; 0 when neither gives an address or on any exception.
std::uint32_t GetPrinterIPv4(const char16_t* queue) noexcept {
    try {
        if (queue == nullptr) return 0;
        PrinterCloser printer;
        if (win::OpenPrinterW(queue, &printer.handle, nullptr)) {
            win::PRINTER_INFO_2W info;
            const bool read = win::GetPrinterW(printer.handle, 2, &info) != 0;
            // Closed before the port query and reset, so PrinterCloser does not close it a second
            // time.
            win::ClosePrinter(printer.handle);
            printer.handle = nullptr;
            std::u16string host;
            if (read && GetPortHostAddress(&host, info.pPortName.c_str())) {
                // A port host that does not resolve falls through to the name fallback below.
                if (const std::uint32_t address = ResolveHostIPv4(host.c_str()); address != 0) return address;
            }
        } else {
            printer.handle = nullptr;
        }
        return ResolveHostIPv4(queue);
    } catch (...) {
        return 0;
    }
}

bool PingIPv4(std::uint32_t address) noexcept {
    // 0.0.0.0 is no printer; no echo is sent to it.
    if (address == 0) return false;
    const win::HANDLE icmp = win::IcmpCreateFile();
    if (icmp == win::INVALID_HANDLE_VALUE) return false;
    win::ICMP_ECHO_REPLY reply{};
    // One echo with no payload; true only when a reply came back within kPingTimeoutMs and its
    // status is IP_SUCCESS.
    const win::DWORD replies =
        win::IcmpSendEcho(icmp, address, nullptr, 0, nullptr, &reply, sizeof reply, kPingTimeoutMs);
    win::IcmpCloseHandle(icmp);
    return replies != 0 && reply.Status == win::IP_SUCCESS;
}

std::string WideToUtf8(const char16_t* text) noexcept {
    try {
        // A null text or a failed conversion both give an empty string.
        if (text == nullptr) return {};
        return qz::Utf16ToUtf8(std::u16string_view(text));
    } catch (...) {
        return {};
    }
}

}  // namespace QzBidi
