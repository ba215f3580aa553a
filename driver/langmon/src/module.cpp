// langmon.dll: the monitor of langmon_core behind its one export
// (InitializePrintMonitor, defined in entry.cpp).
#include "entry.h"

namespace langmon {
// Keeps the export's object file in the module.
[[gnu::used]] const auto kEntry = &InitializePrintMonitor;
}  // namespace langmon
