// QZK8nFportui.dll: the port monitor's user-interface library. The port has
// nothing to configure, so its entry answers "not supported".
#include "platform/winerror.h"

extern "C" [[gnu::visibility("default")]] void* InitializePrintMonitorUI() {
    win::SetLastError(win::ERROR_NOT_SUPPORTED);
    return nullptr;
}
