// The thread's last error. Defined here, inside the one shared platform
// library, so that a module loaded into the process sees the same value as
// its host.
#include "platform/winerror.h"

namespace win {

namespace {
thread_local std::uint32_t tLastError = ERROR_SUCCESS;
}  // namespace

std::uint32_t GetLastError() { return tLastError; }

void SetLastError(std::uint32_t code) { tLastError = code; }

}  // namespace win
