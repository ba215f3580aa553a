// A module loaded by the object tests: it must share the program's last
// error, handle table and clock.
#include <cstdint>

#include "platform/clock.h"
#include "platform/sync.h"

extern "C" [[gnu::visibility("default")]] std::int64_t QzSyncProbe(win::HANDLE programHandle) {
    const std::int64_t now = qz::CurrentClock().now();
    win::CloseHandle(programHandle);
    win::SetLastError(170);
    return now;
}
