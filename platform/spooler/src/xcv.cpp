// XcvDataW: a port's transceive object answers data names through its
// monitor; the layer's TCP/IP ports answer from their record.
#include "common.h"
#include "handles.h"
#include "monitors.h"
#include "platform/text.h"
#include "tcpport.h"

namespace win {

using namespace qz::spooler;

// Succeeds only when the dispatched answer is 0. Any nonzero answer lands in *status as well as in
// the last error, so callers can read the reason either way.
BOOL XcvDataW(HANDLE xcv, const char16_t* dataName, const std::uint8_t* input, DWORD inputSize,
              std::uint8_t* output, DWORD outputSize, DWORD* needed, DWORD* status) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = FindHandle(xcv);
        if (data == nullptr || data->kind != HandleData::Kind::Xcv) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        if (dataName == nullptr || needed == nullptr || status == nullptr) {
            // The status pointer is still filled when it alone was given, so the caller sees why
            // the call failed.
            if (status != nullptr) *status = ERROR_INVALID_PARAMETER;
            return Fail(ERROR_INVALID_PARAMETER);
        }
        *needed = 0;
        // The port and monitor pointers below point into this snapshot, which lives until the call
        // returns.
        State state = Snapshot();
        DWORD result = ERROR_NOT_SUPPORTED;
        const PortRecord* port = state.FindPort(data->port);
        // The monitor name is compared without regard to case. These ports are answered from their
        // record, without opening a monitor library.
        if (port != nullptr && qz::EqualsNoCase(port->monitor, u"TCPMON.DLL")) {
            result = TcpXcvData(*port, dataName, input, inputSize, output, outputSize, needed);
        } else if (port != nullptr) {
            const MonitorRecord* m = state.FindMonitor(port->monitor);
            MonitorTable table = m != nullptr ? TableOf(*m) : MonitorTable{};
            MONITOR* t = table.table;
            // A monitor without a library or without both entries leaves the answer at
            // ERROR_NOT_SUPPORTED, the same as a port that is not found.
            if (t != nullptr && !m->library.empty() && t->pfnXcvOpenPort != nullptr &&
                t->pfnXcvDataPort != nullptr) {
                HANDLE h = nullptr;
                if (t->pfnXcvOpenPort(port->name.c_str(), data->access, &h)) {
                    result = t->pfnXcvDataPort(h, dataName, const_cast<std::uint8_t*>(input),
                                               inputSize, output, outputSize, needed);
                    // A port handle is opened and closed around each single data call, and none is
                    // kept between calls.
                    if (t->pfnXcvClosePort != nullptr) t->pfnXcvClosePort(h);
                } else {
                    // A failed open reports the monitor's last error, or ERROR_NOT_SUPPORTED when
                    // it left none.
                    result = GetLastError() != 0 ? GetLastError() : ERROR_NOT_SUPPORTED;
                }
            }
        }
        *status = result;
        if (result != 0) return Fail(result);
        SetLastError(0);
        return 1;
    });
}

}  // namespace win
