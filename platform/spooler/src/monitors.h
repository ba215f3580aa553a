// Monitor tables: the layer's built-in port monitors and monitor libraries
// loaded from the system directory through their print-monitor entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/printmonitor.h"
#include "store.h"

namespace qz::spooler {

// The layer's own port monitors by name ("Local Port", "TCPMON.DLL",
// "Dynamic Print Monitor"); null for any other name.
win::MONITOR* BuiltInMonitor(std::u16string_view name);

win::MONITOR* LocalPortMonitor();
// The file a Local Port writes job `jobId` to: output/<port>/<id>.prn.
std::filesystem::path LocalPortOutput(std::u16string_view port, std::uint32_t jobId);
win::MONITOR* TcpPortMonitor();
win::MONITOR* UsbPortMonitor();

struct MonitorTable {
    win::MONITOR* table = nullptr;
    win::DWORD error = 0;  // when table is null
};

// The library `library` in the system directory, loaded and initialised for
// monitor `name` once per process and library file: 126 when the file is
// missing or no library, 5 when another user (but root) owns it or group or
// others may write it, 127 without InitializePrintMonitor, the entry's last
// error when it returns nothing and sets one, 3007 when it returns nothing
// without a last error or a table with neither OpenPort nor OpenPortEx.
MonitorTable LoadMonitorLibrary(std::u16string_view name, std::u16string_view library);

// The table of a monitor record (built in or loaded).
MonitorTable TableOf(const MonitorRecord& monitor);

inline bool IsLanguageMonitor(const win::MONITOR& m) { return m.pfnOpenPortEx != nullptr; }

// The port monitor's table for `port` of the state; USB ports of the device
// store belong to "Dynamic Print Monitor". A port that is not there while
// the store cannot be read fails with ERROR_INVALID_DATA, the store named
// as its cause.
MonitorTable PortMonitorTable(const State& state, std::u16string_view port);

// The monitor a port belongs to: its record's, or "Dynamic Print Monitor" for
// a port of the device store; empty when there is no such port.
std::u16string PortMonitorName(const State& state, std::u16string_view port);

// The port names of the USB printing devices in the device store; none,
// with the words that name the file and the fault in `problem`, when the
// store cannot be read.
std::vector<std::u16string> UsbStorePorts(std::string* problem);

// All ports: those of the state and the USB ports of the device store. A
// store that cannot be read is said in a spool notice (its ports are not
// listed), and in `problem` when given.
std::vector<PortRecord> AllPorts(const State& state, std::string* problem = nullptr);

}  // namespace qz::spooler
