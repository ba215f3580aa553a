// The print-monitor entry: checks the monitor's registry key and hands the
// spooler the language monitor's table.
#include "entry.h"

#include "monitor.h"
#include "platform/registry.h"

namespace langmon {

namespace {

constexpr char16_t kEojTimeout[] = u"EOJTimeout";
constexpr DWORD kDefaultEojTimeout = 60000;

// Only the seven entries of a language monitor; every other one stays null.
win::MONITOREX gTable = [] {
    win::MONITOREX t{};
    t.dwMonitorSize = sizeof(win::MONITOR);
    t.Monitor.pfnOpenPortEx = OpenPortEx;
    t.Monitor.pfnStartDocPort = StartDocPort;
    t.Monitor.pfnWritePort = WritePort;
    t.Monitor.pfnReadPort = ReadPort;
    t.Monitor.pfnEndDocPort = EndDocPort;
    t.Monitor.pfnClosePort = ClosePort;
    t.Monitor.pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
    return t;
}();

static_assert(sizeof(win::MONITOR) == 136, "17 entries of 8 bytes");

// Makes sure the key holds "EOJTimeout" (REG_DWORD 60000 unless a 4-byte
// value is there): 0 or the registry's error.
std::uint32_t EnsureEojTimeout(std::u16string_view root) {
    win::HKEY key = nullptr;
    std::uint32_t error = win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, root, 0,
                                              win::KEY_READ | win::KEY_WRITE, &key);
    if (error != 0) return error;
    std::uint8_t value[4] = {};
    std::uint32_t size = sizeof value;
    std::uint32_t type = 0;
    if (win::RegQueryValueEx(key, kEojTimeout, &type, value, &size) != 0 || size != sizeof value) {
        const std::uint8_t fresh[4] = {
            static_cast<std::uint8_t>(kDefaultEojTimeout), kDefaultEojTimeout >> 8, 0, 0};
        error = win::RegSetValueEx(key, kEojTimeout, win::REG_DWORD, fresh, sizeof fresh);
    }
    win::RegCloseKey(key);
    return error;
}

}  // namespace

win::MONITOREX* MonitorTable() { return &gTable; }

win::MONITOREX* Initialize(char16_t* registryRoot) noexcept {
    try {
        if (registryRoot == nullptr || *registryRoot == 0) {
            win::SetLastError(win::ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (std::uint32_t error = EnsureEojTimeout(registryRoot); error != 0) {
            win::SetLastError(error);
            return nullptr;
        }
        return &gTable;
    } catch (const std::bad_alloc&) {
        win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        win::SetLastError(win::ERROR_GEN_FAILURE);
    }
    return nullptr;
}

}  // namespace langmon

extern "C" [[gnu::visibility("default")]] win::MONITOREX* InitializePrintMonitor(
    char16_t* registryRoot) {
    return langmon::Initialize(registryRoot);
}
