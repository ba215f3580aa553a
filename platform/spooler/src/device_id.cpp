// The bidirectional device-id question, answered through the queue's port
// monitor.
#include <mutex>

#include "common.h"
#include "monitors.h"
#include "platform/text.h"

namespace qz::spooler {

namespace {

// While answer is set, every query gets it in place of the port monitor's reply; setting nullopt
// restores the real query.
struct Hook {
    std::mutex mutex;
    std::optional<DeviceIdAnswer> answer;
};

Hook& TheHook() {
    // Never deleted, so calls made during static teardown still find it.
    static Hook* hook = new Hook;
    return *hook;
}

}  // namespace

void SetDeviceIdHook(std::optional<DeviceIdAnswer> answer) {
    Hook& h = TheHook();
    std::lock_guard lock(h.mutex);
    h.answer = std::move(answer);
}

// Clears the list, then answers from the hook or asks the port monitor of the queue's port.
// Returns 0 with exactly one answer, or an error with none.
std::uint32_t QueryDeviceId(std::u16string_view queue, std::vector<std::u16string>* answers) {
    if (answers == nullptr) return win::ERROR_INVALID_PARAMETER;
    answers->clear();
    {
        Hook& h = TheHook();
        std::lock_guard lock(h.mutex);
        // A hook answer is returned without reading the store or loading any monitor.
        if (h.answer) {
            *answers = h.answer->answers;
            return h.answer->code;
        }
    }
    try {
        State state = Snapshot();
        const PrinterRecord* printer = state.FindPrinter(queue);
        if (printer == nullptr) return win::ERROR_INVALID_PRINTER_NAME;
        MonitorTable pm = PortMonitorTable(state, printer->port);
        if (pm.table == nullptr) return pm.error;
        // Both entries are needed, so a monitor lacking either reports ERROR_NOT_SUPPORTED rather
        // than failing on a null call.
        if (pm.table->pfnOpenPort == nullptr || pm.table->pfnGetPrinterDataFromPort == nullptr) {
            return win::ERROR_NOT_SUPPORTED;
        }
        std::u16string port = printer->port;
        win::HANDLE h = nullptr;
        if (!pm.table->pfnOpenPort(port.data(), &h)) {
            // A disconnected device is reported as a bidi device that is offline; other errors
            // pass through.
            return win::GetLastError() == win::ERROR_DEVICE_NOT_CONNECTED
                       ? win::ERROR_BIDI_DEVICE_OFFLINE
                       : win::GetLastError();
        }
        // The buffer is 1024 bytes, and that byte count is what the monitor is told, though the
        // pointer is typed as char16_t.
        std::string id(1024, '\0');
        win::DWORD returned = 0;
        win::BOOL ok = pm.table->pfnGetPrinterDataFromPort(
            h, win::IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
            reinterpret_cast<char16_t*>(id.data()), static_cast<win::DWORD>(id.size()), &returned);
        // Taken before ClosePort, which may overwrite the last error.
        win::DWORD error = ok ? 0 : win::GetLastError();
        pm.table->pfnClosePort(h);
        if (!ok) {
            return error == win::ERROR_DEVICE_NOT_CONNECTED ? win::ERROR_BIDI_DEVICE_OFFLINE
                                                             : error;
        }
        // A count beyond the buffer is clamped; e.g. returned 40 keeps the first 40 bytes.
        id.resize(std::min<std::size_t>(returned, id.size()));
        // Device ids are UTF-8 text; ill-formed bytes become U+FFFD.
        answers->push_back(Utf8ToUtf16(id));
        return 0;
    } catch (const StoreError& e) {
        return e.code;
    }
}

}  // namespace qz::spooler
