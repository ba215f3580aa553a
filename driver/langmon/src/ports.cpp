// The port list: opening and closing ports, and the handle check every entry
// point makes.

#include <memory>

#include "monitor.h"
#include "platform/text.h"

namespace langmon {

namespace {

// Made when the module is loaded, never destroyed: entry points may run
// while the process exits.
std::mutex* const gCriticalSection = new std::mutex;
// Head of the port list, newest first; read and changed only under the critical section.
IniPort* gPorts = nullptr;

constexpr std::u16string_view kFileOutputPort = u"QZK8nFPort";

// Time-outs set at open: read interval 200 ms, read constant 3000 ms, write
// constant 3000 ms.
constexpr win::COMMTIMEOUTS kOpenTimeOuts = {200, 0, 3000, 0, 3000};

// These five entries are required; SetPortTimeOuts, EndDocPort and GetPrinterDataFromPort are
// optional and checked where they are called.
bool HasPortEntries(const win::MONITOR* m) {
    return m != nullptr && m->pfnOpenPort != nullptr && m->pfnStartDocPort != nullptr &&
           m->pfnWritePort != nullptr && m->pfnReadPort != nullptr &&
           m->pfnClosePort != nullptr;
}

// Takes `port` out of the list; the critical section held.
void Unlink(IniPort* port) {
    // Walking pointers to links lets the head and inner entries be removed the same way. A port
    // not in the list leaves the list unchanged.
    for (IniPort** at = &gPorts; *at != nullptr; at = &(*at)->next) {
        if (*at == port) {
            *at = port->next;
            return;
        }
    }
}

// Callers unlink first, so ValidPort can no longer return the entry being freed.
void FreePort(IniPort* port) {
    if (port->portLock != nullptr) win::CloseHandle(port->portLock);
    port->signature = {};
    delete port;
}

}  // namespace

std::mutex& CriticalSection() { return *gCriticalSection; }

// Entries are matched by address before any field is read. A null handle skips the walk; every
// miss sets ERROR_INVALID_PARAMETER.
IniPort* ValidPort(HANDLE handle) {
    if (handle != nullptr) {
        std::lock_guard lock(CriticalSection());
        for (IniPort* p = gPorts; p != nullptr; p = p->next) {
            if (reinterpret_cast<HANDLE>(p) == handle && p->signature == kSignature) return p;
        }
    }
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The table is checked before the arguments, so a bad table wins with ERROR_INVALID_PRINT_MONITOR.
// The entry is linked before the port monitor opens the port, so a second open of the same name,
// compared without case, gets ERROR_BUSY meanwhile.
BOOL OpenPortEx(char16_t* portName, char16_t* printerName, HANDLE* handle,
                win::MONITOR* portMonitor) {
    return Guarded([&]() -> BOOL {
        if (!HasPortEntries(portMonitor)) {
            win::SetLastError(win::ERROR_INVALID_PRINT_MONITOR);
            return 0;
        }
        if (portName == nullptr || handle == nullptr) {
            win::SetLastError(win::ERROR_INVALID_PARAMETER);
            return 0;
        }
        std::u16string_view name(portName);
        IniPort* port = nullptr;
        {
            std::lock_guard lock(CriticalSection());
            for (IniPort* p = gPorts; p != nullptr; p = p->next) {
                if (qz::EqualsNoCase(p->portName, name)) {
                    win::SetLastError(ERROR_BUSY);
                    return 0;
                }
            }
            auto entry = std::make_unique<IniPort>();
            entry->portName = name;
            if (printerName != nullptr) entry->printerName = printerName;
            entry->portMonitor = *portMonitor;
            entry->portLock = win::CreateEventW(nullptr, 0, 1, nullptr);
            if (entry->portLock == nullptr) return 0;
            port = entry.release();
            port->next = gPorts;
            gPorts = port;
        }
        if (!port->portMonitor.pfnOpenPort(portName, &port->port)) {
            // Saved before cleanup so the port monitor's code is the one returned.
            std::uint32_t error = win::GetLastError();
            {
                std::lock_guard lock(CriticalSection());
                Unlink(port);
            }
            FreePort(port);
            win::SetLastError(error);
            return 0;
        }
        // A shorter name simply fails the prefix comparison.
        port->usbPort = name.substr(0, kFileOutputPort.size()) != kFileOutputPort;
        *handle = reinterpret_cast<HANDLE>(port);
        // Time-out setting is optional and its result is ignored.
        if (port->portMonitor.pfnSetPortTimeOuts != nullptr) {
            win::COMMTIMEOUTS timeOuts = kOpenTimeOuts;
            port->portMonitor.pfnSetPortTimeOuts(port->port, &timeOuts, 0);
        }
        // The open succeeds whatever the check finds; only the flags record the outcome.
        CheckDeviceID(port);
        return 1;
    });
}

// The port monitor's port is closed first. The job list is detached under the lock, and its
// printers are then closed outside it, with no SetJob. The mirror is dropped without a signal.
BOOL ClosePort(HANDLE handle) {
    return Guarded([&]() -> BOOL {
        IniPort* port = ValidPort(handle);
        if (port == nullptr) return 0;
        port->flags.fetch_and(~kDocumentBusy);
        port->portMonitor.pfnClosePort(port->port);
        IniJob* jobs = nullptr;
        {
            std::lock_guard lock(CriticalSection());
            DropSendMonitor(port);  // no signal: the document did not end
            Unlink(port);
            jobs = port->jobs;
            port->jobs = nullptr;
        }
        Router& router = CurrentRouter();
        while (jobs != nullptr) {
            IniJob* job = jobs;
            jobs = job->next;
            if (job->printer != nullptr) router.ClosePrinter(job->printer);
            delete job;
        }
        FreePort(port);
        return 1;
    });
}

}  // namespace langmon
