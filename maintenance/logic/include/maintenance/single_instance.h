// One copy of the maintenance program per user: the named mutex it holds for
// its whole life.
#pragma once

#include "platform/sync.h"

namespace maintenance {

inline constexpr char16_t kInstanceMutexName[] = u"SERVICETOOL";

enum class InstanceClaim {
    First,           // this process made the mutex and owns it
    AlreadyRunning,  // another copy holds it (our handle is closed again)
    Failed,          // the system gave no handle
};

// Creates the named mutex `name` owned by the calling thread. On First the
// handle goes to `*handle` and is meant to stay open until the process ends.
InstanceClaim ClaimSingleInstance(win::HANDLE* handle, const char16_t* name = kInstanceMutexName);

}  // namespace maintenance
