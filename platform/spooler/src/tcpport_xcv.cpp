// The standard TCP/IP port's transceive answers: "HostAddress" (the host as
// text) and "GetConfigInfo" (a CONFIG_INFO_DATA_1 in, a PORT_DATA_1 out).
#include <algorithm>
#include <cstring>

#include "store.h"
#include "tcpport.h"
#include "platform/text.h"

namespace qz::spooler {

namespace {

// Cuts the text to capacity - 1 characters and always terminates it: a 70-character name in a
// 64-slot field keeps 63 and the 0. Capacity must be at least 1.
void CopyText(char16_t* target, std::size_t capacity, std::u16string_view text) {
    std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), n, target);
    target[n] = 0;
}

}  // namespace

win::DWORD TcpXcvData(const PortRecord& port, std::u16string_view name, const std::uint8_t* in,
                      win::DWORD inSize, std::uint8_t* out, win::DWORD outSize,
                      win::DWORD* needed) {
    // Cleared first, so a refused input or an unknown name reports 0 needed.
    if (needed != nullptr) *needed = 0;
    if (name == u"HostAddress") {
        // Counts the terminator: a host "printer1" of 8 characters needs 18 bytes.
        win::DWORD size = static_cast<win::DWORD>((port.host.size() + 1) * sizeof(char16_t));
        // Set before the size check, so a caller whose buffer is short learns the size to retry
        // with.
        if (needed != nullptr) *needed = size;
        if (out == nullptr || outSize < size) return win::ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(out, port.host.c_str(), size);
        return 0;
    }
    if (name == u"GetConfigInfo") {
        win::CONFIG_INFO_DATA_1 config{};
        // The input must be exactly one CONFIG_INFO_DATA_1; copying it into a local also avoids
        // reading a possibly misaligned `in`.
        if (in == nullptr || inSize != sizeof config) return win::ERROR_INVALID_PARAMETER;
        std::memcpy(&config, in, sizeof config);
        if (config.dwVersion != 1) return win::ERROR_INVALID_PARAMETER;
        if (needed != nullptr) *needed = sizeof(win::PORT_DATA_1);
        if (out == nullptr || outSize < sizeof(win::PORT_DATA_1)) {
            return win::ERROR_INSUFFICIENT_BUFFER;
        }
        win::PORT_DATA_1 data{};
        CopyText(data.sztPortName, std::size(data.sztPortName), port.name);
        data.dwVersion = 1;
        data.dwProtocol = win::PROTOCOL_RAWTCP_TYPE;
        data.cbSize = sizeof data;
        CopyText(data.sztHostAddress, std::size(data.sztHostAddress), port.host);
        data.dwPortNumber = port.portNumber;
        std::memcpy(out, &data, sizeof data);
        return 0;
    }
    // Any other data name gets ERROR_NOT_SUPPORTED.
    return win::ERROR_NOT_SUPPORTED;
}

}  // namespace qz::spooler
