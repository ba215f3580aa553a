#include "maintenance/single_instance.h"

#include "platform/winerror.h"

namespace maintenance {

InstanceClaim ClaimSingleInstance(win::HANDLE* handle, const char16_t* name) {
    *handle = nullptr;
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, name);
    if (mutex == nullptr) return InstanceClaim::Failed;
    if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
        win::CloseHandle(mutex);
        return InstanceClaim::AlreadyRunning;
    }
    *handle = mutex;
    return InstanceClaim::First;
}

}  // namespace maintenance
