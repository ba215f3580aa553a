// Monitor libraries: loaded from the system directory by file name and
// initialised once per process and file; never unloaded, as a monitor may
// keep threads and tables alive.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "errors.h"
#include "monitors.h"
#include "platform/error_detail.h"
#include "platform/root.h"
#include "platform/text.h"

namespace qz::spooler {

namespace {

struct Loaded {
    std::mutex mutex;
    std::map<std::string, win::MONITOR*> tables;  // by library path
};

Loaded& TheLoaded() {
    static Loaded* loaded = new Loaded;
    return *loaded;
}

bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    return name.find_first_of(u"/\\") == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

}  // namespace

MonitorTable LoadMonitorLibrary(std::u16string_view name, std::u16string_view library) {
    // Only a file of the system directory: a name with a path in it is
    // refused rather than followed elsewhere.
    if (!IsPlainFileName(library)) return {nullptr, win::ERROR_MOD_NOT_FOUND};
    std::filesystem::path path = OsPath(win::GetSystemDirectory()) / OsPath(library);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {nullptr, win::ERROR_MOD_NOT_FOUND};
    // Its code runs as this user: a file that another user owns or could
    // have changed is not loaded.
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        NoteErrorDetail(win::ERROR_ACCESS_DENIED,
                        "monitor library " + path.string() + ": another user owns it or may change it");
        return {nullptr, win::ERROR_ACCESS_DENIED};
    }

    Loaded& loaded = TheLoaded();
    std::lock_guard lock(loaded.mutex);
    if (auto it = loaded.tables.find(path.native()); it != loaded.tables.end()) {
        return {it->second, 0};
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return {nullptr, win::ERROR_MOD_NOT_FOUND};
    auto init = reinterpret_cast<win::InitializePrintMonitorFn>(
        ::dlsym(module, "InitializePrintMonitor"));
    if (init == nullptr) {
        ::dlclose(module);
        return {nullptr, win::ERROR_PROC_NOT_FOUND};
    }
    std::u16string root = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
    root += name;
    win::SetLastError(0);
    win::MONITOREX* ex = init(root.data());
    if (ex == nullptr && win::GetLastError() != 0) {
        // The entry's own reason (its registry key cannot be read, say) says
        // more than that the monitor is unusable.
        return {nullptr, win::GetLastError()};
    }
    if (ex == nullptr || ex->dwMonitorSize < sizeof(win::MONITOR) ||
        (ex->Monitor.pfnOpenPort == nullptr && ex->Monitor.pfnOpenPortEx == nullptr)) {
        // The library stays loaded: its entry ran and may have started work.
        return {nullptr, win::ERROR_INVALID_PRINT_MONITOR};
    }
    loaded.tables.emplace(path.native(), &ex->Monitor);
    return {&ex->Monitor, 0};
}

MonitorTable TableOf(const MonitorRecord& monitor) {
    if (monitor.library.empty()) {
        win::MONITOR* table = BuiltInMonitor(monitor.name);
        if (table == nullptr) return {nullptr, win::ERROR_INVALID_PRINT_MONITOR};
        return {table, 0};
    }
    return LoadMonitorLibrary(monitor.name, monitor.library);
}

win::MONITOR* BuiltInMonitor(std::u16string_view name) {
    if (EqualsNoCase(name, u"Local Port")) return LocalPortMonitor();
    if (EqualsNoCase(name, u"TCPMON.DLL")) return TcpPortMonitor();
    if (EqualsNoCase(name, u"Dynamic Print Monitor")) return UsbPortMonitor();
    return nullptr;
}

std::vector<PortRecord> AllPorts(const State& state, std::string* problem) {
    std::vector<PortRecord> ports = state.ports;
    std::string unreadable;
    for (const auto& usb : UsbStorePorts(&unreadable)) {
        ports.push_back({usb, u"Dynamic Print Monitor", u"", 0});
    }
    if (!unreadable.empty()) NoteSpoolNotice(unreadable + "; its USB ports are not listed");
    if (problem != nullptr) *problem = std::move(unreadable);
    return ports;
}

std::u16string PortMonitorName(const State& state, std::u16string_view port) {
    for (const auto& p : AllPorts(state)) {
        if (EqualsNoCase(p.name, port)) return p.monitor;
    }
    return {};
}

MonitorTable PortMonitorTable(const State& state, std::u16string_view port) {
    std::string problem;
    std::u16string name;
    for (const auto& p : AllPorts(state, &problem)) {
        if (EqualsNoCase(p.name, port)) {
            name = p.monitor;
            break;
        }
    }
    if (name.empty() && !problem.empty()) {
        NoteErrorDetail(win::ERROR_INVALID_DATA, problem);
        return {nullptr, win::ERROR_INVALID_DATA};
    }
    if (name.empty()) return {nullptr, win::ERROR_UNKNOWN_PORT};
    for (const auto& m : state.monitors) {
        if (EqualsNoCase(m.name, name)) return TableOf(m);
    }
    return {nullptr, win::ERROR_UNKNOWN_PRINT_MONITOR};
}

}  // namespace qz::spooler
