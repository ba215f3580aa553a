// QZK8nFportmon.dll: the print-monitor entry of the file-output port monitor.
#include "fileport_monitor.h"

namespace {
win::MONITOREX gMonitor;
}  // namespace

extern "C" [[gnu::visibility("default")]] win::MONITOREX* InitializePrintMonitor(char16_t*) {
    gMonitor.dwMonitorSize = sizeof(win::MONITOR);
    gMonitor.Monitor = *qz::fport::FilePortMonitor();
    return &gMonitor;
}
