// Adding and deleting monitors, listing ports.
#include <cstring>

#include "common.h"
#include "monitors.h"
#include "platform/text.h"

namespace qz::spooler {

namespace {

// The port names a port monitor's EnumPorts lists, at level 2 (level 1 when
// it has no level 2); empty when it has no EnumPorts.
std::vector<std::u16string> MonitorPorts(win::MONITOR& table) {
    std::vector<std::u16string> names;
    if (table.pfnEnumPorts == nullptr) return names;
    // Level 2 is tried first. A level that reports no size, fails, or claims more records than its
    // buffer holds falls through to level 1, and no names are kept from a failed level.
    for (win::DWORD level : {2u, 1u}) {
        win::DWORD needed = 0;
        win::DWORD count = 0;
        // This call passes no buffer only to learn the size needed, so its return value is
        // ignored.
        table.pfnEnumPorts(nullptr, level, nullptr, 0, &needed, &count);
        if (needed == 0) continue;
        std::vector<std::uint8_t> buffer(needed);
        if (!table.pfnEnumPorts(nullptr, level, buffer.data(), needed, &needed, &count)) continue;
        std::size_t recordSize = level == 2 ? sizeof(win::PORT_INFO_2W_LAYOUT)
                                            : sizeof(win::PORT_INFO_1W_LAYOUT);
        // Stops the reads below from running past the buffer: the count times the layout's record
        // size must fit in the bytes the monitor filled.
        if (std::size_t{count} * recordSize > buffer.size()) continue;
        for (win::DWORD i = 0; i < count; ++i) {
            char16_t* name = nullptr;
            // Each record begins with its port-name pointer, and memcpy reads it from that offset
            // without relying on the buffer's alignment.
            std::memcpy(&name, buffer.data() + i * recordSize, sizeof name);
            if (name != nullptr) names.emplace_back(name);
        }
        // The first level that succeeds gives the answer, even when it lists no names.
        return names;
    }
    return names;
}

}  // namespace

}  // namespace qz::spooler

namespace win {

using namespace qz::spooler;

BOOL AddMonitorW(const char16_t* server, DWORD level, const MONITOR_INFO_2W& monitor) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        if (server != nullptr && *server != 0) return Fail(ERROR_INVALID_PARAMETER);
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        if (!qz::IsElevated()) return Fail(ERROR_ACCESS_DENIED);
        if (monitor.pName.empty() || monitor.pDLLName.empty()) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (!qz::EqualsNoCase(monitor.pEnvironment, u"Windows x64")) {
            return Fail(ERROR_INVALID_ENVIRONMENT);
        }
        {
            // This early check on a snapshot avoids loading a library for a name that is already
            // installed. The same check is repeated inside the Update, because another caller may
            // add the name between the snapshot and the change.
            State state = Snapshot();
            if (state.FindMonitor(monitor.pName) != nullptr) {
                return Fail(ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
            }
        }
        // The library is loaded and its entry runs before the change is written. It stays loaded
        // even if the Update then refuses the name.
        MonitorTable table = LoadMonitorLibrary(monitor.pName, monitor.pDLLName);
        if (table.table == nullptr) return Fail(table.error);
        std::vector<std::u16string> ports;
        // A table with OpenPortEx counts as a language monitor and brings no ports, so only a port
        // monitor's ports are recorded.
        if (!IsLanguageMonitor(*table.table)) ports = MonitorPorts(*table.table);
        DWORD error = 0;
        Update([&](State& state) {
            if (state.FindMonitor(monitor.pName) != nullptr) {
                error = ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
                return false;
            }
            state.monitors.push_back({monitor.pName, u"Windows x64", monitor.pDLLName});
            for (const auto& port : ports) {
                // A port name already recorded keeps its monitor; only new names are given to this
                // one.
                if (state.FindPort(port) == nullptr) {
                    state.ports.push_back({port, monitor.pName, u"", 0});
                }
            }
            return true;
        });
        if (error != 0) return Fail(error);
        return 1;
    });
}

BOOL DeleteMonitorW(const char16_t* server, const char16_t* environment,
                    const char16_t* monitorName) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        if (server != nullptr && *server != 0) return Fail(ERROR_INVALID_PARAMETER);
        if (environment != nullptr && *environment != 0 &&
            !qz::EqualsNoCase(environment, u"Windows x64")) {
            return Fail(ERROR_INVALID_ENVIRONMENT);
        }
        if (!qz::IsElevated()) return Fail(ERROR_ACCESS_DENIED);
        std::u16string name = Text(monitorName);
        DWORD error = 0;
        Update([&](State& state) {
            MonitorRecord* m = state.FindMonitor(name);
            // An empty name is refused as unknown even if a record happens to match it.
            if (m == nullptr || name.empty()) {
                error = ERROR_UNKNOWN_PRINT_MONITOR;
                return false;
            }
            // The layer's own monitors stay; so does a monitor whose ports
            // carry printers or that a driver names as its language monitor.
            bool inUse = m->library.empty();
            for (const auto& d : state.drivers) inUse = inUse || qz::EqualsNoCase(d.monitor, m->name);
            for (const auto& p : state.printers) {
                const PortRecord* port = state.FindPort(p.port);
                inUse = inUse || (port != nullptr && qz::EqualsNoCase(port->monitor, m->name));
            }
            if (inUse) {
                error = ERROR_PRINT_MONITOR_IN_USE;
                return false;
            }
            // The name is copied because erasing the monitors shifts the records, so m->name could
            // change under the comparison.
            std::u16string stored = m->name;
            std::erase_if(state.ports,
                          [&](const PortRecord& p) { return qz::EqualsNoCase(p.monitor, stored); });
            std::erase_if(state.monitors,
                          [&](const MonitorRecord& r) { return qz::EqualsNoCase(r.name, stored); });
            return true;
        });
        if (error != 0) return Fail(error);
        return 1;
    });
}

BOOL EnumPortsW(const char16_t* server, DWORD level, std::vector<PORT_INFO_2W>* ports) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        if (ports == nullptr || (server != nullptr && *server != 0)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        State state = Snapshot();
        ports->clear();
        // AllPorts also includes the device store's USB ports. A store that cannot be read only
        // leaves those ports out; the call still succeeds.
        for (const auto& p : AllPorts(state)) {
            PORT_INFO_2W info;
            info.pPortName = p.name;
            info.pMonitorName = p.monitor;
            // Every port is reported as both writable and readable, whatever its monitor.
            info.fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
            ports->push_back(std::move(info));
        }
        return 1;
    });
}

}  // namespace win
