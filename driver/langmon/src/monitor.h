// The language monitor's state: the port list with its entries, the
// document entries, and the routines the entry points share.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

#include "platform/printmonitor.h"
#include "platform/spooler.h"

namespace langmon {

using win::BOOL;
using win::DWORD;
using win::HANDLE;

// Port flags.
inline constexpr std::uint32_t kDocumentBusy = 0x1;
inline constexpr std::uint32_t kIsHep = 0x40;       // the printer speaks the status protocol
inline constexpr std::uint32_t kOtherCommandSet = 0x80;
inline constexpr std::uint32_t kWriteFailed = 0x100;

// The busy error, which the platform's lists do not carry.
inline constexpr DWORD ERROR_BUSY = 170;

inline constexpr std::size_t kStatusAreaSize = 144;
inline constexpr std::size_t kVersionAreaSize = 16;

inline constexpr std::array<char, 4> kSignature = {'K', 'S', 'L', 'M'};

// One document; bit 0 of `flags`: busy.
struct IniJob {
    IniJob* next = nullptr;
    std::u16string printerName;
    HANDLE printer = nullptr;
    DWORD jobId = 0;
    std::uint32_t flags = 0;
};

// One open port, from OpenPortEx to ClosePort.
struct IniPort {
    std::array<char, 4> signature = kSignature;
    IniPort* next = nullptr;
    std::u16string portName;
    std::u16string printerName;
    // Each routine changes only its own bits, with one atomic operation:
    // "KsHepCheck" runs beside the document path without the port lock.
    std::atomic<std::uint32_t> flags{0};
    IniJob* jobs = nullptr;
    HANDLE port = nullptr;      // the port monitor's handle
    HANDLE portLock = nullptr;  // auto-reset event, created signalled
    std::array<std::uint8_t, kStatusAreaSize> statusArea{};  // first 7: status bytes
    std::array<std::uint8_t, kVersionAreaSize> versionArea{};
    win::MONITOR portMonitor{};
    bool usbPort = true;  // every port but the file-output port
    int mirror = -1;      // the send-monitor copy's descriptor
    std::u16string mirrorName;
};

// The critical section over the port list and the job lists.
std::mutex& CriticalSection();

// The entry for `handle` when it is a live entry of the port list carrying
// the signature; else null with ERROR_INVALID_PARAMETER. `handle` itself is
// never read unless it is in the list.
IniPort* ValidPort(HANDLE handle);

// The print system functions the monitor calls; tests put a recorder in.
class Router {
public:
    virtual ~Router() = default;
    virtual BOOL OpenPrinter(const char16_t* name, HANDLE* printer) = 0;
    virtual BOOL SetJob(HANDLE printer, DWORD jobId, DWORD level, const void* info,
                        DWORD command) = 0;
    virtual BOOL ClosePrinter(HANDLE printer) = 0;
    virtual HANDLE RevertToPrinterSelf() = 0;
    virtual BOOL ImpersonatePrinterClient(HANDLE token) = 0;
};
// The router in force: the one set, else the spooler's.
Router& CurrentRouter();
// Null puts the spooler's back.
void SetRouter(Router* router);

// ---- Entry points ---------------------------------------------------------------
BOOL OpenPortEx(char16_t* portName, char16_t* printerName, HANDLE* handle,
                win::MONITOR* portMonitor);
BOOL StartDocPort(HANDLE handle, char16_t* printerName, DWORD jobId, DWORD level,
                  std::uint8_t* docInfo);
BOOL WritePort(HANDLE handle, std::uint8_t* data, DWORD size, DWORD* written);
BOOL ReadPort(HANDLE handle, std::uint8_t* buffer, DWORD size, DWORD* read);
BOOL EndDocPort(HANDLE handle);
BOOL ClosePort(HANDLE handle);
BOOL GetPrinterDataFromPort(HANDLE handle, DWORD controlId, char16_t* valueName,
                            char16_t* inBuffer, DWORD inSize, char16_t* outBuffer,
                            DWORD outSize, DWORD* returned);

// The table InitializePrintMonitor hands out.
win::MONITOREX* MonitorTable();

// ---- Printer conversation (the port lock held, except CheckDeviceID) ----------
// The status-class check: asks the port monitor for the device id and
// publishes the outcome in the flags. True for a "HEP" command set.
bool CheckDeviceID(IniPort* port);
// Writes every byte with the port monitor's WritePort; keeps 0x100.
bool WriteCommand(IniPort* port, const std::uint8_t* data, DWORD size);
bool SendReadStatusCommand(IniPort* port, std::uint8_t request);
// Reads replies into the port's status bytes until a status frame is whole,
// the printer falls silent (a refill's reads bring nothing for 3 s) or 30 s
// have passed: false when a read failed before any status frame;
// `*haveStatus` tells whether one arrived.
bool ReadCommandAndCheck(IniPort* port, bool* haveStatus);
// The PJL echo test; the answer's bytes from `out[0]`, their count in
// `*returned`.
void TestPJL(IniPort* port, std::uint8_t* out, DWORD outSize, DWORD* returned);

// ---- Send-monitor mirror ----------------------------------------------------------
void OpenSendMonitor(IniPort* port);
void WriteSendMonitor(IniPort* port, const std::uint8_t* data, DWORD count);
// Closes the copy and signals the tool.
void CloseSendMonitor(IniPort* port);
// Closes the copy without a signal.
void DropSendMonitor(IniPort* port);

// Runs `body` so that no exception leaves an entry point: memory running out
// gives ERROR_NOT_ENOUGH_MEMORY, anything else ERROR_GEN_FAILURE; both FALSE.
template <typename Body>
BOOL Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        win::SetLastError(win::ERROR_GEN_FAILURE);
    }
    return 0;
}

}  // namespace langmon
