// The document path: a document holds the port from StartDocPort to
// EndDocPort; its data and reads pass through to the port monitor.
#include <memory>

#include "monitor.h"

namespace langmon {

// Fails, with no state changed, while the port's busy bit is set. The printer is opened before the
// bit is set, so an open failure leaves only the freed job behind. On success the new job goes to
// the front of the port's job list, which EndDocPort pops, and the port lock is taken until that
// EndDocPort.
BOOL StartDocPort(HANDLE handle, char16_t* printerName, DWORD jobId, DWORD level,
                  std::uint8_t* docInfo) {
    return Guarded([&]() -> BOOL {
        IniPort* port = ValidPort(handle);
        if (port == nullptr) return 0;
        if (docInfo == nullptr || printerName == nullptr || *printerName == 0) {
            win::SetLastError(win::ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (level != 1 && level != 2) {
            win::SetLastError(win::ERROR_INVALID_LEVEL);
            return 0;
        }
        if ((port->flags.load() & kDocumentBusy) != 0) {
            win::SetLastError(ERROR_BUSY);
            return 0;
        }
        auto job = std::make_unique<IniJob>();
        job->printerName = printerName;
        Router& router = CurrentRouter();
        if (!router.OpenPrinter(job->printerName.c_str(), &job->printer)) return 0;
        port->flags.fetch_or(kDocumentBusy);
        // The port monitor's error is saved before the busy bit is cleared and the printer closed,
        // so the caller sees the port monitor's code rather than one left by the cleanup.
        if (!port->portMonitor.pfnStartDocPort(port->port, printerName, jobId, level, docInfo)) {
            std::uint32_t error = win::GetLastError();
            port->flags.fetch_and(~kDocumentBusy);
            router.ClosePrinter(job->printer);
            win::SetLastError(error);
            return 0;
        }
        // Ports whose name starts with the file-output prefix get no send-monitor copy.
        if (port->usbPort) OpenSendMonitor(port);
        job->flags |= 1;
        job->jobId = jobId;
        {
            std::lock_guard lock(CriticalSection());
            job->next = port->jobs;
            port->jobs = job.release();
        }
        // Held until EndDocPort, which may run on another thread.
        win::WaitForSingleObject(port->portLock, win::INFINITE);
        return 1;
    });
}

// Only the bytes the port monitor reports, capped at `size`, are copied to the send monitor. A
// null `written` skips the copy. kWriteFailed tracks the last write's outcome.
BOOL WritePort(HANDLE handle, std::uint8_t* data, DWORD size, DWORD* written) {
    return Guarded([&]() -> BOOL {
        IniPort* port = ValidPort(handle);
        if (port == nullptr) return 0;
        if (!port->portMonitor.pfnWritePort(port->port, data, size, written)) {
            port->flags.fetch_or(kWriteFailed);
            return 0;
        }
        if (written != nullptr) WriteSendMonitor(port, data, *written < size ? *written : size);
        port->flags.fetch_and(~kWriteFailed);
        return 1;
    });
}

// This is also the reader behind the status refills, RawRead and TestPJL, which pass the entry
// pointer itself as the handle.
BOOL ReadPort(HANDLE handle, std::uint8_t* buffer, DWORD size, DWORD* read) {
    return Guarded([&]() -> BOOL {
        IniPort* port = ValidPort(handle);
        if (port == nullptr) return 0;
        return port->portMonitor.pfnReadPort(port->port, buffer, size, read);
    });
}

// The port monitor's EndDocPort is optional. Returns TRUE even when the port has no job.
BOOL EndDocPort(HANDLE handle) {
    return Guarded([&]() -> BOOL {
        IniPort* port = ValidPort(handle);
        if (port == nullptr) return 0;
        if (port->portMonitor.pfnEndDocPort != nullptr) {
            port->portMonitor.pfnEndDocPort(port->port);
        }
        port->flags.fetch_and(~kDocumentBusy);
        {
            std::lock_guard lock(CriticalSection());
            // Pops the most recent job and tells the spooler its last page was ejected before
            // closing the printer. The copy is closed with a signal only when a descriptor is
            // open.
            if (IniJob* job = port->jobs; job != nullptr) {
                port->jobs = job->next;
                job->flags &= ~1u;
                Router& router = CurrentRouter();
                if (job->printer != nullptr) {
                    router.SetJob(job->printer, job->jobId, 0, nullptr,
                                  win::JOB_CONTROL_LAST_PAGE_EJECTED);
                    router.ClosePrinter(job->printer);
                }
                delete job;
                if (port->mirror >= 0) CloseSendMonitor(port);
            }
        }
        // Releases the lock taken in StartDocPort; this call may come from another thread.
        win::SetEvent(port->portLock);
        return 1;
    });
}

}  // namespace langmon
