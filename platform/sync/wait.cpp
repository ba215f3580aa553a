// Waiting for a mutex (its robust process-shared mutex) or for any of a set
// of events (the table's change counter).
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "handles.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "procinfo.h"
#include "table.h"

namespace qz::sync {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// The wait in milliseconds after the process's time scale.
std::chrono::milliseconds Scaled(win::DWORD milliseconds) {
    return qz::ScaledWait(std::chrono::milliseconds(milliseconds));
}

win::DWORD Failed(std::uint32_t error) {
    win::SetLastError(error);
    return win::WAIT_FAILED;
}

// Takes `mutex` by `deadline`. ThreadSanitizer does not intercept
// pthread_mutex_clocklock, and a lock it never saw would make the owner's
// unlock look like the unlock of an unlocked mutex; nor can a lock be
// announced to it as taken from an owner that ended (EOWNERDEAD), which its
// own lock interceptors mark repaired, so such a lock would look taken twice.
// Its builds therefore wait by trying the intercepted trylock each
// millisecond, which reports an ended owner as the untimed lock does.
int LockBy(pthread_mutex_t* mutex, SteadyTime deadline) {
#if defined(__SANITIZE_THREAD__)
    while (true) {
        const int rc = pthread_mutex_trylock(mutex);
        if (rc != EBUSY) return rc;
        const SteadyTime now = std::chrono::steady_clock::now();
        if (now >= deadline) return ETIMEDOUT;
        std::this_thread::sleep_until(std::min(deadline, now + std::chrono::milliseconds(1)));
    }
#else
    // steady_clock is CLOCK_MONOTONIC.
    const auto since = deadline.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const timespec at{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(since - seconds).count())};
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &at);
#endif
}

win::DWORD WaitMutex(const HandleTarget& target, win::DWORD milliseconds) {
    ObjectSlot& slot = target.table->slot(target.slot);
    int rc;
    if (milliseconds == win::INFINITE) {
        rc = pthread_mutex_lock(&slot.mutex);
    } else if (milliseconds == 0) {
        rc = pthread_mutex_trylock(&slot.mutex);
    } else {
        // A free mutex, or one whose owner ended, is taken at once; one with
        // a live owner is waited for until the deadline.
        rc = pthread_mutex_trylock(&slot.mutex);
        if (rc == EBUSY) {
            rc = LockBy(&slot.mutex, std::chrono::steady_clock::now() + Scaled(milliseconds));
        }
    }
    const auto self = static_cast<std::uint32_t>(::getpid());
    switch (rc) {
        case 0:
            if (slot.recursion > 0 && std::atomic_ref(slot.ownerPid).load() == self &&
                std::atomic_ref(slot.ownerTid).load() == CurrentThreadId()) {
                ++slot.recursion;
                return win::WAIT_OBJECT_0;
            }
            break;
        case EOWNERDEAD:
            pthread_mutex_consistent(&slot.mutex);
            break;
        case ETIMEDOUT:
        case EBUSY:
            return win::WAIT_TIMEOUT;
        default:
            return Failed(win::ERROR_INVALID_HANDLE);
    }
    std::atomic_ref(slot.ownerStart).store(OwnStartTime());
    std::atomic_ref(slot.ownerTid).store(CurrentThreadId());
    std::atomic_ref(slot.ownerPid).store(self);
    slot.recursion = 1;
    return rc == EOWNERDEAD ? win::WAIT_ABANDONED_0 : win::WAIT_OBJECT_0;
}

// Waits until one of the events is signalled, or a manual-reset one was set
// since the wait began (even if reset again at once).
win::DWORD WaitEvents(const std::vector<HandleTarget>& targets, win::DWORD milliseconds) {
    SharedTable& table = *targets.front().table;
    const bool forever = milliseconds == win::INFINITE;
    const SteadyTime deadline =
        std::chrono::steady_clock::now() + (forever || milliseconds == 0
                                                ? std::chrono::milliseconds(0)
                                                : Scaled(milliseconds));
    std::vector<std::uint32_t> generations(targets.size());
    bool first = true;
    while (true) {
        std::uint32_t seen = 0;
        {
            TableLock lock(table);
            for (std::size_t i = 0; i < targets.size(); ++i) {
                ObjectSlot& slot = table.slot(targets[i].slot);
                if (slot.kind != static_cast<std::uint32_t>(ObjectKind::kEvent)) {
                    return Failed(win::ERROR_INVALID_HANDLE);
                }
                if (first) generations[i] = slot.setGeneration;
                if (slot.signalled != 0) {
                    if (slot.manualReset == 0) slot.signalled = 0;
                    return win::WAIT_OBJECT_0 + static_cast<win::DWORD>(i);
                }
                if (slot.manualReset != 0 && slot.setGeneration != generations[i]) {
                    return win::WAIT_OBJECT_0 + static_cast<win::DWORD>(i);
                }
            }
            seen = table.ChangeCount();
        }
        first = false;
        long long remaining = -1;
        if (!forever) {
            remaining = std::chrono::ceil<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (remaining <= 0) return win::WAIT_TIMEOUT;
        }
        table.SleepOnChange(seen, remaining);
    }
}

}  // namespace
}  // namespace qz::sync

namespace win {

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    const std::optional<qz::sync::HandleTarget> target = qz::sync::FindHandle(object);
    if (!target) return qz::sync::Failed(ERROR_INVALID_HANDLE);
    if (target->kind == qz::sync::ObjectKind::kMutex) {
        return qz::sync::WaitMutex(*target, milliseconds);
    }
    return qz::sync::WaitEvents({*target}, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                             DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr || waitAll != 0) {
        return qz::sync::Failed(ERROR_INVALID_PARAMETER);
    }
    std::vector<qz::sync::HandleTarget> targets;
    targets.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const std::optional<qz::sync::HandleTarget> target = qz::sync::FindHandle(objects[i]);
        if (!target) return qz::sync::Failed(ERROR_INVALID_HANDLE);
        // Only events may be waited for together, and only within one root.
        if (target->kind != qz::sync::ObjectKind::kEvent ||
            (!targets.empty() && target->table != targets.front().table)) {
            return qz::sync::Failed(ERROR_INVALID_PARAMETER);
        }
        targets.push_back(*target);
    }
    return qz::sync::WaitEvents(targets, milliseconds);
}

}  // namespace win
