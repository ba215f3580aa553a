// A language monitor for tests: it passes documents through to the port
// monitor as a language monitor does and writes every call it gets, one line
// each, to <root>/recording/calls.log, where a test (or another process) reads
// them. <root>/recording/config steers it, one setting a line:
//
//   answer <hex bytes>   GetPrinterDataFromPort answers these bytes
//   fail <code>          GetPrinterDataFromPort returns FALSE with this error
//   gate                 WritePort waits until <root>/recording/open exists
//
// Copy the module into the system directory and add it with AddMonitorW.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/printmonitor.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// One open port. The handle given to the spooler points to this object, which keeps the port
// monitor's table and handle for forwarding calls, plus the printer name and job id that
// EndDocPort needs.
struct Port {
    std::u16string name;
    std::u16string printer;
    win::MONITOR portMonitor{};
    win::HANDLE portHandle = nullptr;
    std::uint32_t jobId = 0;
};

// Guards gOpenPorts and the log appends, so lines from threads of this process do not interleave.
std::mutex gMutex;
// Upper-case keys make USB001 and usb001 the same port.
std::set<std::u16string> gOpenPorts;  // upper-case names

fs::path Dir() { return qz::MachineRoot() / "recording"; }

// The directory is made on every call, so a test may delete it between calls.
void Log(const std::string& line) {
    std::lock_guard lock(gMutex);
    std::error_code ec;
    fs::create_directories(Dir(), ec);
    std::ofstream(Dir() / "calls.log", std::ios::app) << line << '\n';
}

// A null string is logged as (null).
std::string U8(const char16_t* s) { return s == nullptr ? "(null)" : qz::Utf16ToUtf8(s); }

// The value of setting `key` in the config file; nullopt-like empty when unset.
bool Setting(const std::string& key, std::string* value) {
    std::ifstream in(Dir() / "config");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name != key) continue;
        std::string rest;
        std::getline(fields >> std::ws, rest);
        if (value != nullptr) *value = rest;
        return true;
    }
    return false;
}

std::u16string Upper(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s) out.push_back(qz::UpperCase(c));
    return out;
}

// The handle is taken as the Port made by OpenPortEx, unchecked.
Port* P(win::HANDLE h) { return reinterpret_cast<Port*>(h); }

win::BOOL OpenPortEx(char16_t* portName, char16_t* printerName, win::HANDLE* handle,
                     win::MONITOR* portMonitor) {
    // The log names the port monitor's non-null entry points joined by commas, e.g.
    // OpenPort,WritePort,ClosePort.
    std::string present;
    if (portMonitor != nullptr) {
        const std::pair<const char*, bool> entries[] = {
            {"OpenPort", portMonitor->pfnOpenPort != nullptr},
            {"StartDocPort", portMonitor->pfnStartDocPort != nullptr},
            {"WritePort", portMonitor->pfnWritePort != nullptr},
            {"ReadPort", portMonitor->pfnReadPort != nullptr},
            {"EndDocPort", portMonitor->pfnEndDocPort != nullptr},
            {"ClosePort", portMonitor->pfnClosePort != nullptr},
            {"GetPrinterDataFromPort", portMonitor->pfnGetPrinterDataFromPort != nullptr},
            {"SetPortTimeOuts", portMonitor->pfnSetPortTimeOuts != nullptr},
        };
        for (const auto& [name, set] : entries) {
            if (set) present += std::string(present.empty() ? "" : ",") + name;
        }
    }
    // Logged before any check, so rejected calls appear in the log too.
    Log("OpenPortEx " + U8(portName) + " " + U8(printerName) + " " + present);
    if (portName == nullptr || handle == nullptr || portMonitor == nullptr ||
        portMonitor->pfnOpenPort == nullptr) {
        win::SetLastError(win::ERROR_INVALID_PRINT_MONITOR);
        return 0;
    }
    {
        std::lock_guard lock(gMutex);
        // A second open of the same port fails until ClosePort erases its name.
        if (!gOpenPorts.insert(Upper(portName)).second) {
            win::SetLastError(170);  // busy: one open per port
            return 0;
        }
    }
    auto port = new Port{portName, printerName ? printerName : u"", *portMonitor, nullptr, 0};
    // When the port monitor refuses, its own last error stays set and the name is freed, so the
    // port can be opened again.
    if (!portMonitor->pfnOpenPort(portName, &port->portHandle)) {
        std::lock_guard lock(gMutex);
        gOpenPorts.erase(Upper(portName));
        delete port;
        return 0;
    }
    *handle = reinterpret_cast<win::HANDLE>(port);
    return 1;
}

win::BOOL StartDocPort(win::HANDLE h, char16_t* printer, win::DWORD jobId, win::DWORD level,
                       std::uint8_t* docInfo) {
    auto* info = reinterpret_cast<win::DOC_INFO_1W*>(docInfo);
    Log("StartDocPort " + U8(printer) + " " + std::to_string(jobId) + " " +
        std::to_string(level) + " " + (info ? U8(info->pDocName) : "-") + " " +
        (info ? U8(info->pOutputFile) : "-") + " " + (info ? U8(info->pDatatype) : "-"));
    Port* port = P(h);
    // Kept for EndDocPort, which marks this job.
    port->jobId = jobId;
    return port->portMonitor.pfnStartDocPort(port->portHandle, printer, jobId, level, docInfo);
}

win::BOOL WritePort(win::HANDLE h, std::uint8_t* data, win::DWORD size, win::DWORD* written) {
    Log("WritePort " + std::to_string(size));
    // The gate is checked on every write, rereading config; the writer then polls every 5 ms with
    // no time limit until the open file appears.
    if (Setting("gate", nullptr)) {
        std::error_code ec;
        while (!fs::exists(Dir() / "open", ec)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    Port* port = P(h);
    return port->portMonitor.pfnWritePort(port->portHandle, data, size, written);
}

win::BOOL ReadPort(win::HANDLE h, std::uint8_t* data, win::DWORD size, win::DWORD* read) {
    Log("ReadPort " + std::to_string(size));
    Port* port = P(h);
    return port->portMonitor.pfnReadPort(port->portHandle, data, size, read);
}

win::BOOL EndDocPort(win::HANDLE h) {
    Log("EndDocPort");
    Port* port = P(h);
    // Only EndDocPort is checked for null here; the other forwarders call the port monitor's entry
    // point directly.
    if (port->portMonitor.pfnEndDocPort != nullptr) {
        port->portMonitor.pfnEndDocPort(port->portHandle);
    }
    win::HANDLE printer = nullptr;
    // Marks the job's last page as ejected, as a language monitor reports it; the result is not
    // checked and the call always returns TRUE.
    if (win::OpenPrinterW(port->printer.c_str(), &printer, nullptr)) {
        win::SetJobW(printer, port->jobId, 0, nullptr, win::JOB_CONTROL_LAST_PAGE_EJECTED);
        win::ClosePrinter(printer);
    }
    return 1;
}

win::BOOL ClosePort(win::HANDLE h) {
    Log("ClosePort");
    Port* port = P(h);
    port->portMonitor.pfnClosePort(port->portHandle);
    {
        std::lock_guard lock(gMutex);
        // Frees the name so the port can be opened again.
        gOpenPorts.erase(Upper(port->name));
    }
    delete port;
    return 1;
}

win::BOOL GetPrinterDataFromPort(win::HANDLE, win::DWORD control, char16_t* name, char16_t*,
                                 win::DWORD, char16_t* out, win::DWORD size,
                                 win::DWORD* returned) {
    Log("GetPrinterDataFromPort " + std::to_string(control) + " " + U8(name) + " " +
        std::to_string(size));
    std::string value;
    // fail wins over answer; its code is read as decimal, so "fail 122" sets error 122.
    if (Setting("fail", &value)) {
        win::SetLastError(static_cast<win::DWORD>(std::strtoul(value.c_str(), nullptr, 10)));
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    if (Setting("answer", &value)) {
        // Reads the value as two-digit hex pairs; an odd trailing digit is dropped, so "0a1b2"
        // gives 0x0a 0x1b.
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
            bytes.push_back(
                static_cast<std::uint8_t>(std::strtoul(value.substr(i, 2).c_str(), nullptr, 16)));
        }
    }
    // The answer is cut to the caller's buffer size; with no answer set, the call succeeds with 0
    // bytes returned.
    std::size_t n = std::min<std::size_t>(bytes.size(), size);
    if (n > 0) std::memcpy(out, bytes.data(), n);
    *returned = static_cast<win::DWORD>(n);
    return 1;
}

// The table sets only the functions defined above and leaves every other slot null.
win::MONITOREX gTable = {
    sizeof(win::MONITOR),
    {nullptr, nullptr, OpenPortEx, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort,
     nullptr, nullptr, nullptr, nullptr, GetPrinterDataFromPort, nullptr, nullptr, nullptr,
     nullptr}};

}  // namespace

// The module's exported entry point: it logs the registry root and returns the same static table
// on every call.
extern "C" [[gnu::visibility("default")]] win::MONITOREX* InitializePrintMonitor(
    char16_t* registryRoot) {
    Log("InitializePrintMonitor " + U8(registryRoot));
    return &gTable;
}
