// Monitor libraries the spooler must refuse: built without the print-monitor
// entry, or with an entry whose table has neither OpenPort nor OpenPortEx.
#include "platform/printmonitor.h"

#ifdef QZ_TEST_NO_ENTRY
extern "C" [[gnu::visibility("default")]] int NotAPrintMonitor() { return 0; }
#else
namespace {
win::MONITOREX gTable = {sizeof(win::MONITOR), {}};
}  // namespace

extern "C" [[gnu::visibility("default")]] win::MONITOREX* InitializePrintMonitor(char16_t*) {
    return &gTable;
}
#endif
