// The scripted port monitor as a monitor library the spooler loads: its entry
// hands out the table of the test's current ScriptedPortMonitor.
#include "scripted_port_monitor.h"

namespace {
win::MONITOREX gTable{};
}  // namespace

extern "C" [[gnu::visibility("default")]] win::MONITOREX* InitializePrintMonitor(char16_t*) {
    langmon_kit::ScriptedPortMonitor* current = langmon_kit::ScriptedPortMonitor::Current();
    if (current == nullptr) return nullptr;
    gTable.dwMonitorSize = sizeof(win::MONITOR);
    gTable.Monitor = *current->table();
    return &gTable;
}
