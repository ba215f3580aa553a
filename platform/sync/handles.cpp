/*
 * Gives out process-local handle values for slots of shared object tables, kept in one
 * mutex-guarded map from handle number to HandleTarget. The single instance is created on first
 * use and never deleted. Its fork handlers hold the lock across fork, so the child receives a
 * consistent map, which it then empties. Handles are added on create or open, looked up by the
 * event and mutex calls, and removed on close.
 */
#include "handles.h"

#include <pthread.h>

#include <mutex>
#include <unordered_map>

namespace qz::sync {
namespace {

class LocalHandles {
public:
    LocalHandles() {
        // Prepare takes the lock before fork. The parent handler releases it, and the child
        // handler clears the map and then releases it.
        pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                       [] {
                           // The child holds no handle of its parent's.
                           Instance().handles_.clear();
                           Instance().mutex_.unlock();
                       });
    }

    static LocalHandles& Instance() {
        // Never deleted, so the instance stays usable while static objects are being destroyed.
        static auto* handles = new LocalHandles();
        return *handles;
    }

    win::HANDLE Add(const HandleTarget& target) {
        std::lock_guard lock(mutex_);
        const std::uintptr_t id = next_;
        // Values step by 4 from 0x1000, so the first three handles are 0x1000, 0x1004 and 0x1008.
        next_ += 4;
        handles_.emplace(id, target);
        return reinterpret_cast<win::HANDLE>(id);
    }

    std::optional<HandleTarget> Find(win::HANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == handles_.end()) return std::nullopt;
        return it->second;
    }

    // Returns the removed target so the caller can drop the count in the shared table. A second
    // removal of the same value finds nothing.
    std::optional<HandleTarget> Remove(win::HANDLE handle) {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == handles_.end()) return std::nullopt;
        HandleTarget target = it->second;
        handles_.erase(it);
        return target;
    }

private:
    std::mutex mutex_;
    // Handle values are never reused within a process, so a closed handle
    // stays invalid.
    std::uintptr_t next_ = 0x1000;
    std::unordered_map<std::uintptr_t, HandleTarget> handles_;
};

}  // namespace

win::HANDLE AddHandle(const HandleTarget& target) { return LocalHandles::Instance().Add(target); }

std::optional<HandleTarget> FindHandle(win::HANDLE handle) {
    return LocalHandles::Instance().Find(handle);
}

std::optional<HandleTarget> RemoveHandle(win::HANDLE handle) {
    return LocalHandles::Instance().Remove(handle);
}

}  // namespace qz::sync
